// Queueing from the library against the test peer's room model: play next at protocol 5 (insert
// after) and 4 (append, then reorder), two quick requests for one song, a caller that goes away
// while polling, and the undo of an add that leaves other members' entries alone.
#include "actions/library_actions.h"
#include "actions/queue_actions.h"

#include "session/connection_fixture.h"
#include "services/task_probe.h"
#include "state/server_url_notifier.h"

using namespace std::chrono_literals;

namespace fc {
namespace library_queueing_test { // a batched build compiles this file with others
namespace {

using protocol::Json;
using protocol::Ptr;
using protocol::Track;

// The id doubles as the title, and every song shares one user and one blob hash, so tests tell
// songs apart by id alone.
Ptr<Track> song(const std::string& id, std::optional<std::string> folderId = std::nullopt)
{
    return std::make_shared<const protocol::UploadTrack>(
        protocol::UploadTrack::Fields{.id = id, .userId = "u", .folderId = std::move(folderId), .blobSha = "0", .title = id});
}

// Each test calls enter itself, because the protocol version has to be chosen before the room is
// entered. Helpers that use ASSERT macros return void, as GoogleTest demands.
class LibraryQueueingTest : public test::ConnectionTest {
protected:
    // Inside a room at `version` with item-1 .. item-3 queued and item-1 playing.
    void enter(int version)
    {
        // Set before the room is entered, so the whole session runs at this version.
        peer.ws().setProtocolVersion(version);
        ASSERT_TRUE(enterRoomWithQueue());
        controller->selectQueueItem("item-1");
        // Play next places a song relative to the active item, so the client must already show
        // item-1 as active before a test acts.
        ASSERT_TRUE(waitFor([&] { return room.value()->activeItemId() == std::optional<std::string>("item-1"); }));
        // Built in order of dependence: the viewed libraries take the services, and the actions
        // take both.
        services = std::make_unique<SessionValues>(time, *controller, room, restUrl, &owner, nullptr);
        viewed = std::make_unique<ViewedLibraries>(time, *controller, room, library, playlists, *services, owner);
        // The callback collects the texts meant for the user in `notices`, where a test can
        // compare them.
        actions = std::make_unique<LibraryActions>(LibraryActionInputs{.clock = time,
                                                                       .connection = *controller,
                                                                       .room = room,
                                                                       .library = library,
                                                                       .services = *services,
                                                                       .viewedOwner = owner,
                                                                       .viewedLibrary = viewed->library(),
                                                                       .commands = controller.get(),
                                                                       .scheduler = &time},
                                                   [this](const QString& text) { notices.append(text); });
    }
    void TearDown() override
    {
        // Taken down in reverse order of construction, since each object was built from the ones
        // released after it. The base fixture goes last because these objects were built over its
        // controller, room and clock.
        actions.reset();
        viewed.reset();
        services.reset();
        ConnectionTest::TearDown();
    }
    // Reads the client's own copy of the queue, not the peer's. An item without a track is listed
    // as "break", so songs and breaks can be checked in one list.
    std::vector<std::string> queueSongs() const
    {
        std::vector<std::string> out;
        for (const auto& item : room.value()->queue())
            out.push_back(item->track() ? item->track()->id() : "break");
        return out;
    }
    void checkPlayNext(int version);
    // Lets the placement's polls run until `done`, one 100 ms pause at a time.
    void drive(const std::function<bool()>& done)
    {
        // Each round gives real events up to 50 ms to arrive, then moves the virtual clock by one
        // pause. After 50 rounds, 5 s of virtual time, it gives up without failing, so the caller
        // has to check the result itself.
        for (int i = 0; i < 50 && !done(); ++i) {
            waitFor(done, 50);
            time.advance(100ms);
        }
    }

