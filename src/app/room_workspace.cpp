/*
 * Builds the room view's inputs from the application context: plain references for the view
 * itself, and factories that create the widget of each place when the view calls them with a
 * parent. The factories capture the context and the animation driver by reference, so both must
 * outlive the returned inputs, while data common to several widgets is held through shared
 * pointers. Callbacks that act on a finished widget hold it through QPointer, as it may be gone
 * when they run. The remaining functions gather inputs for settings sheets, source pickers and
 * plans, and push the stage view as a route.
 */
#include "app/room_workspace.h"

#include "app/account_pages.h"
#include "app/library_page.h"
#include "app/app_context.h"
#include "screens/home/audio_handoff.h"
#include "screens/home/room_pane.h"
#include "screens/dances/dance_chip_row.h"
#include "screens/nowplaying/now_playing_bar.h"
#include "screens/nowplaying/now_tab/now_tab.h"
#include "screens/nowplaying/player_sheet.h"
#include "screens/queue/rows/queue_entry_row.h"
#include "screens/queue/queue_header.h"
#include "screens/queue/queue_onboarding.h"
#include "screens/plans/practice_screen.h"
#include "screens/room/room_join_poster.h"
#include "screens/queue/settings/queue_item_settings_sheet.h"
#include "screens/queue/settings/break_settings_sheets.h"
#include "screens/queue/settings/playback_settings_bar.h"
#include "screens/queue/queue_panel.h"
#include "screens/queue/settings/round_settings_sheet.h"
#include "screens/stage/stage_view.h"
#include "ui/navigation/app_orientation.h"
#include "ui/navigation/app_routes.h"
#include "ui/components/theme_scope.h"
#include "ui/plan/plan_controls.h"
#include "util/detached_task.h"

#include <QBoxLayout>

