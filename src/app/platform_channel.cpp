/*
 * Finds a host service by object name among the application's direct children, or null before an
 * application object exists.
 */
#include "app/platform_channel.h"

#include <QCoreApplication>

namespace fc::app {

QObject* platformService(const QString& key)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return nullptr;
    return app->findChild<QObject*>(QStringLiteral("floorcast.platform.") + key, Qt::FindDirectChildrenOnly);
}

} // namespace fc::app
