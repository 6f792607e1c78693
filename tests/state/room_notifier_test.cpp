// The room holder: the user's choices and a rejoin's re-assertions laid over the server's rooms
// for their windows, local reorders, and copies through the JSON form.
#include "protocol/json_fields.h"
#include "state/room_notifier.h"
#include "virtual_time.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace fc {
namespace room_notifier_test { // a batched build compiles this file with others
namespace {

using namespace protocol;
using test::VirtualTime;

// Checks how RoomNotifier lays local expectations over the rooms the server sends. A pick, a mode
// change or a rejoin shows at once and then masks disagreeing rooms until its window ends or, for
// a pick, the server agrees. Patches, by contrast, change only the room held now, and the next
// applied room replaces them. Rooms are shared immutable records, so every change publishes a new
// one. Time comes from a VirtualTime that the tests advance by hand, which makes the window limits
// exact.
Ptr<QueueItem> item(const std::string& id)
{
    return std::make_shared<const QueueItem>(QueueItem::Fields{
        .id = id,
        .addedByUserId = "u1",
        .addedAt = 1,
        .kind = QueueItemKind::spacer,
        .spacer = std::make_shared<const QueueItemSpacer>(QueueItemSpacer::Fields{.durationMs = 30000}),
    });
}

// A room as the server sends it: items a, b, c; the given active item, mode and playing flag.
Ptr<Room> serverRoom(std::optional<std::string> active, PlaybackMode mode = PlaybackMode::play_all, bool playing = false)
{
    return std::make_shared<const Room>(Room::Fields{
        .id = "r1",
        .name = "Floor",
        .hostUserId = "u1",
        .masterDeviceId = "d1",
        .masterConnId = "c1",
        .createdAt = 1,
        .queue = {item("a"), item("b"), item("c")},
        .activeItemId = std::move(active),
        .playbackMode = mode,
        .playing = playing,
        .queueDefaults = std::make_shared<const QueueDefaults>(QueueDefaults::Fields{.defaultSpacerMs = 30000}),
    });
}

std::vector<std::string> queueIds(const Room& room)
{
    std::vector<std::string> ids;
    for (const auto& entry : room.queue())
        ids.push_back(entry->id());
    return ids;
}

class RoomNotifierTest : public ::testing::Test {
protected:
    // Declared before room, which is built from it: members are initialised in declaration order
    // and destroyed in reverse.
    VirtualTime time;
    RoomNotifier room{time};
};

TEST_F(RoomNotifierTest, ThePickedItemHoldsAgainstStaleRoomsForItsWindowOnly)
{
    struct Case {
        Millis delay;
        const char* serverItem;
        const char* shown;
    };
    const Case cases[] = {
        {Millis(500), "a", "b"},  // the server has not caught up yet
        {Millis(2000), "a", "a"}, // the window is over: the server rules
        {Millis(200), "b", "b"},  // the server agrees
    };
    // All cases share one notifier and one clock. The clear at the end of each round keeps an
    // expectation that is still open from reaching the next case.
    for (const Case& c : cases) {
        room.apply(serverRoom("a"));
        room.expectActiveItemId("b");
        EXPECT_EQ(room.value()->activeItemId(), "b") << "the choice shows at once";
        time.advance(c.delay);
        room.apply(serverRoom(c.serverItem));
        EXPECT_EQ(room.value()->activeItemId(), c.shown) << c.delay.count() << " ms, server says " << c.serverItem;
        room.clear();
    }
}

TEST_F(RoomNotifierTest, AnAgreeingRoomEndsTheExpectation)
{
    room.apply(serverRoom("a"));
    room.expectActiveItemId("b");
    room.apply(serverRoom("b"));
    // Only 100 ms in, well inside the window the first test shows. That c appears here is
    // therefore due to the agreeing room before it, not to time running out.
    time.advance(Millis(100));
    room.apply(serverRoom("c"));
    EXPECT_EQ(room.value()->activeItemId(), "c");
}

TEST_F(RoomNotifierTest, TheModeChangeHoldsForItsWindowToo)
{
    room.apply(serverRoom("a", PlaybackMode::play_all));
    room.expectPlaybackMode(PlaybackMode::repeat_one);
    EXPECT_EQ(room.value()->playbackMode(), PlaybackMode::repeat_one);
    time.advance(Millis(1000));
    room.apply(serverRoom("a", PlaybackMode::play_all));
    EXPECT_EQ(room.value()->playbackMode(), PlaybackMode::repeat_one);
    // 2000 ms since the choice, though only 1000 since the last room. Masking a stale room does
    // not restart the window.
    time.advance(Millis(1000));
    room.apply(serverRoom("a", PlaybackMode::play_all));
    EXPECT_EQ(room.value()->playbackMode(), PlaybackMode::play_all);
}

TEST_F(RoomNotifierTest, ARejoinReassertionHoldsForFiveSeconds)
{
    // The room itself says a and not playing; the item and the playing flag given beside it are
    // shown over that from the start.
    room.applyRejoin(serverRoom("a", PlaybackMode::play_all, false), "c", true);
    EXPECT_EQ(room.value()->activeItemId(), "c");
    EXPECT_TRUE(room.value()->playing());
    time.advance(Millis(4900));
    room.apply(serverRoom("a", PlaybackMode::play_all, false));
    EXPECT_EQ(room.value()->activeItemId(), "c");
    EXPECT_TRUE(room.value()->playing());
    // Now 5100 ms after the rejoin, so the two checks stand on either side of the five seconds.
    // The room applied at 4900 ms did not extend them.
    time.advance(Millis(200));
    room.apply(serverRoom("a", PlaybackMode::play_all, false));
    EXPECT_EQ(room.value()->activeItemId(), "a");
    EXPECT_FALSE(room.value()->playing());
}

TEST_F(RoomNotifierTest, TheRejoinItemOverridesTheUsersPick)
{
    room.applyRejoin(serverRoom("a"), "c", std::nullopt);
    room.expectActiveItemId("b");
    // No time has passed, so both expectations are still open and the room agrees with neither.
    // The rejoin's c wins even though the pick of b came later.
    room.apply(serverRoom("a"));
    EXPECT_EQ(room.value()->activeItemId(), "c");
}

TEST_F(RoomNotifierTest, ARoomWithNothingToOverrideIsPublishedAsReceived)
{
    const Ptr<Room> received = serverRoom("a");
    QSignalSpy spy(&room, &StateHolder::changed);
    room.apply(received);
    // Compares pointers: with nothing to override, the received record itself is published and no
    // copy is made.
    EXPECT_EQ(room.value(), received);
    room.apply(serverRoom("a"));
    EXPECT_EQ(spy.count(), 2) << "every room from the server is a new state";
}

TEST_F(RoomNotifierTest, ClearDropsTheRoomAndEveryExpectation)
{
    room.apply(serverRoom("a"));
    room.expectActiveItemId("b");
    room.expectPlaybackMode(PlaybackMode::random);
    room.clear();
    EXPECT_EQ(room.value(), nullptr);
    // The clock has not moved, so both windows would still be open if clear had left them in
    // place.
    room.apply(serverRoom("a"));
    EXPECT_EQ(room.value()->activeItemId(), "a");
    EXPECT_EQ(room.value()->playbackMode(), PlaybackMode::play_all);
}

TEST_F(RoomNotifierTest, QueueReorderMovesWithinBoundsAndIgnoresNoOps)
{
    struct Case {
        const char* id;
        int index;
        std::vector<std::string> expected; // empty: nothing published
    };
    // The index is the item's place in the finished queue, clamped to its ends: a to 1 gives b, a,
    // c, while 99 means last and -4 means first. Moving b to 1, where it already is, and naming an
    // unknown id publish nothing.
    const Case cases[] = {
        {"a", 1, {"b", "a", "c"}},
        {"a", 99, {"b", "c", "a"}},
        {"c", -4, {"c", "a", "b"}},
        {"b", 1, {}},
        {"zz", 0, {}},
    };
    for (const Case& c : cases) {
        // Puts the queue back to a, b, c, so each case starts from the same order. The spy comes
        // after it and does not count this room.
        room.apply(serverRoom("a"));
        QSignalSpy spy(&room, &StateHolder::changed);
        room.patchQueueReorder(c.id, c.index);
        if (c.expected.empty()) {
            EXPECT_EQ(spy.count(), 0) << c.id << " to " << c.index;
        } else {
            EXPECT_EQ(queueIds(*room.value()), c.expected) << c.id << " to " << c.index;
        }
    }
    // Without a room there is nothing to reorder, and the call must not create one.
    RoomNotifier empty(time);
    empty.patchQueueReorder("a", 0);
    EXPECT_EQ(empty.value(), nullptr);
}

TEST_F(RoomNotifierTest, HeldPlayingIsPatchedOnlyWhenItDiffers)
{
    // The same holds for this patch: it needs a held room and is not remembered for the next one.
    room.patchHeldPlaying(true);
    EXPECT_EQ(room.value(), nullptr);
    room.apply(serverRoom("a", PlaybackMode::play_all, false));
    QSignalSpy spy(&room, &StateHolder::changed);
    room.patchHeldPlaying(false);
    EXPECT_EQ(spy.count(), 0);
    room.patchHeldPlaying(true);
    EXPECT_TRUE(room.value()->playing());
    room.apply(serverRoom("a", PlaybackMode::play_all, false));
    EXPECT_FALSE(room.value()->playing()) << "a patch sets no expectation";
}

TEST(CloneRoom, CopiesThroughTheJsonFormWithTheChanges)
{
    const Ptr<Room> original = serverRoom("b");
    // The flag tells clearing the item apart from leaving it alone: set without an item, it
    // clears; the copy below omits both and keeps b.
    const Ptr<Room> noItem = RoomNotifier::cloneRoom(*original, {.setActiveItemId = true});
    EXPECT_EQ(noItem->activeItemId(), std::nullopt);
    // An absent item leaves no key in the JSON, not even a null one.
    EXPECT_FALSE(noItem->toJson().contains("activeItemId"));

    const Ptr<Room> kept = RoomNotifier::cloneRoom(*original, {.playbackMode = PlaybackMode::repeat_all, .playing = true});
    EXPECT_EQ(kept->activeItemId(), "b") << "without setActiveItemId the item stays";
    EXPECT_EQ(kept->playbackMode(), PlaybackMode::repeat_all);
    EXPECT_TRUE(kept->playing());
    ASSERT_EQ(kept->queue().size(), 3u);
    // Different pointers here and equal JSON on the next line: the copy is deep, down to the queue
    // items.
    EXPECT_NE(kept->queue()[0], original->queue()[0]) << "the copy shares no record with the original";
    EXPECT_EQ(kept->queue()[0]->toJson(), original->queue()[0]->toJson());
}

} // namespace
} // namespace room_notifier_test
} // namespace fc
