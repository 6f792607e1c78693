#include "app/floorcast_app.h"

#include "screens/home/home_screen.h"
#include "screens/home/profile/home_profile.h"
#include "screens/home/voice/home_voice.h"
#include "screens/lobby/lobby_view.h"
#include "screens/room/room_join_poster.h"
#include "screens/signin/connect_form.h"
#include "screens/player_hosts/youtube_player_host.h"
#include "screens/player_hosts/youtube_watch_host.h"

#include "app/account_pages.h"
#include "app/app_context.h"
#include "app/app_playback_actions.h"
#include "app/full_screen.h"
#include "audio/breaks/qt_voice_recorder.h"
#include "audio/engine/streaming_bridges.h"
#include "audio/keepawake/screen_saver_keep_awake.h"
#include "app/library_page.h"
#include "app/link_bootstrappers.h"
#include "app/room_workspace.h"
#include "l10n/app_localizations.h"
#include "services/crash/crash_reporting.h"
#include "session/session_values.h"
#include "ui/components/access/component_accessibility.h"
#include "ui/components/crash_fallback.h"
#include "ui/overlays/notices.h"
#include "ui/components/theme_scope.h"
#include "ui/components/touch/touch_keyboard_sync.h"
#include "ui/layout/app_layout.h"
#include "ui/navigation/route_stack.h"
#include "ui/playback/mpris_service.h"
#include "ui/playback/playback_shortcuts.h"
#include "ui/theme/font_warmer.h"
#include "ui/theme/motion.h"
#include "ui/theme/theme_controller.h"
#include "util/detached_task.h"
#include "util/freed_memory.h"
#include "util/log.h"
#include "util/startup_mark.h"

#include <QApplication>
#include <QStackedLayout>
#include <QTimer>

