/*
 * Builds the application's object graph and ties its parts together. Start-up awaits the secure
 * store and then the network task, and only then runs the constructor, which fills the state
 * holders, makes the connection over them, derives the session services from the connection, and
 * ends with the bridge drivers and the player. A last wiring step joins the player to its drivers
 * and the process-wide cover pipeline to this session. The input builders lend parts of this graph
 * to action controllers, and the destructor detaches from what outlives the context.
 */
#include "app/app_context.h"

#include "audio/cache/disk_blob_store.h"
#include "audio/decks/mpv_audio_deck.h"
#include "audio/keepawake/screen_saver_keep_awake.h"
#include "services/crash/crash_report_uploader.h"
#include "services/rest/api_client.h"
#include "ui/art/cover_pipeline.h"
#include "util/detached_task.h"
#include "util/log.h"
#include "util/startup_mark.h"
#include "util/store/keychain_secure_store.h"

#include <QPointer>
#include <QRegularExpression>

namespace fc {

namespace {

// The video site of watch mode and its consent cookie: the defaults, unless the environment names
// another site ("FLOORCAST_VIDEO_SITE", an http or https origin) or consent value
// ("FLOORCAST_VIDEO_SITE_CONSENT", 42 base64url characters); values of another form are ignored.
audio::VideoSiteSettings videoSiteSettings()
{
    audio::VideoSiteSettings settings = audio::VideoSiteSettings::defaults();
    // An unset variable gives an empty string, whose host is empty, so the default origin stays.
    // Strict parsing rejects a malformed address instead of repairing it. From an accepted one
    // only scheme, host and port remain: a path of /watch and a query of v=1 are both cut off.
    const QUrl origin(qEnvironmentVariable("FLOORCAST_VIDEO_SITE"), QUrl::StrictMode);
    if (origin.isValid() && !origin.host().isEmpty()
        && (origin.scheme() == QLatin1String("https") || origin.scheme() == QLatin1String("http")))
        settings.origin = origin.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
    const QString consent = qEnvironmentVariable("FLOORCAST_VIDEO_SITE_CONSENT");
    // Static, so the pattern is built on the first call and reused afterwards.
    static const QRegularExpression base64url(QStringLiteral("^[A-Za-z0-9_-]{42}$"));
    if (base64url.match(consent).hasMatch())
        settings.consentCookie = consent;
    return settings;
}

} // namespace

// Both parameters are taken by value because a coroutine's frame keeps its own copies across
// suspensions; references could dangle once the caller moves on.
QCoro::Task<std::unique_ptr<AppContext>> AppContext::create(QCoro::Task<void> networkReady,
                                                            std::unique_ptr<UrlOpener> urlOpener)
{
    auto scheduler = std::make_unique<SystemScheduler>();
    // The scheduler exists before the store because opening the store uses it. Moving its
    // unique_ptr into the context later does not move the object, so references to it stay valid.
    std::unique_ptr<SecureStore> store = co_await openSecureStore(*scheduler);
    log::startupMark("store");
    // The task was started by the caller and has been progressing during the store's wait, so the
    // two waits overlap. If it fails, its exception leaves here and no context is made.
    co_await std::move(networkReady);
    log::startupMark("trust roots");
    auto context = std::make_unique<AppContext>(std::move(scheduler), std::move(store));
    log::startupMark("context built");
    context->setUrlOpener(std::move(urlOpener));
    co_return context;
}

// Members are initialised in the header's declaration order, whatever the order of this list. The
// scheduler and store come first because the rest read them through the members; the parameters
// are empty after the move. The plan templates holder likewise precedes the rounds, heats and
// socials that take it, so move a declaration only after checking who uses it.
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
    , m_bridgeTokens(m_scheduler->clock())
    , m_auth(*m_store, *m_scheduler)
    , m_initialSession(m_auth, m_serverUrl)
    , m_wsClientFactory(defaultWsClientFactory(*m_scheduler))
    , m_audioDeckFactory(audio::mpvDeckFactory())
{
    // The token cache is declared before the sign-in service and so is destroyed after it, which
    // keeps this callback's target alive as long as the service.
    m_auth.setForgetBridgeToken([this] { m_bridgeTokens.clear(); });
    // Passes the forwarding opener's address, not the current target, so replacing the target
    // needs no second call here.
    m_auth.setUrlOpener(&m_urlOpener);
    // The first service made, because the session values, viewed libraries, ladder, both drivers
    // and the player are all built on it.
    m_connection = std::make_unique<ConnectionController>(ConnectionController::Collaborators{
        .scheduler = *m_scheduler,
        .store = *m_store,
        .holders = {.room = m_room,
                    .roomList = m_roomList,
                    .library = m_library,
                    .playlists = m_playlists,
                    .rounds = m_rounds,
                    .heats = m_heats,
                    .socials = m_socials,
                    .linkedAccounts = m_linkedAccounts,
                    .roomPlayback = m_roomPlayback,
                    .playbackCommand = m_playbackCommand,
                    .youtubeBridgeState = m_youtubeBridgeState,
                    .appleMusicBridgeState = m_appleMusicBridgeState,
                    .pendingJoin = m_pendingJoin},
        .deviceId = m_deviceId,
        .initialSession = m_initialSession,
        .auth = m_auth,
        .serverUrl = m_serverUrl,
        // Through the context, so a factory set later is the one used.
        .wsClientFactory = [this](const QUrl& address) { return m_wsClientFactory(address); },
        .appVersion = {},
        .osText = {},
    });
    m_sessionValues = std::make_unique<SessionValues>(*m_scheduler, *m_connection, m_room, m_serverUrl,
                                                      &m_viewedLibraryOwner, &crashUploader(),
                                                      UpdateCheckServices{.store = *m_store, .urlOpener = m_urlOpener});
    // The two objects need each other: the session values are constructed from the connection,
    // while the connection wants the theme colour holder that lives in them. Setting it afterwards
    // breaks the circle.
    m_connection->setThemeColorHolder(&m_sessionValues->myThemeColor());
    m_viewedLibraries = std::make_unique<ViewedLibraries>(*m_scheduler, *m_connection, m_room, m_library, m_playlists,
                                                          *m_sessionValues, m_viewedLibraryOwner);
    // Needs the session values from above, which supply its library service.
    m_uploadQueue = std::make_unique<UploadQueueController>(m_sessionValues->libraryApi(), *m_scheduler);
    m_ladderPhase = std::make_unique<screens::LadderPhaseNotifier>(*m_connection);
    // One client source serves both bridge drivers, the player and its stream resolver, so they
    // all work from the same credentials and server address holders.
    audio::ApiClientSource apiClient = audio::sessionApiClient(m_sessionValues->restAuth(), m_serverUrl, *m_scheduler);
    // The environment's video site settings are read here, once per context; changing the
    // variables later does not affect this driver.
    m_youtube = std::make_unique<audio::YouTubeDriver>(audio::YouTubeDriverInputs{.scheduler = *m_scheduler,
                                                                                 .apiClient = apiClient,
                                                                                 .bridgeTokens = m_bridgeTokens,
                                                                                 .urlOpener = m_urlOpener,
                                                                                 .bridgeState = m_youtubeBridgeState,
                                                                                 .connection = *m_connection,
                                                                                 .room = m_room,
                                                                                 .videoSite = videoSiteSettings()});
    m_apple = std::make_unique<audio::AppleMusicDriver>(audio::AppleMusicDriverInputs{.scheduler = *m_scheduler,
                                                                                     .apiClient = apiClient,
                                                                                     .bridgeTokens = m_bridgeTokens,
                                                                                     .urlOpener = m_urlOpener,
                                                                                     .bridgeState = m_appleMusicBridgeState,
                                                                                     .connection = *m_connection,
                                                                                     .room = m_room});
    // Keep-awake is passed as a callback because calling it here would already create the screen
    // saver backend; this way it is made when the player first asks.
    m_player = std::make_unique<audio::PlayerController>(audio::PlayerInputs{
        .seams = {.scheduler = *m_scheduler,
                  .apiClient = apiClient,
                  .blobStore = std::make_shared<audio::DiskBlobStore>(),
                  // Through the context, so a factory set later is the one used.
                  .deckFactory = [this] { return m_audioDeckFactory(); },
                  .streamResolver = std::make_shared<audio::ServerStreamResolver>(apiClient),
                  .urlOpener = m_urlOpener},
        .connection = *m_connection,
        .room = m_room,
        .roomPlayback = m_roomPlayback,
        .playbackCommand = m_playbackCommand,
        .serverUrl = m_serverUrl,
        .library = &m_library,
        .playlists = &m_playlists,
        .keepAwake = [this]() -> audio::KeepAwakeController& { return keepAwake(); },
    });
    // Has to stay last: it dereferences the player and hands it both drivers, and its callbacks
    // read the session values.
    connectCoverCredentials();
}

// Besides the cover pipeline, this finishes the player, which was constructed without its drivers
// and page host generations.
void AppContext::connectCoverCredentials()
{
    // Covers on the session's server are fetched with its credentials; the process's cover
    // pipeline asks for them on every fetch, and gets none once this context is gone.
    QPointer<AppContext> self(this);
    // The deadlines of pictures from other hosts run on this context's time too.
    ui::CoverImagePipeline::shared().setScheduler(m_scheduler.get());
    ui::CoverImagePipeline::shared().setServerClient([self]() -> std::optional<ApiClient> {
        if (!self)
            return std::nullopt;
        // Credentials and address are read inside the callback, so a new sign-in or another server
        // applies from the next fetch without wiring the pipeline again.
        return self->m_sessionValues->restAuth().value().restClient(wsUrlToHttpBase(self->m_serverUrl.value()),
                                                                    *self->m_scheduler);
    });
    // The player gets plain pointers to drivers the context owns. It is declared after them and
    // therefore destroyed before them, so the pointers hold for its whole life.
    m_player->setYouTubeDriver(m_youtube.get());
    // The player page and the watch page count separately, so remounting one host leaves the
    // other's generation alone.
    m_playerHostEpoch = std::make_unique<audio::WebViewHostEpoch>(QStringLiteral("yt-player"), m_scheduler->clock());
    m_watchHostEpoch = std::make_unique<audio::WebViewHostEpoch>(QStringLiteral("yt-watch"), m_scheduler->clock());
    m_player->setWebViewEpochs(m_playerHostEpoch.get(), m_watchHostEpoch.get());
    // Unknown counts as not configured; the first question starts the server's answer.
    m_player->setAppleMusicDriver(m_apple.get(), [this] {
        auto& configured = m_sessionValues->appleMusicConfigured();
        // Asks only if nobody has yet, so repeated questions from the player start one request.
        // The small coroutine drops the bool to give the detached task a void result; it takes the
        // future as a parameter, which lives in its frame, because a capture would die with the
        // temporary lambda.
        if (!configured.hasStarted())
            startDetached([](QCoro::Task<bool> asking) -> QCoro::Task<> { co_await std::move(asking); }(configured.future()),
                          QStringLiteral("apple music configured"));
        // Read after the request is started: an answer already present is returned at once,
        // otherwise this call says false and a later one sees the result.
        return configured.value().value_or(false);
    });
}

LibraryActionInputs AppContext::libraryActionInputs()
{
    // The connection fills two roles here, as the state to read and as the target of commands. The
    // plain pointers remain owned by the context, so whoever keeps this struct must end before it.
    return LibraryActionInputs{.clock = m_scheduler->clock(),
                               .connection = *m_connection,
                               .room = m_room,
                               .library = m_library,
                               .services = *m_sessionValues,
                               .viewedOwner = m_viewedLibraryOwner,
                               .viewedLibrary = m_viewedLibraries->library(),
                               .commands = m_connection.get(),
                               .scheduler = m_scheduler.get(),
                               .recentFolders = &m_recentFolders,
                               .uploads = m_uploadQueue.get()};
}

QueueActionInputs AppContext::queueActionInputs()
{
    // Uses the same upload queue as the library actions, so songs added from either side wait in
    // one line.
    return QueueActionInputs{.room = m_room,
                             .connection = *m_connection,
                             .commands = *m_connection,
                             .services = *m_sessionValues,
                             .scheduler = *m_scheduler,
                             .uploads = m_uploadQueue.get()};
}

DanceQueueInputs AppContext::danceQueueInputs()
{
    // The player is given as a function, so each call sees its state at that moment instead of the
    // state when these inputs were built.
    return DanceQueueInputs{.room = m_room,
                            .connection = *m_connection,
                            .commands = *m_connection,
                            .scheduler = *m_scheduler,
                            .socials = m_socials,
                            .socialsApi = m_sessionValues->socialsApi(),
                            .player = [this] {
                                // One copy of the state feeds all four fields, so they describe
                                // the same instant.
                                const audio::PlayerState state = m_player->value();
                                // Counts are passed on without conversion, so this relies on the
                                // player counting in milliseconds: a duration count of 180000
                                // becomes 180000.0. An unknown duration stays empty rather than
                                // turning into zero.
                                return DancePlayerSnapshot{
                                    .loading = state.loading(),
                                    .playing = state.playing(),
                                    .positionMs = double(state.position().count()),
                                    .durationMs = state.duration() ? std::optional(double(state.duration()->count())) : std::nullopt};
                            }};
}

// The body runs while every member still exists; the members then go in reverse declaration order,
// the player first. The comparison matters when another context has given the pipeline its own
// scheduler in the meantime: that one is left in place.
AppContext::~AppContext()
{
    // The process's cover pipeline outlives this context: the next pictures' deadlines run on
    // its own time.
    if (ui::CoverImagePipeline::shared().scheduler() == m_scheduler.get())
        ui::CoverImagePipeline::shared().setScheduler(nullptr);
    // The shared HTTP client outlives this context: calls still running end now, while the
    // scheduler their time limits run on is still here (picture downloads among them).
    ApiClient::abortCallsOn(*m_scheduler);
}

audio::KeepAwakeController& AppContext::keepAwake()
{
    if (!m_keepAwake) {
        // The backend is made first because the controller works on a reference to it; it is also
        // declared first, so it is destroyed after the controller.
        m_keepAwakeBackend = std::make_unique<audio::WakelockKeepAwakeBackend>();
        m_keepAwake = std::make_unique<audio::KeepAwakeController>(*m_keepAwakeBackend);
    }
    return *m_keepAwake;
}

} // namespace fc
