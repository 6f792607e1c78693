#include "app/room_workspace.h"

#include "app/app_context.h"
#include "l10n/app_localizations.h"
#include "screens/home/audio_handoff.h"
#include "screens/home/room_pane.h"
#include "screens/dances/dance_chip_row.h"
#include "screens/nowplaying/now_playing_bar.h"
#include "screens/nowplaying/now_tab.h"
#include "screens/queue/queue_entry_row.h"
#include "screens/queue/queue_panel.h"
#include "screens/stage/stage_view.h"
#include "ui/navigation/app_orientation.h"
#include "ui/navigation/app_routes.h"
#include "ui/components/theme_scope.h"
#include "util/detached_task.h"

namespace fc::app {

using l10n::AppLocalizations;

std::shared_ptr<screens::RoomViewInputs> makeRoomWorkspace(AppContext& context, ui::AnimationDriver& animations)
{
    screens::RoomPaneInputs pane{.connection = context.connection(),
                                 .room = context.room(),
                                 .serverUrl = context.serverUrl(),
                                 .lanOrigin = context.sessionValues().lanOrigin(),
                                 .player = context.player(),
                                 .scheduler = context.scheduler()};
    ViewedLibraries& viewed = context.viewedLibraries();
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
    screens::RoomSlots& places = inputs->roomSlots;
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
             .danceChips = [&context](screens::DanceChipMode mode, QWidget* chipsParent) -> QWidget* {
                 ViewedLibraries& libraries = context.viewedLibraries();
                 return new screens::DanceChipRow({context.connection(), context.viewedLibraryOwner(), libraries.library(),
                                                   context.library(), context.danceQueueInputs(), context.libraryFolderJumpSignal(),
                                                   context.roomDestination()},
                                                  mode, chipsParent);
             },
             .openStageView =
                 [&context](QWidget* from) {
                     if (ui::RouteStack* stack = ui::RouteStack::of(from))
                         pushStageView(context, *stack, true);
                 }},
            parent);
    };
    places.library = [](QWidget* parent) { return screens::slotStandIn(AppLocalizations::homeLibraryTooltip(), parent); };
    places.practice = [](QWidget* parent) { return screens::slotStandIn(AppLocalizations::roomNavPlans(), parent); };
    places.roomPane = [pane](QWidget* parent) -> QWidget* { return new screens::RoomPane(pane, parent); };
    places.audioStatusLine = [pane](bool compact, QWidget* parent) -> QWidget* {
        return new screens::AudioStatusLine(pane.handoff(), compact, parent);
    };
    places.queuePanel = [&context, &animations](screens::QueueSlotArgs args, QWidget* parent) -> QWidget* {
        auto* panel = new screens::QueuePanel({.actions = context.queueActionInputs(),
                                               .serverUrl = context.serverUrl(),
                                               .player = context.player(),
                                               .anchor = context.queuePanelAnchor(),
                                               .animations = animations},
                                              {.workspaceMode = args.workspace,
                                               .onOpenWorkspace = std::move(args.onOpenWorkspace),
                                               .onCloseWorkspace = std::move(args.onCloseWorkspace)},
                                              parent);
        panel->setRowFactory(screens::queueEntryRowFactory(
            {.scheduler = context.scheduler(), .animations = animations, .library = &context.library(), .playlists = &context.playlists()}));
        return panel;
    };
    places.nowPlayingBar = [&context, &animations](QWidget* parent) -> screens::BarSlot {
        auto* bar = new screens::NowPlayingBar(
            {.player = context.player(),
             .serverUrl = context.serverUrl(),
             .hintDismissed = context.nowPlayingHintDismissed(),
             .scheduler = context.scheduler(),
             .driver = animations,
             .clockMode = context.playbackClockMode(),
             .peaks = context.waveformPeaks(),
             .statuses = {.room = context.room(),
                          .isMaster = context.sessionValues().isMaster(),
                          .youtube = &context.youtubeDriver(),
                          .appleMusic = &context.appleMusicDriver(),
                          .appleMusicConfigured = &context.sessionValues().appleMusicConfigured()}},
            parent);
        return {bar, [guard = QPointer<screens::NowPlayingBar>(bar)](const screens::NowPlayingBarInputs& barInputs) {
                    if (guard)
                        guard->setInputs(barInputs);
                }};
    };
    inputs->openStageView = [&context](QWidget* from) {
        if (ui::RouteStack* stack = ui::RouteStack::of(from))
            pushStageView(context, *stack);
    };
    inputs->openLibrary = [](QWidget* from) {
        if (ui::RouteStack* stack = ui::RouteStack::of(from))
            pushLibraryPage(*stack);
    };
    return inputs;
}

void pushStageView(AppContext& context, ui::RouteStack& stack, bool allowLandscape)
{
    auto page = [&context, guard = QPointer<ui::RouteStack>(&stack)](QWidget* parent) -> QWidget* {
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
                                               if (guard && guard->topName() == ui::routes::kStage)
                                                   guard->maybePop();
                                           }},
                                      parent);
    };
    std::unique_ptr<ui::Route> route = ui::stageViewRoute(std::move(page));
    if (allowLandscape)
        startDetached(ui::AppOrientation::pushAllowingLandscape(stack, std::move(route)), QStringLiteral("stage view"));
    else
        startDetached(stack.push(std::move(route)), QStringLiteral("stage view"));
}

void pushLibraryPage(ui::RouteStack& stack)
{
    startDetached(stack.push(ui::slideInLibraryRoute()), QStringLiteral("library page"));
}

} // namespace fc::app
