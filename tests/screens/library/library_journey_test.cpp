// The library's journey through the real root view: Ada signs in with the development sign-in, the
// lobby's "Library" slides her library in and "Back" returns; in her room at 1280×800, where Bea
// shares, "Music" shows the library beside the console, Bea's avatar under the room's rail shows
// Bea's library and "You" the own again.
#include "library_fixture.h"

#include "screens/home/home_screen.h"
#include "screens/home/room_navigation.h"
#include "screens/queue/queue_panel.h"
#include "screens/queue/queue_timeline_model.h"
#include "ui/art/library_avatar.h"
#include "ui/navigation/route_stack.h"
#include "keyboard_walk.h"

#include <QLineEdit>

namespace fc::test {
namespace {

class LibraryJourneyTest : public LibraryScreenTest {
protected:
    screens::HomeBody body() const
    {
        auto* home = qobject_cast<screens::HomeScreen*>(root.page());
        return home ? home->body() : screens::HomeBody::status;
    }

    bool showsFolder(const QString& name) const { return showsItem(name); }

    ui::LibraryAvatar* roomRailAvatar(const QString& label) const
    {
        auto* rail = named<screens::MemberLibraryRail>(QStringLiteral("memberLibraryRail"));
        if (!rail)
            return nullptr;
        for (ui::LibraryAvatar* avatar : rail->avatars())
            if (avatar->fields().label == label)
                return avatar;
        return nullptr;
    }
};

TEST_F(LibraryJourneyTest, LobbyLibraryBackThenTheRoomsMusicWithBeasLibraryAndTheOwnAgain)
{
    // The development sign-in through the form.
    ASSERT_TRUE(drive([&] { return body() == screens::HomeBody::signIn; }));
    click(named(QStringLiteral("devModeToggle")));
    auto* name = named<QLineEdit>(QStringLiteral("displayNameField"));
    ASSERT_NE(name, nullptr);
    name->setText(QStringLiteral("Ada"));
    QTest::keyClick(name, Qt::Key_Return);
    ASSERT_TRUE(drive([&] { return body() == screens::HomeBody::lobby; }));
    signIn(); // the session is there already: her library arrives

    // The lobby's "Library": her library as a page; "Back" returns.
    QAbstractButton* library = named(QStringLiteral("libraryButton"));
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->accessibleName(), "Library");
    click(library);
    ASSERT_TRUE(drive([&] { return root.routes().topName() == ui::routes::kLibrary && showsFolder(QStringLiteral("Waltz")); }));
    EXPECT_NE(named(QStringLiteral("noRoomRooms")), nullptr);
    click(named(QStringLiteral("pageBack")));
    ASSERT_TRUE(drive([&] { return root.routes().topName() == ui::RouteStack::kRootName && page() == nullptr; }));

    // Her room, where Bea shares; "Music" shows the library beside the console.
    auto* roomName = named<QLineEdit>(QStringLiteral("roomName"));
    ASSERT_NE(roomName, nullptr);
    roomName->setText(QStringLiteral("Friday"));
    QTest::keyClick(roomName, Qt::Key_Return);
    ASSERT_TRUE(drive([&] { return body() == screens::HomeBody::room && context.room().value(); }));
    roomId = context.room().value()->id();
    libraries.shareWithRoom("bea", roomId, false);
    peer.rooms().edit(roomId, [](PeerRoomModel::RoomData& room) {
        room.members.push_back({.userId = "bea", .displayName = "Bea", .connId = "conn-bea", .deviceId = "device-bea", .libraryShareLevel = "read"});
    });
    click(named(QStringLiteral("roomNav-Music")));
    ASSERT_TRUE(drive([&] { return embedded() != nullptr && showsFolder(QStringLiteral("Waltz")); }));

