// The room workspace in the root view, signed in to a room of the test peer, driven by its
// accessible controls: the window classes place the tabs, the rail or the split (the destination
// survives every change), the bar docks under every tab but Now with its search gap and height, the
// desktop's queue workspace hides the content, the unseen badge counts other members' songs, the
// member rail and the presence follow the room, the splitter drags the console, and the room's
// playback settings bar above the queue opens the Playback sheet and a break row its settings.
// Renders each class and the splitter mid-drag.
#include "screens/home/room_view.h"
#include "signed_in_room.h"

#include "app/app_context.h"
#include "app/floorcast_app.h"
#include "peer/test_peer.h"
#include "screens/home/home_screen.h"
#include "screens/home/room_app_bar.h"
#include "screens/home/room_console.h"
#include "state/value_holder.h"
#include "screens/queue/settings/break_settings_sheets.h"
#include "screens/queue/settings/playback_settings_bar.h"
#include "screens/queue/rows/queue_entry_row.h"
#include "screens/queue/settings/playback_settings_sheet.h"
#include "screens/queue/settings/queue_sheet_controls.h"
#include "ui/components/stepper/app_stepper.h"
#include "ui/overlays/app_menu.h"
#include "services/signin/user_profile.h"
#include "test_support.h"
#include "ui/art/library_avatar.h"
#include "ui/layout/drag_splitter.h"
#include "ui/navigation/app_orientation.h"
#include "ui/navigation/route_stack.h"
#include "util/detached_task.h"
#include "util/store/in_memory_secure_store.h"
#include "util/time/clock.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace fc;
using namespace fc::screens;

namespace {

using RoomData = test::PeerRoomModel::RoomData;

struct Workspace : test::SignedInRoom {
    // A visible control by its accessible name, under `scope` (the whole window by default).
    template <class W = QAbstractButton>
    W* control(const QString& name, QWidget* scope = nullptr) const
    {
        for (W* widget : (scope ? scope : root.get())->findChildren<W*>()) {
            if (widget->accessibleName() == name && widget->isVisible())
                return widget;
        }
        return nullptr;
    }

    void click(const QString& name, QWidget* scope = nullptr)
    {
        QAbstractButton* button = control(name, scope);
        ASSERT_NE(button, nullptr) << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::processEvents();
    }

    void editRoom(const std::function<void(RoomData&)>& change)
    {
        peer.rooms().edit(roomId, change);
    }

    void render(const QString& name)
    {
        QDir().mkpath(test::outputDir());
        root->grab().save(QDir(test::outputDir()).filePath(QString("%1-%2x%3.png").arg(name).arg(root->width()).arg(root->height())));
    }

    RoomDestination shownDestination() const
    {
        QWidget* content = view()->shownContent();
        return content ? static_cast<RoomDestination>(content->property("roomDestination").toInt()) : RoomDestination::now;
    }
};

test::PeerRoomModel::ItemData songAddedBy(const std::string& id, const std::string& by)
{
    test::PeerRoomModel::ItemData item;
    item.id = id;
    item.trackId = "t-" + id;
    item.addedBy = by;
    item.title = "Song " + id;
    return item;
}

} // namespace