namespace fc::app {


namespace {

// Used by the now tab, which passes the mode it wants, and by the queue's onboarding, which asks
// for the start mode. Both rows therefore read the same libraries and send folder jumps through
// the same signal.
QWidget* makeDanceChips(AppContext& context, screens::DanceChipMode mode, QWidget* parent)
{
    ViewedLibraries& libraries = context.viewedLibraries();
    // The inputs go in by position. The viewed library and the context's own library stand next to
    // each other, so keep their order when editing.
    return new screens::DanceChipRow({context.connection(), context.viewedLibraryOwner(), libraries.library(), context.library(),
                                      context.danceQueueInputs(), context.libraryFolderJumpSignal(), context.roomDestination()},
                                     mode, parent);
}

} // namespace

std::shared_ptr<screens::RoomViewInputs> makeRoomWorkspace(AppContext& context, ui::AnimationDriver& animations)
{
    // A local that is copied into the inputs and into the room pane and audio status factories, so
    // those factories do not depend on this function's stack after it returns.
    screens::RoomPaneInputs pane{.connection = context.connection(),
                                 .room = context.room(),
                                 .serverUrl = context.serverUrl(),
                                 .lanOrigin = context.sessionValues().lanOrigin(),
                                 .player = context.player(),
                                 .scheduler = context.scheduler(),
                                 .openLibrarySharing = [&context](QWidget* from) {
                                     // The stack is found from the widget that asked, at the time
                                     // it asks; with no stack around it the request does nothing.
                                     if (ui::RouteStack* stack = ui::RouteStack::of(from))
                                         pushLibrarySharingPage(context, *stack);
                                 }};
    ViewedLibraries& viewed = context.viewedLibraries();
    // This sets the values the view reads directly. The places and the two page openers are filled
    // in further down on the same object, before it is returned.
    auto inputs = std::make_shared<screens::RoomViewInputs>(screens::RoomViewInputs{
        .pane = pane,
        .isMaster = context.sessionValues().isMaster(),
        .roomPlayback = context.roomPlayback(),
        .destination = context.roomDestination(),
        .librarySearch = context.librarySearchActive(),
        .rightPaneWidth = context.rightPaneWidth(),
        .viewedOwner = context.viewedLibraryOwner(),
        .peerAccentSeed = viewed.peerAccentSeed(),
        .avatarDrops = context.libraryAvatarDropRegistry(),
        .warmSharedViews = [&viewed](const protocol::Room& room,
                                     const std::string& ownUserId) { viewed.prefetcher().warm(room, ownUserId); },
    });
    // A shorthand for filling the slots. It refers into `inputs`, so the factories below must not
    // capture it.
    screens::RoomSlots& places = inputs->roomSlots;
    // The body runs at each build of the tab, so values such as the master flag and the server
    // address are taken from the context then, not when the workspace is made.
    places.nowTab = [&context, &animations](QWidget* parent) -> QWidget* {
        return screens::makeNowTab(
            {.player = context.player(),
             .room = context.room(),
             .connection = context.connection(),
             .isMaster = context.sessionValues().isMaster(),
             .roomPlayback = context.roomPlayback(),
             .youtube = &context.youtubeDriver(),
             .serverUrl = context.serverUrl(),
             .socials = context.socials(),
             .destination = context.roomDestination(),
             .keepAwake = context.keepAwake(),
             .scheduler = context.scheduler(),
             .animations = animations,
             .danceChips = [&context](screens::DanceChipMode mode, QWidget* chipsParent) { return makeDanceChips(context, mode, chipsParent); },
             .openStageView =
                 [&context](QWidget* from) {
                     // Passes true for landscape, so this stage view is pushed through
                     // AppOrientation and not straight onto the stack.
                     if (ui::RouteStack* stack = ui::RouteStack::of(from))
                         pushStageView(context, *stack, true);
                 }},
            parent);
    };
    // The memory is created once, together with the factory, and copies of the factory share it.
    // If the place is built, left and built again, the second screen gets the memory the first one
    // used and can start where that one was. Creating it inside the body would lose the place at
    // each rebuild.
    places.library = [&context, &animations, memory = std::make_shared<screens::LibraryPlaceMemory>()](QWidget* parent) -> QWidget* {
        return makeLibraryScreen(context, animations, true, parent, memory);
    };
    places.practice = [&context, &animations](QWidget* parent) -> QWidget* {
        return new screens::PracticeScreen({.plans = planInputs(context),
                                            .picker = sourcePickerInputs(context),
                                            .animations = animations},
                                           screens::PlanFilter::all, parent);
    };
    places.roomPane = [pane](QWidget* parent) -> QWidget* { return new screens::RoomPane(pane, parent); };
    // The handoff is derived from the captured pane inputs each time a line is built; the status
    // line gets that part and not the whole pane.
    places.audioStatusLine = [pane](bool compact, QWidget* parent) -> QWidget* {
        return new screens::AudioStatusLine(pane.handoff(), compact, parent);
    };
    // The room's settings sheets and the playback settings bar read and send through one set of
    // services for as long as the workspace's places can be built.
    auto settings = std::make_shared<screens::QueueSettingsServices>(queueSettingsServices(context));
    // The queue's first steps, gesture tip and empty view, for every queue panel of the workspace.
    auto onboarding = std::make_shared<screens::QueueOnboardingInputs>(screens::QueueOnboardingInputs{
        .phase = context.ladderPhase(),
        .library = context.library(),
        .room = context.room(),
        .uploads = context.uploadQueue(),
        .tipDismissed = context.queueGestureTipDismissed(),
        .openMusic = [&context] { context.roomTabIndex().set(2); },
        .danceChips = [&context](QWidget* chipsParent) { return makeDanceChips(context, screens::DanceChipMode::start, chipsParent); },
        .joinPoster =
            [&context](QWidget* posterParent) -> QWidget* {
            return new screens::RoomJoinPoster({.room = context.room(),
                                                .serverUrl = context.serverUrl(),
                                                .lanOrigin = context.sessionValues().lanOrigin()},
                                               150, false, posterParent);
        },
    });
    // Builds a panel in steps: construct it with its inputs, give it a row factory, put the
    // settings bar in its header, install the hooks, then the onboarding. The two shared pointers
    // are captured by value, so the settings and onboarding inputs live as long as this factory or
    // a hook that holds them. `args` arrives by value, which lets its two workspace callbacks be
    // moved into the panel.
    places.queuePanel = [&context, &animations, settings, onboarding](screens::QueueSlotArgs args, QWidget* parent) -> QWidget* {
        auto* panel = new screens::QueuePanel({.actions = context.queueActionInputs(),
                                               .serverUrl = context.serverUrl(),
                                               .player = context.player(),
                                               .anchor = context.queuePanelAnchor(),
                                               .animations = animations,
                                               .hasHoverPointer = [&context] { return context.hasHoverPointer(); },
                                               .filePicker = &context.filePicker(),
                                               .sourcePicker = sourcePickerInputs(context)},
                                              {.workspaceMode = args.workspace,
                                               .onOpenWorkspace = std::move(args.onOpenWorkspace),
                                               .onCloseWorkspace = std::move(args.onCloseWorkspace)},
                                              parent);
        // Rows get the library and the playlists as pointers into the context, which must
        // therefore outlive the panel's rows.
        panel->setRowFactory(screens::queueEntryRowFactory(
            {.scheduler = context.scheduler(), .animations = animations, .library = &context.library(), .playlists = &context.playlists()}));
        // The playback settings bar heads the timeline.
        panel->header()->setSettingsBar(new screens::PlaybackSettingsBar(*settings));
        // The hooks are collected in a local and handed over in one move. Each holds the panel
        // through a QPointer, so a hook that runs after the panel is destroyed does nothing.
        screens::QueuePanel::Hooks hooks;
        // A song's settings (its settings action and its long press).
        hooks.editSettings = [settings, guard = QPointer<screens::QueuePanel>(panel)](const protocol::QueueItem& item) {
            // The sheet is a task that is not awaited, so the hook returns while the sheet is
            // open.
            if (guard)
                startDetached(screens::showQueueItemSettingsSheet(guard, *settings, item),
                              QStringLiteral("song settings"));
        };
        // A round's lengths (its frame header and the pinned header).
        hooks.openRoundSettings = [&context, guard = QPointer<screens::QueuePanel>(panel)](const std::string& roundInstanceId) {
            // Calls the function of this namespace, not the hook of the same name. It gathers a
            // fresh set of services for its sheet, so this hook captures the context and not the
            // shared settings.
            if (guard)
                openRoundSettings(context, guard, roundInstanceId);
        };
        // A break's settings (its long press and its menu).
        hooks.editBreak = [settings, guard = QPointer<screens::QueuePanel>(panel)](const protocol::QueueItem& item) {
            // The item is copied into shared ownership, because the reference is only promised for
            // the duration of this call and the sheet stays open longer.
            if (guard)
                startDetached(screens::showBreakItemSheet(guard.data(), *settings, std::make_shared<const protocol::QueueItem>(item)),
                              QStringLiteral("break settings"));
        };
        // `hooks` is moved from here, so further hooks must be assigned above this line.
        panel->setHooks(std::move(hooks));
        screens::installQueueOnboarding(*panel, *onboarding);
        return panel;
    };
    // Returns two things: the bar, and a function through which the room view passes it new inputs
    // later. The view needs no knowledge of the bar's concrete type for that.
    places.nowPlayingBar = [&context, &animations](QWidget* parent) -> screens::BarSlot {
        auto* bar = new screens::NowPlayingBar(
            {.player = context.player(),
             .scheduler = context.scheduler(),
             .driver = animations,
             .serverUrl = context.serverUrl(),
             .clockMode = context.playbackClockMode(),
             .peaks = context.waveformPeaks(),
             .statuses = {.room = context.room(),
                          .isMaster = context.sessionValues().isMaster(),
                          .youtube = &context.youtubeDriver(),
                          .appleMusic = &context.appleMusicDriver(),
                          .appleMusicConfigured = &context.sessionValues().appleMusicConfigured()}},
            context.nowPlayingHintDismissed(), parent);
        // The bar stores this callback itself, so it holds only a weak pointer back. The player
        // sheet takes the services from the bar at the time of opening, and `coverFrom` is passed
        // on unchanged, including when it is empty.
        bar->setOnOpenPlayer([guard = QPointer<screens::NowPlayingBar>(bar)](std::optional<QRectF> coverFrom) {
            if (guard)
                startDetached(screens::showExpandedPlayerSheet(guard, guard->services(), coverFrom), QStringLiteral("player sheet"));
        });
        // The room view may keep this function longer than the bar exists; the guard then turns
        // the call into nothing.
        return {bar, [guard = QPointer<screens::NowPlayingBar>(bar)](const screens::NowPlayingBarInputs& barInputs) {
                    if (guard)
                        guard->setInputs(barInputs);
                }};
    };
    // Leaves the landscape choice at its default, unlike the now tab's opener, which asks for it.
    inputs->openStageView = [&context](QWidget* from) {
        if (ui::RouteStack* stack = ui::RouteStack::of(from))
            pushStageView(context, *stack);
    };
    // Opens the library as a page over the stack, separate from the embedded library place: the
    // page takes no memory from that place and leaves none there.
    inputs->openLibrary = [&context](QWidget* from) {
        if (ui::RouteStack* stack = ui::RouteStack::of(from))
            pushLibraryPage(context, *stack);
    };
    return inputs;
}

// Makes a new set on each call. The workspace calls it once and shares the result among its queue
// panels; openRoundSettings calls it for each sheet. The fields are references into the context,
// so separate sets still work on the same state.
screens::QueueSettingsServices queueSettingsServices(AppContext& context)
{
    // The filler picker gets its own inputs, and its connection comes from connectionState(),
    // while the services' own field takes connection(). Keep the two apart when changing either.
    return {
        .room = context.room(),
        .connection = context.connection(),
        .scheduler = context.scheduler(),
        .library = context.library(),
        .playlists = context.playlists(),
        .pickFiller = ui::libraryFillerPicker({.library = context.library(),
                                               .playlists = context.playlists(),
                                               .recentFolders = context.recentFolders(),
                                               .connection = context.connectionState()}),
        .lastFadeDurationMs = context.lastFadeDurationMs(),
        .lastContinueChoice = context.lastContinueChoice(),
        .serverUrl = context.serverUrl(),
    };
}

// Opens the sheet over `from` without waiting for it to close, so the caller learns nothing about
// what was changed.
void openRoundSettings(AppContext& context, QWidget* from, const std::string& roundInstanceId)
{
    startDetached(screens::showRoundSettingsSheet(from, queueSettingsServices(context), roundInstanceId),
                  QStringLiteral("round settings"));
}

// Serves both the practice screen and the queue panels, so a source is picked from the same
// library, playlists and recent folders in either place.
ui::LibrarySourcePickerInputs sourcePickerInputs(AppContext& context)
{
    return {.library = context.library(),
            .playlists = context.playlists(),
            .recentFolders = context.recentFolders(),
            .connection = context.connectionState()};
}

// The API clients for rounds, heats and socials come from the session values, the rest straight
// from the context. A new field must be placed in the declaration order of PlanInputs.
screens::PlanInputs planInputs(AppContext& context)
{
    SessionValues& session = context.sessionValues();
    return {.rounds = context.rounds(),
            .heats = context.heats(),
            .socials = context.socials(),
            .templatesLoaded = context.planTemplatesLoaded(),
            .room = context.room(),
            .library = context.library(),
            .playlists = context.playlists(),
            .recents = context.planRecents(),
            .roundsApi = session.roundsApi(),
            .heatsApi = session.heatsApi(),
            .socialsApi = session.socialsApi(),
            .connection = context.connection(),
            .scheduler = context.scheduler()};
}

// Used by the room view and by the now tab. The page itself is built later, when the route calls
// the factory.
void pushStageView(AppContext& context, ui::RouteStack& stack, bool allowLandscape)
{
    // The close action may run after the stack is destroyed, so the stack is captured as a
    // QPointer and not by reference.
    auto page = [&context, guard = QPointer<ui::RouteStack>(&stack)](QWidget* parent) -> QWidget* {
        // The page animates with the driver found from its parent; with none there, no stage view
        // is built and null goes back to the route.
        ui::AnimationDriver* driver = ui::animationDriverOf(parent);
        if (!driver)
            return nullptr;
        return screens::makeStageView({.player = context.player(),
                                       .room = context.room(),
                                       .connection = context.connection(),
                                       .isMaster = context.sessionValues().isMaster(),
                                       .roomPlayback = context.roomPlayback(),
                                       .youtube = &context.youtubeDriver(),
                                       .serverUrl = context.serverUrl(),
                                       .lanOrigin = context.sessionValues().lanOrigin(),
                                       .keepAwake = context.keepAwake(),
                                       .animations = *driver,
                                       .onClose =
                                           [guard] {
                                               // Pops only while the stage view is the top route.
                                               // If another page lies over it, topName() differs
                                               // from kStage and the close is ignored; without the
                                               // test that other page would be popped.
                                               if (guard && guard->topName() == ui::routes::kStage)
                                                   guard->maybePop();
                                           }},
                                      parent);
    };
    std::unique_ptr<ui::Route> route = ui::stageViewRoute(std::move(page));
    // Both branches move the same route, and exactly one of them runs. Either way the push is
    // detached, so this function returns while the stage view is open.
    if (allowLandscape)
        startDetached(ui::AppOrientation::pushAllowingLandscape(stack, std::move(route)), QStringLiteral("stage view"));
    else
        startDetached(stack.push(std::move(route)), QStringLiteral("stage view"));
}

} // namespace fc::app
