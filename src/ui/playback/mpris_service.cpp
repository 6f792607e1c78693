/*
 * Publishes the adaptors on the bus and derives their status text from the player state. The
 * constructor only attaches the adaptors; registerOnBus makes them reachable. m_serviceName is set
 * only on success and so tells later calls and the destructor whether anything is registered.
 */
#include "ui/playback/mpris_service.h"

#include "l10n/app_localizations.h"
#include "ui/playback/mpris_adaptors.h"

#include <QCoreApplication>

namespace fc::ui {

MprisRootAdaptor::MprisRootAdaptor(QObject* object)
    : QDBusAbstractAdaptor(object)
{
}

QString MprisRootAdaptor::identity() const
{
    return l10n::AppLocalizations::appTitle();
}

MprisPlayerAdaptor::MprisPlayerAdaptor(QObject* object, PlaybackActions& actions)
    : QDBusAbstractAdaptor(object)
    , m_actions(actions)
{
}

QString MprisPlayerAdaptor::playbackStatus() const
{
    const audio::PlayerState state = m_actions.playerState();
    if (!state.item())
        return QStringLiteral("Stopped");
    return state.playing() ? QStringLiteral("Playing") : QStringLiteral("Paused");
}

MprisService::MprisService(PlaybackActions& actions, QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , m_actions(actions)
    , m_bus(std::move(bus))
{
    // Qt D-Bus exports the adaptors that are children of the registered object, which also deletes
    // them.
    new MprisRootAdaptor(this);
    new MprisPlayerAdaptor(this, m_actions);
}

MprisService::~MprisService()
{
    if (!m_serviceName.isEmpty()) {
        m_bus.unregisterService(m_serviceName);
        m_bus.unregisterObject(QString::fromLatin1(kObjectPath));
    }
}

bool MprisService::registerOnBus()
{
    if (!m_serviceName.isEmpty())
        return true;
    // The object goes first, so it can already answer when the name appears.
    if (!m_bus.isConnected() || !m_bus.registerObject(QString::fromLatin1(kObjectPath), this))
        return false;
    // With process id 4242 the fallback name ends in ".floorcast.instance4242".
    const QString names[] = {
        QString::fromLatin1(kServiceName),
        QString::fromLatin1(kServiceName) + QStringLiteral(".instance") + QString::number(QCoreApplication::applicationPid()),
    };
    for (const QString& name : names) {
        if (m_bus.registerService(name)) {
            m_serviceName = name;
            return true;
        }
    }
    // Undone so that a later call can register the object again.
    m_bus.unregisterObject(QString::fromLatin1(kObjectPath));
    return false;
}

} // namespace fc::ui