TEST_F(Workspace, EachWindowClassPlacesTheRoomAndTheDestinationSurvives)
{
    // A phone: the tabs, the bottom navigation in the home screen's bottom bar, no rail.
    resize(599, 844);
    ASSERT_EQ(view()->form(), RoomView::Form::tabs);
    auto* bottom = root->findChild<RoomNavigation*>(QStringLiteral("roomBottomNav"));
    ASSERT_NE(bottom, nullptr);
    EXPECT_TRUE(bottom->isVisible());
    EXPECT_EQ(view()->rail(), nullptr);
    click("Now", bottom);
    EXPECT_EQ(shownDestination(), RoomDestination::now);
    EXPECT_FALSE(view()->bar()->isVisible()) << "no bar on Now";
    render("room-view-now");
    click("Queue", bottom);
    EXPECT_EQ(shownDestination(), RoomDestination::queue);
    EXPECT_TRUE(view()->bar()->isVisible()) << "the bar docks under every other tab";
    const double h = view()->height();
    EXPECT_DOUBLE_EQ(view()->barInputs().maxHeight, std::min(h - 220, 0.4 * h));
    EXPECT_FALSE(view()->barInputs().wide);
    EXPECT_NE(control("Room actions"), nullptr) << "a phone's room actions sit behind the dots";

    // The library's search mode narrows the gap and puts the bar in search mode, on Music only.
    context.librarySearchActive().set(true, this->root.get());
    QCoreApplication::processEvents();
    EXPECT_EQ(view()->barGap(), 12);
    EXPECT_FALSE(view()->barInputs().search);
    click("Music", bottom);
    EXPECT_EQ(view()->barGap(), 8);
    EXPECT_TRUE(view()->barInputs().search);
    context.librarySearchActive().set(false, this->root.get());
    QCoreApplication::processEvents();
    EXPECT_EQ(view()->barGap(), 12);
    click("Plans", bottom);
    render("room-view-plans");

    // A medium window: the rail in tab form; the bottom bar goes; Plans is still shown.
    resize(600, 900);
    EXPECT_EQ(view()->form(), RoomView::Form::tabs);
    ASSERT_NE(view()->rail(), nullptr);
    EXPECT_EQ(view()->rail()->navigation()->form(), RoomNavigation::Form::railTabs);
    EXPECT_EQ(root->findChild<RoomNavigation*>(QStringLiteral("roomBottomNav")), nullptr);
    EXPECT_EQ(shownDestination(), RoomDestination::practice) << "the destination survives the class change";
    // The stage icon opens the stage view over the room; Escape closes it.
    click("Stage view");
    ASSERT_TRUE(waitFor([&] { return root->routes().topName() == "/stage"; }, 5000));
    EXPECT_EQ(ui::AppOrientation::landscapeAllowedCount(), 1);
    ASSERT_TRUE(waitFor([&] { return root->findChild<QWidget*>(QStringLiteral("StageView")) != nullptr; }, 5000));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : root.get(), Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return root->routes().topName() == "/"; }, 5000));
    EXPECT_TRUE(waitFor([&] { return ui::AppOrientation::landscapeAllowedCount() == 0; }, 5000))
        << "the count falls once the push has finished";
    render("room-view-medium");

    // An expanded window: the desktop split with the console; Plans still chosen.
    resize(960, 800);
    ASSERT_EQ(view()->form(), RoomView::Form::desktop);
    EXPECT_EQ(view()->rail()->navigation()->form(), RoomNavigation::Form::railDesktop);
    ASSERT_NE(view()->split(), nullptr);
    EXPECT_EQ(shownDestination(), RoomDestination::practice);
    EXPECT_TRUE(view()->barInputs().wide);
    // At most the console less 220, less still where the queue would keep fewer than four rows
    // (RoomFit.WithASongPlayingThePlayerYieldsBeforeTheQueuesFourRows).
    EXPECT_LE(view()->barInputs().maxHeight, view()->console()->height() - 220);
    EXPECT_GT(view()->barInputs().maxHeight, 0);
    click("Room", view()->rail());
    EXPECT_EQ(shownDestination(), RoomDestination::room);
    EXPECT_EQ(context.roomDestination().value(), RoomDestination::room);
    click("Music", view()->rail());
    EXPECT_EQ(shownDestination(), RoomDestination::music) << "music, now and queue show the library";

    // The queue workspace hides the content pane and the split; closing brings the content back.
    view()->openQueueWorkspace();
    QCoreApplication::processEvents();
    EXPECT_EQ(view()->split(), nullptr);
    ASSERT_NE(view()->console(), nullptr);
    EXPECT_EQ(view()->console()->objectName(), "queueWorkspace");
    render("room-view-workspace");
    resize(1700, 1000);
    EXPECT_TRUE(view()->queueWorkspaceOpen()) << "the workspace survives a class change";
    view()->closeQueueWorkspace();
    QCoreApplication::processEvents();
    ASSERT_NE(view()->split(), nullptr);
    EXPECT_EQ(shownDestination(), RoomDestination::music);
    render("room-view-studio");

    // Back to a phone: Music is the tab shown.
    resize(390, 844);
    EXPECT_EQ(shownDestination(), RoomDestination::music);
}