namespace fc::app {

namespace {

// How long after the first room is entered the theme's fonts start loading.
constexpr Millis kFontWarmDelay{1000};

} // namespace

FloorcastApp::FloorcastApp(AppContext& context, QWidget* parent, FullScreenController* fullScreen)
    : QWidget(parent)
    , m_context(context)
    , m_fullScreen(fullScreen)
    , m_animations(std::make_unique<ui::AnimationDriver>(context.scheduler()))
    , m_theme(new ui::ThemeController(*m_animations, qobject_cast<QApplication*>(QCoreApplication::instance()),
                                      ui::systemTextScale(), this))
    , m_layoutScope(new ui::AppLayoutScope(this))
    , m_notices(new ui::NoticeHost(this, context.scheduler(), *m_animations))
    , m_routes(new ui::RouteStack(this, m_animations.get()))
    , m_hostChannel(std::make_unique<ui::UnhandledHostChannel>())
    , m_touchKeyboard(new ui::WindowsTouchKeyboardSync(this, context.scheduler(), *m_hostChannel))
    , m_stack(new QStackedLayout(this))
    , m_freedMemory(std::make_unique<FreedMemoryRelease>(context.scheduler()))
{
    // The application's rules for assistive technology come first, before any page is met.
    ui::installComponentAccessibility();
    // Every page below paints with this theme and animates with this one driver.
    ui::setThemeScope(this, m_theme);
    ui::setAnimationScope(this, m_animations.get());
    setObjectName(QStringLiteral("FloorcastApp"));
    setWindowTitle(l10n::AppLocalizations::appTitle());
    m_stack->setStackingMode(QStackedLayout::StackAll);
    m_stack->setContentsMargins(0, 0, 0, 0);
    // The master's player page host, mounted while a streaming song is at hand; the server's address
    // and the signed-in user decide its address.
    const RoomNotifier& room = m_context.room();
    m_videoPageWanted = std::make_unique<DerivedValue<bool>>(
        [&room] { return audio::streamingSongAtHand(room.value().get()); }, std::initializer_list<const StateHolder*>{&room});
    m_playerHost = new screens::YouTubePlayerHost(
        {.isMaster = m_context.sessionValues().isMaster(),
         .driver = m_context.youtubeDriver(),
         .epoch = m_context.youtubePlayerHostEpoch(),
         .pageWanted = *m_videoPageWanted,
         .scheduler = m_context.scheduler(),
         .addressInputs = {&m_context.connection(), &m_context.serverUrl()},
         .addressKey =
             [this] {
                 const auto& user = m_context.connection().value().user();
                 return (user ? QString::fromStdString(user->id()) : QString()) + QLatin1Char('|') + m_context.serverUrl().value();
             }},
        this);
    // Over it, the video site's watch page host, which is also the site's sign-in window.
    m_watchHost = new screens::YouTubeWatchHost({.isMaster = m_context.sessionValues().isMaster(),
                                   .driver = m_context.youtubeDriver(),
                                   .epoch = m_context.youtubeWatchHostEpoch(),
                                   .signIn = m_context.youtubeSignIn()},
                                  this);
    setAutoFillBackground(true);
    applyTheme();
    log::startupMark("root view: theme");
    connect(&m_context.sessionValues().activeThemeSeed(), &StateHolder::changed, this, &FloorcastApp::applyTheme);

    ConnectionController& connection = m_context.connection();
    m_deepLinks = new DeepLinkBootstrapper(
        m_context.pendingJoin(), m_context.serverUrl(), connection, m_context.room(),
        {.joinRoom = [&connection](const std::string& id) { connection.joinRoom(id); },
         .leaveRoom = [&connection] { connection.leaveRoom(); },
         .restartConnection = [&connection] { connection.restartConnection(); }},
        this);
    const auto& libraryApi = m_context.sessionValues().libraryApi();
    m_shareIntents = new ShareIntentBootstrapper(
        m_context.pendingImportUrl(), m_context.libraryMounted(), [&libraryApi] { return libraryApi.value() != nullptr; },
        {&libraryApi}, this);
    // The library page takes the waiting link once it is on screen.
    connect(m_shareIntents, &ShareIntentBootstrapper::openLibraryRequested, this, [this] { pushLibraryPage(m_context, *m_routes); });
    startDetached(initDeepLinkListener(m_context), QStringLiteral("deep links"));
    startDetached(initShareIntentListener(m_context), QStringLiteral("share intents"));

    m_playbackActions = std::make_unique<AppPlaybackActions>(m_context, m_routes);
    m_shortcuts = new ui::PlaybackShortcuts(*m_playbackActions, this, {}, this);
    m_mpris = new ui::MprisService(*m_playbackActions, QDBusConnection::sessionBus(), this);
    // A turn of the event loop, not a wait: a QTimer, not the Scheduler (virtual time would hold it).
    // Taking a name on the session bus waits for the bus daemon: after the first frame, and never
    // from the test runner, whose bus is shared by every test.
    if (!audio::runningUnderTestRunner())
        QTimer::singleShot(0, m_mpris, [mpris = m_mpris] { mpris->registerOnBus(); });

    m_workspace = makeRoomWorkspace(m_context, *m_animations);
    setPage([this](QWidget* host) -> QWidget* { return buildHome(host); });
    log::startupMark("root view: home");
    // The fonts the room's lists and editors draw with are loaded a second after the first room is
    // entered, one per turn, rather than by the first screen that needs each; signed out or in the
    // lobby, nothing is loaded for screens that are not there.
    connect(&room, &StateHolder::changed, this, &FloorcastApp::warmFontsInRoom);
    warmFontsInRoom();
}

void FloorcastApp::warmFontsInRoom()
{
    if (m_fontWarmer || !m_context.room().value())
        return;
    disconnect(&m_context.room(), &StateHolder::changed, this, &FloorcastApp::warmFontsInRoom);
    const ui::AppTheme& theme = m_theme->theme();
    const double scale = m_theme->textScale();
    m_fontWarmer = std::make_unique<ui::FontWarmer>(m_context.scheduler(), ui::themeFonts(theme, scale), kFontWarmDelay,
                                                    ui::themeSampleFonts(theme, scale));
}

FloorcastApp::~FloorcastApp()
{
    // The pages go while the driver, the theme and the holders they read still exist: a widget that
    // loses the focus as the window closes may still ask for an animation.
    ui::setAnimationScope(this, nullptr);
    delete m_page;
    // The key handlers act through the playback actions: they go first.
    delete m_shortcuts;
    delete m_mpris;
    // The hosts read holders this root owns.
    delete m_playerHost;
    delete m_watchHost;
}

namespace {

// What the profile button, its sheet and the voice commands read; lives as long as the root view, as
// the sheets and dialogs they open do.
class AccountWiring final : public QObject {
public:
    AccountWiring(AppContext& context, QObject* parent)
        : QObject(parent)
        , availability(context.sessionValues().voiceApi(), this)
        , voice{.voiceApi = context.sessionValues().voiceApi(),
                .room = context.room(),
                .connection = context.connection(),
                .player = context.player(),
                .scheduler = context.scheduler(),
                .makeRecorder = [] { return std::make_unique<audio::QtVoiceRecorder>(); }}
        , profile{.connection = context.connection(),
                  .room = context.room(),
                  .accountApi = context.sessionValues().accountApi(),
                  .themeColor = context.sessionValues().myThemeColor(),
                  .serverUrl = context.serverUrl(),
                  .urlOpener = context.urlOpener(),
                  .appUpdate = context.sessionValues().appUpdate(),
                  .voice = &availability,
                  .openVoice = [this](QWidget* at) {
                      startDetached(screens::showAiCommandDialog(at, voice), QStringLiteral("voice"));
                  },
                  .openLibrarySharing = [ctx = &context](QWidget* at) {
                      if (ui::RouteStack* stack = ui::RouteStack::of(at))
                          pushLibrarySharingPage(*ctx, *stack);
                  },
                  .openLinkedAccounts = [ctx = &context](QWidget* at) {
                      if (ui::RouteStack* stack = ui::RouteStack::of(at))
                          pushLinkedAccountsPage(*ctx, *stack);
                  }}
    {
    }

