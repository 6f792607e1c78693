/*
 * Builds the long-lived objects of the application around one scheduler and one secure store,
 * which create() obtains and the context then owns. Stored preferences, authentication, the
 * connection holder and the session services are all wired together in the constructor.
 */
#include "session/app_context.h"

#include "services/crash_report_uploader.h"
#include "util/keychain_secure_store.h"

namespace fc {

QCoro::Task<std::unique_ptr<AppContext>> AppContext::create()
{
    // Opening the store can suspend, so it is done before the context exists; no half-built
    // context is ever visible.
    std::unique_ptr<SecureStore> store = co_await openSecureStore();
    co_return std::make_unique<AppContext>(std::make_unique<SystemScheduler>(), std::move(store));
}

// Both pointers must be non-null, as the initialisers dereference them. C++ initialises members in
// declaration order, so the class has to declare the scheduler, the store and every other member
// used here ahead of its users.
AppContext::AppContext(std::unique_ptr<Scheduler> scheduler, std::unique_ptr<SecureStore> store, QObject* parent)
    : QObject(parent)
    , m_scheduler(std::move(scheduler))
    , m_store(std::move(store))
    , m_room(m_scheduler->clock())
    , m_rounds(m_planTemplatesLoaded)
    , m_heats(m_planTemplatesLoaded)
    , m_socials(m_planTemplatesLoaded)
    , m_libraryTileSize(*m_store)
    , m_recentFolders(*m_store)
    , m_rightPaneWidth(*m_store, *m_scheduler)
    , m_hiddenAppleMusicPlaylistIds(*m_store, prefkey::hiddenAppleMusicPlaylists)
    , m_libraryRowDensity(*m_store)
    , m_nowPlayingHintDismissed(*m_store, prefkey::nowPlayingHintDismissed)
    , m_queueGestureTipDismissed(*m_store, prefkey::queueGestureTipDismissed)
    , m_roomDestination(RoomDestination::now)
    , m_roomTabIndex(m_roomDestination)
    , m_desktopPaneIndex(m_roomDestination)
    , m_librarySearchFocusSignal(m_scheduler->clock())
    , m_pendingJoin(std::nullopt)
    , m_pendingImportUrl(std::nullopt)
    , m_lastImportFolder(*m_store)
    , m_serverUrl(*m_store)
    , m_deviceId(*m_store)
    , m_auth(*m_store, *m_scheduler)
    , m_initialSession(m_auth, m_serverUrl)
    , m_wsClientFactory(defaultWsClientFactory(*m_scheduler))
    , m_connection(std::make_unique<SettableHolder<ConnectionState>>(ConnectionState()))
{
    m_sessionServices = std::make_unique<SessionServices>(*m_scheduler, *m_connection, m_room, m_serverUrl, nullptr,
                                                          &crashUploader());
}

AppContext::~AppContext() = default;

} // namespace fc