TEST_F(Workspace, TheQueueBadgeCountsOtherMembersSongsWhileTheQueueIsHidden)
{
    resize(390, 844);
    auto* bottom = root->findChild<RoomNavigation*>(QStringLiteral("roomBottomNav"));
    ASSERT_NE(bottom, nullptr);
    click("Music", bottom);
    auto* queue = control<RoomNavItem>("Queue", bottom);
    ASSERT_NE(queue, nullptr);
    EXPECT_EQ(queue->badge(), 0);

    editRoom([](RoomData& room) { room.queue.push_back(songAddedBy("a", "bo")); });
    ASSERT_TRUE(waitFor([&] { return queue->badge() == 1; }));
    EXPECT_EQ(queue->accessibleDescription(), "1");
    render("room-view-badge");

    // Breaks and social songs never count.
    editRoom([](RoomData& room) {
        test::PeerRoomModel::ItemData pause;
        pause.id = "gap";
        room.queue.push_back(pause);
        test::PeerRoomModel::ItemData social = songAddedBy("s", "bo");
        social.socialInstanceId = "social-1";
        room.queue.push_back(social);
    });
    ASSERT_TRUE(waitFor([&] { return context.room().value()->queue().size() == 3; }));
    EXPECT_EQ(queue->badge(), 1);

    click("Queue", bottom);
    EXPECT_EQ(queue->badge(), 0) << "showing the queue clears it";
    click("Room", bottom);
    EXPECT_EQ(queue->badge(), 0) << "and it stays clear";

    // Another room starts at 0 whatever its queue holds.
    const std::string other = peer.rooms().addRoom("Saturday");
    peer.rooms().edit(other, [](RoomData& room) { room.queue.push_back(songAddedBy("x", "bo")); });
    context.connection().joinRoom(other);
    ASSERT_TRUE(waitFor([&] { return context.room().value() && context.room().value()->id() == other; }));
    QCoreApplication::processEvents();
    auto* fresh = control<RoomNavItem>("Queue", root->findChild<RoomNavigation*>(QStringLiteral("roomBottomNav")));
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->badge(), 0);
}

