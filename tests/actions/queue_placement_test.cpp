// Where a break added to play next ends up when the room moves on while it is on its way, for both
// break actions (the queue's and the dance chips'), against the test peer in virtual time: the peer
// holds the add back, the song ends, then the peer applies the add. The break is placed against the
// song it was added after, an entry that has become active is never moved, and nothing is sent when
// the break already stands where it belongs.
#include "actions/dance_queue_actions.h"
#include "actions/queue_actions.h"

#include "services/task_probe.h"
#include "session/connection_fixture.h"
#include "state/server_url_notifier.h"
#include "state/viewed_library_owner.h"

using namespace std::chrono_literals;

namespace fc {
namespace {

using protocol::Json;

enum class Flow { queue, dance };

struct RaceCase {
    const char* name;
    int protocolVersion;
    // The song playing when the break is asked for (its place in the queue).
    int activeAtAdd;
    // What plays once that song has ended, before the break arrives (-1: the new break itself).
    int activeAtArrival;
    std::vector<std::string> expectedQueue;
    // The "queue_reorder" the client sends (none: nothing).
    std::optional<int> expectedMove;
};

class BreakPlacementTest : public test::ConnectionTest {
protected:
    void enter(int version, int activeIndex)
    {
        peer.ws().setProtocolVersion(version);
        ASSERT_TRUE(enterRoomWithQueue());
        const std::string active = room.value()->queue()[activeIndex]->id();
        controller->selectQueueItem(active);
        ASSERT_TRUE(waitFor([&] { return room.value()->activeItemId() == std::optional<std::string>(active); }));
        services = std::make_unique<SessionValues>(time, *controller, room, restUrl, &owner, nullptr);
        queue = std::make_unique<QueueActions>(
            QueueActionInputs{.room = room, .connection = *controller, .commands = *controller, .services = *services, .scheduler = time});
    }
    void TearDown() override
    {
        queue.reset();
        services.reset();
        ConnectionTest::TearDown();
    }

    QCoro::Task<bool> addBreak(Flow flow)
    {
        if (flow == Flow::queue)
            return queue->addBreakNext();
        return DanceQueueActions({.room = room,
                                  .connection = *controller,
                                  .commands = *controller,
                                  .scheduler = time,
                                  .socials = socials,
                                  .socialsApi = services->socialsApi(),
                                  .player = {}})
            .addBreakNext();
    }

    // The peer's queue by song, the new break named "break".
    std::vector<std::string> peerQueue()
    {
        std::vector<std::string> ids;
        for (const auto& item : peer.rooms().room(room.value()->id())->queue)
            ids.push_back(item.trackId.value_or("break"));
        return ids;
    }
    std::vector<std::string> heldQueue() const
    {
        std::vector<std::string> ids;
        for (const auto& item : room.value()->queue())
            ids.push_back(item->track() ? item->track()->id() : "break");
        return ids;
    }

    ServerUrlNotifier restUrl{store};
    ViewedLibraryOwnerNotifier owner{room};
    std::unique_ptr<SessionValues> services;
    std::unique_ptr<QueueActions> queue;
};

TEST_F(BreakPlacementTest, ABreakIsPlacedAgainstTheSongItFollowsWhenTheSongEndsBeforeItArrives)
{
    const std::vector<RaceCase> cases = {
        // The server put the break after the last song, which ended: the break plays now and stays.
        {"last song ended into the break", 5, 2, -1, {"song-a", "song-b", "song-c", "break"}, std::nullopt},
        // An older server appended it; meanwhile the next song started: it goes after the song it
        // was asked for, not after the one playing now.
        {"appended while the next song started", 4, 0, 1, {"song-a", "break", "song-b", "song-c"}, 1},
        // Inserted where it belongs while someone started another song: nothing to move.
        {"already right after its song", 5, 0, 2, {"song-a", "break", "song-b", "song-c"}, std::nullopt},
        // Appended by an older server after the last song, which ended into it: it stays.
        {"appended and already playing", 4, 2, -1, {"song-a", "song-b", "song-c", "break"}, std::nullopt},
    };
    for (const Flow flow : {Flow::queue, Flow::dance}) {
        for (const RaceCase& c : cases) {
            SCOPED_TRACE(std::string(flow == Flow::queue ? "queue: " : "dance chips: ") + c.name);
            // A new room of a new session for each case; the peer's item numbers go on, so a break
            // that an earlier case's wait claimed is never this one.
            controller.reset();
            queue.reset();
            services.reset();
            enter(c.protocolVersion, c.activeAtAdd);
            const std::string roomId = room.value()->id();
            peer.rooms().holdCommands("queue_add_spacer", true);

            const auto outcome = test::startTask(addBreak(flow));
            ASSERT_TRUE(waitFor([&] { return framesOf("queue_add_spacer").size() == 1; }));
            // The add lands, and in the same second the song ends.
            peer.rooms().releaseHeld("queue_add_spacer");
            peer.rooms().holdCommands("queue_add_spacer", false);
            std::string breakId;
            for (const auto& item : peer.rooms().room(roomId)->queue) {
                if (!item.trackId)
                    breakId = item.id;
            }
            ASSERT_FALSE(breakId.empty());
            const std::string nowActive = c.activeAtArrival < 0 ? breakId : peer.rooms().room(roomId)->queue[c.activeAtArrival].id;
            peer.rooms().edit(roomId, [&](auto& r) { r.activeItemId = nowActive; });
            ASSERT_TRUE(waitFor([&] { return room.value()->activeItemId() == std::optional(nowActive); }));

            for (int i = 0; i < 60 && !outcome->done; ++i)
                time.advance(100ms);
            ASSERT_TRUE(outcome->done);
            EXPECT_TRUE(*outcome->value);
            // Whatever the client sent is at the peer once a later command is.
            const auto selects = framesOf("queue_select").size();
            controller->selectQueueItem(nowActive);
            ASSERT_TRUE(waitFor([&] { return framesOf("queue_select").size() > selects; }));
            const auto moves = framesOf("queue_reorder");
            if (c.expectedMove) {
                ASSERT_EQ(moves.size(), 1u);
                EXPECT_EQ(moves.back()["itemId"], breakId);
                EXPECT_EQ(moves.back()["toIndex"], *c.expectedMove);
            } else {
                EXPECT_TRUE(moves.empty()) << moves.back().dump();
            }
            EXPECT_EQ(heldQueue(), c.expectedQueue);
            EXPECT_TRUE(waitFor([&] { return peerQueue() == c.expectedQueue; })) << testing::PrintToString(peerQueue());
            EXPECT_EQ(room.value()->activeItemId(), std::optional(nowActive)) << "the room plays on";
        }
    }
}

} // namespace
} // namespace fc
