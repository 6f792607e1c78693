/*
 * Builds the operating-system text, using the kernel version when Qt's product name is blank.
 */
#include "util/os_text.h"

#include <QSysInfo>

namespace fc {

QString detectOs()
{
    QString version = QSysInfo::prettyProductName().trimmed();
    if (version.isEmpty())
        version = QSysInfo::kernelVersion();
    return QStringLiteral("linux-") + version;
}

} // namespace fc