TEST_F(Workspace, TheMemberRailAndThePresenceFollowTheRoom)
{
    resize(1280, 800);
    MemberLibraryRail* rail = view()->rail()->members();
    EXPECT_FALSE(rail->isVisible()) << "nobody else shares a library";
    auto* presence = root->findChild<PresenceStack*>(QStringLiteral("presenceStack"));
    ASSERT_NE(presence, nullptr);
    EXPECT_TRUE(presence->isVisible());
    EXPECT_EQ(presence->accessibleName(), "Members (1)");

    editRoom([](RoomData& room) {
        room.members.push_back({.userId = "bo", .displayName = "Bo", .connId = "conn-bo", .deviceId = "dev-bo",
                                .libraryShareLevel = "write"});
        room.members.push_back({.userId = "cy", .displayName = "Cy", .connId = "conn-cy", .deviceId = "dev-cy"});
        room.members.push_back({.userId = "di", .displayName = "Di", .connId = "conn-di", .deviceId = "dev-di"});
        room.members.push_back({.userId = "ed", .displayName = "Ed", .connId = "conn-ed", .deviceId = "dev-ed", .online = false});
    });
    ASSERT_TRUE(waitFor([&] { return context.room().value()->members().size() == 5; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(rail->isVisible());
    ASSERT_EQ(rail->avatars().size(), 2);
    EXPECT_EQ(rail->avatars()[0]->accessibleName(), "You");
    EXPECT_EQ(rail->avatars()[1]->accessibleName(), "Bo");
    EXPECT_EQ(presence->accessibleName(), "Members (5)");
    EXPECT_EQ(presence->moreText(), "+1");
    EXPECT_EQ(presence->toolTip(), "In the room: Ana, Bo, Cy, Di");

    // Choosing Bo's avatar shows Bo's library in the content pane; the ring moves to it.
    click("Room", view()->rail());
    QTest::mouseClick(rail->avatars()[1], Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(context.viewedLibraryOwner().value(), std::optional<std::string>("bo"));
    EXPECT_EQ(context.roomDestination().value(), RoomDestination::music);
    EXPECT_EQ(rail->model().selected, 1);
    render("room-view-members");

    // The title's menu: never "Play audio on this device"; the stage and the invitation.
    auto* title = root->findChild<RoomActionsMenu*>(QStringLiteral("roomActionsTitle"));
    ASSERT_NE(title, nullptr);
    std::vector<RoomAction> actions;
    for (const RoomActionEntry& entry : title->entries())
        actions.push_back(entry.action);
    EXPECT_EQ(actions.front(), RoomAction::info);
    EXPECT_EQ(std::count(actions.begin(), actions.end(), RoomAction::playHere), 0);
}

TEST_F(Workspace, TheSplitterDragsTheConsoleAndADoubleClickResetsIt)
{
    resize(1280, 800);
    SplitPanes* split = view()->split();
    ASSERT_NE(split, nullptr);
    ui::DragSplitter* splitter = split->splitter();
    EXPECT_EQ(splitter->accessibleName(), "Now playing and queue width");
    const double before = split->consoleWidth().width;
    const QPoint strip(ui::DragSplitter::kStripStart + 8, splitter->height() / 2);
    QTest::mousePress(splitter, Qt::LeftButton, {}, strip);
    QTest::mouseMove(splitter, strip - QPoint(40, 0));
    QCoreApplication::processEvents();
    EXPECT_TRUE(splitter->isDragging());
    EXPECT_GT(split->consoleWidth().width, before) << "dragging left widens the console";
    render("room-view-splitter-drag");
    QTest::mouseRelease(splitter, Qt::LeftButton, {}, strip - QPoint(40, 0));
    EXPECT_TRUE(context.rightPaneWidth().widthChosen());
    EXPECT_EQ(split->console()->width(), static_cast<int>(std::lround(split->consoleWidth().width)));

    QTest::mouseDClick(splitter, Qt::LeftButton, {}, strip);
    QCoreApplication::processEvents();
    EXPECT_FALSE(context.rightPaneWidth().widthChosen());
    EXPECT_DOUBLE_EQ(split->consoleWidth().width, before);

    // Keys: Shift+Right narrows by 64 px where the slow zone is far.
    splitter->setFocus();
    QTest::keyClick(splitter, Qt::Key_Right, Qt::ShiftModifier);
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(split->consoleWidth().width, before - 64);
}

// The split's place is the user's: moving between the screens of the room leaves it where it is,
// both at the window class's own width (after the window came down from a wider class, where the
// layout of the class is published after the split was already resized) and at a width the user
// dragged it to. Only a drag or a change of class moves it.
TEST_F(Workspace, TheSplitStaysWhereItIsBetweenScreens)
{
    const auto splitSizes = [&] {
        // The console's left edge and width and the splitter's left edge.
        SplitPanes* split = view()->split();
        return split ? std::array{split->console()->x(), split->console()->width(), split->splitter()->x()} : std::array{0, 0, 0};
    };
    const auto visitEachScreen = [&](const char* when) {
        const auto before = splitSizes();
        ASSERT_GT(before[1], 0) << when;
        for (const char* screen : {"Room", "Plans", "Music", "Room", "Music"}) {
            click(screen, view()->rail());
            EXPECT_EQ(splitSizes(), before) << when << ", on " << screen;
        }
    };
    resize(1600, 1000);
    resize(1280, 800);
    const double expanded = view()->split()->consoleWidth().width;
    EXPECT_DOUBLE_EQ(expanded, 460) << "the expanded class's own width, not the studio's";
    visitEachScreen("from the studio class down to expanded");

    // A width the user chose stays through the screens too.
    ui::DragSplitter* splitter = view()->split()->splitter();
    const QPoint strip(ui::DragSplitter::kStripStart + 8, splitter->height() / 2);
    QTest::mousePress(splitter, Qt::LeftButton, {}, strip);
    QTest::mouseMove(splitter, strip - QPoint(120, 0));
    QTest::mouseRelease(splitter, Qt::LeftButton, {}, strip - QPoint(120, 0));
    QCoreApplication::processEvents();
    ASSERT_GT(view()->split()->consoleWidth().width, expanded);
    visitEachScreen("after a drag");

    // Up to the studio class and back: the chosen width holds in both.
    const auto chosen = splitSizes();
    resize(1600, 1000);
    visitEachScreen("in the studio class");
    resize(1280, 800);
    EXPECT_EQ(splitSizes(), chosen);
    visitEachScreen("back in the expanded class");
}

TEST_F(Workspace, TheConsoleFollowsOnlyTheEntryAndWhetherItPlays)
{
    // The room's own inputs, over a player whose state the test writes.
    SettableHolder<audio::PlayerState> player{audio::PlayerState{}};
    ViewedLibraries& viewed = context.viewedLibraries();
    const RoomViewInputs inputs{
        .pane = {.connection = context.connection(),
                 .room = context.room(),
                 .serverUrl = context.serverUrl(),
                 .lanOrigin = context.sessionValues().lanOrigin(),
                 .player = player,
                 .scheduler = context.scheduler()},
        .isMaster = context.sessionValues().isMaster(),
        .roomPlayback = context.roomPlayback(),
        .destination = context.roomDestination(),
        .librarySearch = context.librarySearchActive(),
        .rightPaneWidth = context.rightPaneWidth(),
        .viewedOwner = context.viewedLibraryOwner(),
        .peerAccentSeed = viewed.peerAccentSeed(),
        .avatarDrops = context.libraryAvatarDropRegistry(),
    };
    PlaybackConsoleShell console(inputs);
    console.resize(400, 600);
    console.show();
    auto song = std::make_shared<const protocol::QueueItem>(
        protocol::QueueItem::Fields{.id = "q1", .addedByUserId = "u1", .addedAt = 0, .kind = protocol::QueueItemKind::track});
    player.set(audio::PlayerState({.item = song, .playing = true, .duration = Millis(200'000)}));
    ASSERT_TRUE(console.hasItem());
    ASSERT_TRUE(console.playing());

    // A second of position ticks, a new length and speed: nothing the console shows.
    const int syncs = console.syncs();
    for (int ms = 0; ms <= 1000; ms += 16)
        player.set(audio::PlayerState({.item = song, .playing = true, .position = Millis(ms), .duration = Millis(200'000)}));
    player.set(audio::PlayerState({.item = song, .playing = true, .position = Millis(1000), .duration = Millis(190'000), .speed = 1.1}));
    EXPECT_EQ(console.syncs(), syncs);

    player.set(audio::PlayerState({.item = song, .playing = false, .position = Millis(1000)}));
    EXPECT_EQ(console.syncs(), syncs + 1);
    EXPECT_FALSE(console.playing());
}

TEST_F(Workspace, ThePlaybackSettingsBarAndABreakRowOpenTheirSheets)
{
    editRoom([](RoomData& room) {
        room.defaultFadeStartAtMs = 90'000;
        room.defaultFadeDurationMs = 5'000;
        room.defaultSpacerMs = 30'000;
        test::PeerRoomModel::ItemData pause;
        pause.id = "gap";
        pause.durationMs = 30'000;
        pause.spacerMode = "silent";
        room.queue.push_back(pause);
    });
    ASSERT_TRUE(waitFor([&] { return context.room().value()->queue().size() == 1; }));
    QCoreApplication::processEvents();
    const QString barName = QStringLiteral("Playback settings: Play through, then stop. Songs play 1:30. New breaks 0:30.");
    ASSERT_TRUE(waitFor([&] { return control<PlaybackSettingsBar>(barName) != nullptr; }));
    click(barName);
    ASSERT_TRUE(waitFor([&] { return root->findChild<PlaybackSettingsSheet*>() != nullptr; }));
    click(QStringLiteral("Stop"), root->findChild<PlaybackSettingsSheet*>()->afterEachChips());
    ASSERT_TRUE(waitFor([&] { return peer.rooms().room(roomId)->playbackMode == "play_one"; }));
    click(QStringLiteral("Done"));
    ASSERT_TRUE(waitFor([&] { return control<PlaybackSettingsBar>(QStringLiteral(
                                          "Playback settings: Stop after each song. Songs play 1:30. New breaks 0:30.")) != nullptr; }));

    // The break row's menu opens the break settings sheet; its "Save" reaches the room.
    QueueEntryRow* row = nullptr;
    for (QueueEntryRow* candidate : root->findChildren<QueueEntryRow*>())
        if (candidate->isBreak() && candidate->isVisible())
            row = candidate;
    ASSERT_NE(row, nullptr);
    row->openMenu();
    QCoreApplication::processEvents();
    auto* menu = root->findChild<ui::AppMenuList*>();
    ASSERT_NE(menu, nullptr);
    menu->entries()[0]->choose();
    ASSERT_TRUE(waitFor([&] { return root->findChild<BreakItemSheet*>() != nullptr; }));
    root->findChild<BreakItemSheet*>()->beepsStepper()->accessibleIncrease();
    click(QStringLiteral("Save"));
    ASSERT_TRUE(waitFor([&] { return peer.rooms().room(roomId)->item("gap")->countInBeeps == 1; }));
    EXPECT_TRUE(waitFor([&] { return root->findChild<BreakItemSheet*>() == nullptr; }));
}