    // Bea's avatar under the rail: her library; "You": the own.
    ASSERT_TRUE(drive([&] { return roomRailAvatar(QStringLiteral("Bea")) != nullptr; }));
    click(roomRailAvatar(QStringLiteral("Bea")));
    ASSERT_TRUE(drive([&] { return showsFolder(QStringLiteral("Bea's rumba")); }));
    EXPECT_FALSE(showsFolder(QStringLiteral("Waltz")));
    render(QStringLiteral("journey-member"));
    click(roomRailAvatar(QStringLiteral("You")));
    ASSERT_TRUE(drive([&] { return showsFolder(QStringLiteral("Waltz")); }));
    EXPECT_TRUE(embedded()->viewState()->isOwn);
}

TEST_F(LibraryJourneyTest, InHerRoomATapOnTheWaltzTileThenOnASongQueuesItAndTheQueueShowsIt)
{
    signIn();
    context.connection().createRoom("Friday");
    ASSERT_TRUE(drive([&] { return body() == screens::HomeBody::room && context.room().value(); }));
    root.resize(1280, 800);
    click(named(QStringLiteral("roomNav-Music")));
    ASSERT_TRUE(drive([&] { return embedded() != nullptr && showsItem(QStringLiteral("Waltz")); }));
    // Beside the console the library pane is under 720 wide: the folders show as rows.
    clickItem(QStringLiteral("Waltz"));
    ASSERT_TRUE(drive([&] { return showsItem(QStringLiteral("Moon River")); }));
    ASSERT_TRUE(embedded()->inRoom());
    EXPECT_TRUE(browse()->controlLabels(itemNamed(QStringLiteral("Moon River"))).contains(QStringLiteral("Add to queue")))
        << browse()->controlLabels(itemNamed(QStringLiteral("Moon River"))).join(", ").toStdString();
    clickItem(QStringLiteral("Moon River"));
    ASSERT_TRUE(drive([&] { return !peer.ws().framesOfType("queue_add").isEmpty(); }))
        << "frames: " << peer.ws().frames().size() << " zooming " << browse()->isVisible();
    // The queue beside the library shows the song.
    std::string itemId;
    ASSERT_TRUE(drive([&] {
        for (const auto& item : context.room().value()->queue())
            if (item->track() && item->track()->id() == peer.ws().framesOfType("queue_add")[0].json->value("trackId", std::string()))
                itemId = item->id();
        return !itemId.empty();
    }));
    auto* panel = named<screens::QueuePanel>(QStringLiteral("queuePanel"));
    if (!panel)
        for (auto* candidate : root.findChildren<screens::QueuePanel*>())
            if (candidate->isVisible())
                panel = candidate;
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(drive([&] { return panel->list()->indexOfKey(screens::queueRowKey(itemId)) >= 0; }));
    render(QStringLiteral("journey-queued"));
}

TEST_F(LibraryJourneyTest, InTheRoomsMusicTabReadsTheLibraryInOrderOnADesktopAndAPhone)
{
    signIn();
    enterRoomWithBea();
    ASSERT_TRUE(drive([&] { return body() == screens::HomeBody::room; }));
    root.resize(1280, 800);
    settle();
    click(named(QStringLiteral("roomNav-Music")));
    ASSERT_TRUE(drive([&] { return embedded() != nullptr && showsFolder(QStringLiteral("Waltz")) && roomRailAvatar(QStringLiteral("Bea")); }));
    // The room's bar and rail, the member rail, the source tiles, the toolbar's controls left to right,
    // the random song under them, then the folders (whose own keys walk them).
    EXPECT_EQ(test::tabWalk(root), (test::Names{"Friday", "Members (2)", "Voice command (beta)", "Stage view", "Fullscreen (F11)",
                                                "Profile (Ada)", "Music", "Plans", "Room", "You", "Bea", "Library", "My playlists",
                                                "Synced", "Search", "Library actions", "Add music", "Play a random song next",
                                                "More ways to add a random song", "Folders and songs"}));
    EXPECT_EQ(test::unnamedControls(root), test::Names{});

    root.resize(390, 844);
    settle();
    ASSERT_TRUE(drive([&] { return embedded() != nullptr && showsFolder(QStringLiteral("Waltz")); }));
    // A phone's bar, the member rail, the tiles, then one line: random song, search, actions, add.
    EXPECT_EQ(test::tabWalk(root), (test::Names{"Room actions", "Profile (Ada)", "You", "Bea", "Library", "My playlists", "Synced",
                                                "Random song", "Search", "Library actions", "Add music", "Folders and songs"}));
    EXPECT_EQ(test::unnamedControls(root), test::Names{});
}

} // namespace
} // namespace fc::test