    screens::VoiceCommandAvailability availability;
    screens::VoiceDialogInputs voice;
    screens::ProfileInputs profile;
};

} // namespace

QWidget* FloorcastApp::buildHome(QWidget* host)
{
    AppContext& context = m_context;
    const ValueHolder<bool>& fullScreenFlag = m_fullScreen ? m_fullScreen->flag() : m_noFullScreen;
    auto* home = new screens::HomeScreen(
        {.connection = context.connection(),
         .room = context.room(),
         .roomList = context.roomList(),
         .isMaster = context.sessionValues().isMaster(),
         .appUpdate = context.sessionValues().appUpdate(),
         .fullScreen = fullScreenFlag,
         .toggleFullScreen =
             [fullScreen = QPointer<FullScreenController>(m_fullScreen)] {
                 if (fullScreen)
                     startDetached(fullScreen->toggleFullScreen(), QStringLiteral("full screen"));
             },
         .signIn =
             [&context](QWidget* parent) -> QWidget* {
                 return new screens::ConnectForm({.auth = context.authService(),
                                                  .serverUrl = context.serverUrl(),
                                                  .initialSession = context.initialSession(),
                                                  .connection = context.connection()},
                                                 parent);
             },
         .lobby =
             [&context](QWidget* parent) -> QWidget* {
                 return new screens::LobbyView(
                     {.connection = context.connection(), .roomList = context.roomList(), .clock = context.clock()}, parent);
             },
         .workspace = m_workspace},
        host);
    auto* wiring = new AccountWiring(context, this);
    home->actionSlot(screens::HomeScreen::ActionSlot::voice)
        ->addWidget(new screens::VoiceCommandAction(wiring->availability, context.connection(), context.room(),
                                                    wiring->profile.openVoice, home));
    home->actionSlot(screens::HomeScreen::ActionSlot::profile)->addWidget(new screens::ProfileMenu(wiring->profile, home));
    return home;
}

void FloorcastApp::setPage(const PageBuilder& build)
{
    const QList<QWidget*> before = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    QWidget* page = nullptr;
    try {
        page = build ? build(this) : nullptr;
    } catch (...) {
        reportFailedView(std::current_exception());
        // A widget whose constructor throws takes itself apart; whatever else the build left under
        // the root goes too, so nothing of the failed page stays on screen.
        for (QWidget* leftover : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!before.contains(leftover))
                delete leftover;
        }
        page = new ui::CrashFallback(this);
    }
    if (m_page) {
        m_stack->removeWidget(m_page);
        m_page->deleteLater();
    }
    m_page = page;
    if (page) {
        m_stack->addWidget(page);
        m_stack->setCurrentWidget(page);
    }
    m_routes->setContent(page);
    releaseFreedMemorySoon();
    for (QWidget* host : {m_playerHost.data(), m_watchHost.data()}) {
        if (host)
            host->raise();
    }
}

void FloorcastApp::applyTheme()
{
    m_theme->setSeed(m_context.sessionValues().activeThemeSeed().value(), ui::reduceMotionOf(this));
}

} // namespace fc::app