    // This and `owner` are declared ahead of the pointers below, so they are destroyed after the
    // objects built over them.
    ServerUrlNotifier restUrl{store};
    ViewedLibraryOwnerNotifier owner{room};
    std::unique_ptr<SessionValues> services;
    std::unique_ptr<ViewedLibraries> viewed;
    std::unique_ptr<LibraryActions> actions;
    QStringList notices;
};

// Play next at protocol `version`: the new item sits right after the active one locally before the
// next room state, whether the server inserted it there or appended it.
void LibraryQueueingTest::checkPlayNext(int version)
{
    {
        enter(version);
        // Counted after the setup, so that only reorders caused by play next make a difference.
        const auto reordersBefore = framesOf("queue_reorder").size();
        const auto outcome = test::startTask(actions->playTrackNext(song("song-x")));
        // Three items were queued, so a fourth means that the server's add has come back.
        ASSERT_TRUE(waitFor([&] { return room.value()->queue().size() == 4; }));
        const auto revision = room.value()->revision();
        // The song is in the queue, but the task looks for it only when the clock moves. One pause
        // is enough for it to finish.
        time.advance(100ms);
        ASSERT_TRUE(outcome->done);
        EXPECT_TRUE(*outcome->value);
        // Placed locally before the server's next room state.
        EXPECT_EQ(room.value()->revision(), revision);
        // The active song-a is at index 0, so the new song belongs at index 1.
        EXPECT_EQ(queueSongs(), (std::vector<std::string>{"song-a", "song-x", "song-b", "song-c"}));
        const auto adds = framesOf("queue_add");
        if (version >= 5) {
            // The empty default turns a missing key into a failed comparison instead of a wrong
            // type or an exception.
            EXPECT_EQ(adds.back().value("afterItemId", ""), "item-1");
            EXPECT_EQ(framesOf("queue_reorder").size(), reordersBefore);
        } else {
            // An older server is not sent the field at all, so the position has to travel in a
            // separate reorder.
            EXPECT_FALSE(adds.back().contains("afterItemId"));
            ASSERT_TRUE(waitFor([&] { return framesOf("queue_reorder").size() == reordersBefore + 1; }));
            const auto reorders = framesOf("queue_reorder");
            // The peer numbers items in order of arrival: after item-1 to item-3 the added song is
            // item-4. The active item is at index 0, which makes the target 0 + 1 = 1.
            EXPECT_EQ(reorders.back()["itemId"], "item-4");
            EXPECT_EQ(reorders.back()["toIndex"], 1);
        }
        // Checks the peer's own queue as well, since the checks above on the queue's order see
        // only the client's copy.
        ASSERT_TRUE(waitFor([&] { return peer.rooms().room(room.value()->id())->queue[1].trackId == "song-x"; }));
    }
}

TEST_F(LibraryQueueingTest, PlayNextInsertsAfterTheActiveItemAtProtocol5)
{
    checkPlayNext(5);
}

TEST_F(LibraryQueueingTest, PlayNextAppendsThenReordersBelowProtocol5)
{
    checkPlayNext(4);
}

TEST_F(LibraryQueueingTest, TwoQuickRequestsForOneSongPlaceTwoItemsEachOnce)
{
    // Protocol 4 is used because each placement then sends its own queue_reorder, which can be
    // counted per item.
    enter(4);
    // Both requests start before either item has arrived, so two polls look for the same song id
    // at once. Each has to settle on a different item.
    const auto first = test::startTask(actions->playTrackNext(song("song-x")));
    const auto second = test::startTask(actions->playTrackNext(song("song-x")));
    ASSERT_TRUE(waitFor([&] { return room.value()->queue().size() == 5; }));
    drive([&] { return first->done && second->done; });
    ASSERT_TRUE(first->done && second->done);
    EXPECT_TRUE(*first->value);
    EXPECT_TRUE(*second->value);
    ASSERT_TRUE(waitFor([&] { return framesOf("queue_reorder").size() >= 2; }));
    // Inserting an id a second time returns false, so two moves of item-4 would fail here even
    // though the number of frames looks right.
    std::set<std::string> moved;
    for (const auto& reorder : framesOf("queue_reorder"))
        EXPECT_TRUE(moved.insert(reorder["itemId"].get<std::string>()).second) << "moved twice";
    EXPECT_EQ(moved, (std::set<std::string>{"item-4", "item-5"}));
    // The two items hold the same song, so this list shows only that both landed behind song-a.
    // Which came first is left open.
    EXPECT_EQ(queueSongs(), (std::vector<std::string>{"song-a", "song-x", "song-x", "song-b", "song-c"}));
}

TEST_F(LibraryQueueingTest, AClosedCallerStopsPollingAndMovesNothing)
{
    enter(5);
    // The server never adds the song.
    peer.ws().setHandler("queue_add", [](test::PeerWsConnection&, const Json&) {});
    const auto outcome = test::startTask(actions->playTrackNext(song("song-x")));
    // One look finds nothing, so the task has to be waiting still when its caller goes away.
    time.advance(100ms);
    EXPECT_FALSE(outcome->done);
    actions->dispose();
    // After one more pause the poll must have ended, reporting false because no item was placed.
    time.advance(100ms);
    ASSERT_TRUE(outcome->done);
    EXPECT_FALSE(*outcome->value);
    EXPECT_TRUE(framesOf("queue_reorder").empty());
}

TEST_F(LibraryQueueingTest, UndoTakesBackOnlyWhatThisUsersAddCreated)
{
    enter(5);
    // The result is kept because the undo is told through it which add to take back. Three items
    // and two songs make five.
    const QueueAddResult added = actions->addTracksToQueue({song("song-a"), song("song-x")});
    ASSERT_TRUE(waitFor([&] { return room.value()->queue().size() == 5; }));
    // This user adds one of the songs again, and another member queues the other afterwards.
    actions->addTracksToQueue({song("song-a")});
    // Only once the sixth item is here does the back of the queue belong to the second add.
    ASSERT_TRUE(waitFor([&] { return room.value()->queue().size() == 6; }));
    const std::string laterAdd = room.value()->queue().back()->id();
    // Edits the peer's room directly, so the item arrives as another member's and not through this
    // client's actions.
    peer.rooms().edit(room.value()->id(), [](auto& r) { r.queue.push_back({"item-bob", "song-x", 180'000, "bob"}); });
    ASSERT_TRUE(waitFor([&] { return room.value()->queue().size() == 7; }));
    actions->undoQueueAdd(added);
    // Seven items less the two the first add created leaves five.
    ASSERT_TRUE(waitFor([&] { return room.value()->queue().size() == 5; }));
    // Waits a little longer for a removal that must not come. An undo that matched by song alone
    // would also take the later song-a and bob's song-x.
    EXPECT_FALSE(waitFor([&] { return room.value()->queue().size() < 5; }, 100)) << "one item per song the add created";
    std::vector<std::string> ids;
    for (const auto& item : room.value()->queue())
        ids.push_back(item->id());
    EXPECT_EQ(ids, (std::vector<std::string>{"item-1", "item-2", "item-3", laterAdd, "item-bob"}));
}

TEST_F(LibraryQueueingTest, WithoutARoomNothingIsSentAndTheUserIsAsked)
{
    enter(5);
    // The actions were built inside a room and stay in use after it is left, so they have to
    // notice the change themselves.
    controller->leaveRoom();
    ASSERT_TRUE(waitFor([&] { return room.value() == nullptr; }));
    const auto outcome = test::finish(actions->playTrackNext(song("song-x")));
    EXPECT_FALSE(*outcome->value);
    EXPECT_FALSE(actions->addRandomToQueue("f1", "Waltz", std::nullopt));
    // One notice for each of the two calls above. It is compared before the last call, whose
    // notices are not checked here.
    EXPECT_EQ(notices, QStringList(2, QStringLiteral("Start or join a room to queue songs.")));
    EXPECT_FALSE(actions->addTracksToQueue({song("song-x")}).sent) << "an add the session refuses is not told as done";
}

TEST_F(LibraryQueueingTest, ARemovalTheServerIgnoresIsReportedAfterFiveSecondsOnlyWhenTheItemStays)
{
    enter(5);
    QueueActions queue({.room = room, .connection = *controller, .commands = *controller, .services = *services, .scheduler = time});
    int stillThere = 0;
    queue.commitRemoval("item-2", [&] { ++stillThere; });
    ASSERT_TRUE(waitFor([&] { return room.value()->queue().size() == 2; }));
    // The removal has already succeeded, yet its check stays pending until the five seconds are
    // over.
    EXPECT_EQ(queue.pendingRemovalChecks(), 1);
    time.advance(5s);
    EXPECT_EQ(stillThere, 0);
    // A check that has fired is let go.
    EXPECT_TRUE(waitFor([&] { return queue.pendingRemovalChecks() == 0; }));

    // From here on the peer swallows removals, so item-3 stays in the server's room.
    peer.ws().setHandler("queue_remove", [](test::PeerWsConnection&, const Json&) {});
    queue.commitRemoval("item-3", [&] { ++stillThere; });
    // Two frames in all: the one for item-2 above and this one.
    ASSERT_TRUE(waitFor([&] { return !framesOf("queue_remove").empty() && framesOf("queue_remove").size() == 2; }));
    // Stops 1 ms short of five seconds, so that the next step shows the exact moment of the
    // report.
    time.advance(4999ms);
    EXPECT_EQ(stillThere, 0);
    time.advance(1ms);
    EXPECT_EQ(stillThere, 1);
}

TEST_F(LibraryQueueingTest, BreakNextPlacesTheArrivedBreakAfterTheActiveItem)
{
    enter(4);
    QueueActions queue({.room = room, .connection = *controller, .commands = *controller, .services = *services, .scheduler = time});
    const auto outcome = test::startTask(queue.addBreakNext(20'000, protocol::SpacerMode::silent));
    ASSERT_TRUE(waitFor([&] { return room.value()->queue().size() == 4; }));
    // The break is already in the queue; one pause lets the task find it and move it behind
    // item-1.
    time.advance(100ms);
    ASSERT_TRUE(outcome->done);
    EXPECT_TRUE(*outcome->value);
    EXPECT_EQ(queueSongs(), (std::vector<std::string>{"song-a", "break", "song-b", "song-c"}));
}

} // namespace
} // namespace library_queueing_test
} // namespace fc
