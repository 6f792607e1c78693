// A plan's start waits against the test peer, over the real connection, in virtual time: moving a
// round's items behind the anchor when the server appended them (the room moving on meanwhile, the
// plan's own item playing, the anchor removed), and playing a plan's first item (found behind older
// items, never arriving, the room left, the caller gone).
#include "actions/plan_launch.h"

#include "services/plans/plan_apis.h"
#include "session/connection_fixture.h"
#include "services/task_probe.h"

#include "peer/http/http_server.h"
#include "peer/models/plan_model.h"

using namespace std::chrono_literals;

namespace fc {
namespace {

using protocol::Json;
using protocol::QueueItem;

// The plan server and the room server share one room model, so a round started over HTTP puts its
// items into the room the client is connected to.
class PlanLaunchTest : public test::ConnectionTest {
protected:
    void SetUp() override
    {
        ConnectionTest::SetUp();
        // The server listens before its base URL is read for the rounds client on the next line.
        ASSERT_TRUE(http.listen());
        rounds = std::make_unique<RoundsApi>(http.baseUrl(), QStringLiteral("anna"), QStringLiteral("anna"), time);
        ASSERT_TRUE(signIn(devSession()));
        controller->createRoom("Class");
        ASSERT_TRUE(waitFor([&] { return room.value() != nullptr; }));
        // Kept apart from the client's room, because tests still need the id after the client has
        // left and its room is null.
        roomId = room.value()->id();
    }

    // The queue q0 … q9 with q4 active, on the server and then here. Lets any selection the client
    // holds against stale rooms run out first.
    void resetQueue()
    {
        time.advance(2s);
        peer.rooms().edit(roomId, [](test::PeerRoomModel::RoomData& r) {
            r.queue.clear();
            for (int i = 0; i < 10; ++i)
                r.queue.push_back({"q" + std::to_string(i), "song-" + std::to_string(i), 180'000});
            r.activeItemId = "q4";
            r.playing = true;
        });
        // Waiting for both sides to agree keeps a late update from an earlier case out of the next
        // one.
        ASSERT_TRUE(waitFor([&] { return ids() == serverIds() && room.value()->activeItemId() == std::optional<std::string>("q4"); }));
    }

    // A round of `dances` dances, each a song of its own.
    QString makeRound(int dances)
    {
        const auto made = test::finish(rounds->createRound(QStringLiteral("Waltz round")));
        EXPECT_TRUE(made->value);
        const QString id = QString::fromStdString((*made->value)->id());
        for (int i = 0; i < dances; ++i) {
            auto source = std::make_shared<const protocol::RoundSlotSourceTrack>(
                protocol::RoundSlotSourceTrack({.trackId = "dance-" + std::to_string(i)}));
            EXPECT_TRUE(test::finish(rounds->addSlot(id, QStringLiteral("Dance"), source))->value);
        }
        return id;
    }

    // What one start of a round gives back: its instance id, the placement the server reported, if
    // any, and a test that recognises the items of this start.
    struct Started {
        std::string instance;
        std::optional<std::string> placement;
        PlanItemTest belongs;
    };
    // Starts the round on the server, after `anchor` when given.
    Started startRound(const QString& roundId, std::optional<std::string> anchor)
    {
        const auto started = test::finish(rounds->playInRoom(roundId, QString::fromStdString(roomId),
                                                            anchor ? std::optional(QString::fromStdString(*anchor)) : std::nullopt));
        EXPECT_TRUE(started->value) << "the start was refused";
        // A function that returns a value cannot use ASSERT, so a refused start gives a test that
        // matches no item, and the missing value is never read.
        if (!started->value)
            return {"", std::nullopt, [](const QueueItem&) { return false; }};
        // Copied into the test below, which therefore stays valid after the response is gone.
        // Matching on the instance, not the round, tells two starts of one round apart.
        const std::string instance = started->value->roundInstanceId;
        return {instance, started->value->placement,
                [instance](const QueueItem& item) { return item.roundInstanceId() == instance; }};
    }

    PlanLaunchInputs inputs() { return {room, *controller, time}; }

    // Gives an empty list when there is no room, so it can be called while the client is outside
    // one.
    std::vector<std::string> ids() const
    {
        std::vector<std::string> out;
        if (room.value()) {
            for (const auto& item : room.value()->queue())
                out.push_back(item->id());
        }
        return out;
    }
    // Reads the peer's model directly, so a test can see what the server holds before or after the
    // client hears of it.
    std::vector<std::string> serverIds()
    {
        std::vector<std::string> out;
        for (const auto& item : peer.rooms().room(roomId)->queue)
            out.push_back(item.id);
        return out;
    }
    // Needs the client to be in a room, as the room pointer is dereferenced without a check.
    std::vector<std::string> planIds(const PlanItemTest& belongs) const { return belongingItemIds(*room.value(), belongs); }

    // A mark in the stream of sent frames: passed as `from`, it limits a search to frames sent
    // after this moment.
    qsizetype frameCount() { return server().frames().size(); }

    test::PeerHttpServer http;
    // Declared after the HTTP server it is built on, and given the peer's rooms so that started
    // items land there.
    test::PeerPlanModel plans{http, &peer.rooms()};
    std::unique_ptr<RoundsApi> rounds;
    std::string roomId;
    // Stands in for the view that asked for the start; the waits take it as their context.
    QObject view;
};

TEST_F(PlanLaunchTest, AppendedItemsMoveBehindTheAnchorOrTheSongTheRoomMovedOnTo)
{
    // The server now appends the items although it is told an anchor, which leaves the placing to
    // the client.
    plans.setIgnoreAfterItem(true);
    const QString roundId = makeRound(3);
    enum class Before { nothing, moveOnToQ6, playPlansFirst, removeAnchor };
    // The three items arrive at 10, 11 and 12 behind q0 to q9. Anchored at q4, index 4, they go to
    // 5, 6 and 7; with q6 active they go to 7, 8 and 9. When the plan's own first item plays, q4
    // still counts, or the plan would stay at the end. Without q4 nothing moves.
    const struct {
        const char* name;
        Before before;
        std::vector<int> toIndexes; // of the plan's items, in queue order; empty: no move at all
    } cases[] = {
        {"appended behind the anchor at 4", Before::nothing, {5, 6, 7}},
        {"the room moved on to 6 first", Before::moveOnToQ6, {7, 8, 9}},
        {"the plan's own first item plays", Before::playPlansFirst, {5, 6, 7}},
        {"the anchor was removed", Before::removeAnchor, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetQueue();
        // The anchor is taken before the server is asked.
        const std::optional<std::string> anchor = planAnchorItemId(*room.value());
        // The anchor is the item active at that moment, here q4 as set by resetQueue.
        ASSERT_EQ(anchor, "q4");
        if (c.before == Before::moveOnToQ6) {
            controller->selectQueueItem("q6");
            // Waits for the server, not the client's own view, so that the round is started in a
            // room that has already moved on.
            ASSERT_TRUE(waitFor([&] { return peer.rooms().room(roomId)->activeItemId == "q6"; }));
        }
        if (c.before == Before::removeAnchor) {
            controller->removeFromQueue("q4");
            ASSERT_TRUE(waitFor([&] { return ids().size() == 9; }));
        }
        const Started started = startRound(roundId, anchor);
        EXPECT_EQ(started.placement, std::nullopt) << "this server does not place the items";
        const PlanItemTest& belongs = started.belongs;
        // All three items have to be here before the placement starts, since this test expects it
        // to finish at its first look.
        ASSERT_TRUE(waitFor([&] { return planIds(belongs).size() == 3; }));
        const std::vector<std::string> plan = planIds(belongs);
        // Can only happen now, because the id of the plan's first item is not known until it has
        // arrived.
        if (c.before == Before::playPlansFirst) {
            controller->selectQueueItem(plan[0]);
            ASSERT_TRUE(waitFor([&] { return peer.rooms().room(roomId)->activeItemId == plan[0]; }));
        }
        // Taken after the setup, so that only the placement's own frames are counted.
        const qsizetype from = frameCount();
        const auto placed = test::startTask(placePlanAfter(inputs(), &view, belongs, *anchor));
        ASSERT_TRUE(placed->done) << "the items were there at the first look";

        std::vector<std::pair<std::string, int>> sent;
        for (const Json& frame : framesOf("queue_reorder", from))
            sent.emplace_back(frame["itemId"].get<std::string>(), frame["toIndex"].get<int>());
        if (c.toIndexes.empty()) {
            // With the anchor gone there is no place to move to. The short wait gives a stray
            // reorder time to show up.
            EXPECT_FALSE(waitFor([&] { return !framesOf("queue_reorder", from).empty(); }, 100));
            continue;
        }
        // The moves were made here at once, and sent back to back in the plan's order.
        for (std::size_t i = 0; i < plan.size(); ++i)
            EXPECT_EQ(ids()[std::size_t(c.toIndexes[i])], plan[i]) << "placed locally";
        // Saved before the server's answers are waited for, to compare both sides with it
        // afterwards.
        const std::vector<std::string> local = ids();
        ASSERT_TRUE(waitFor([&] { return framesOf("queue_reorder", from).size() == 3; }));
        std::vector<std::pair<std::string, int>> expected;
        // The order of the moves matters. Taking the item at 10 to 5 shifts q5 to q9 back by one
        // but leaves 11 and 12 where they are, so each later item can be sent with its final
        // index.
        for (std::size_t i = 0; i < plan.size(); ++i)
            expected.emplace_back(plan[i], c.toIndexes[i]);
        sent.clear();
        for (const Json& frame : framesOf("queue_reorder", from))
            sent.emplace_back(frame["itemId"].get<std::string>(), frame["toIndex"].get<int>());
        EXPECT_EQ(sent, expected);
        // The server ends where the client already was, and so does the room it sends back.
        ASSERT_TRUE(waitFor([&] { return serverIds() == local; }));
        // Equal revisions show that the client now holds the server's latest room, not just its
        // own local moves with the same order.
        ASSERT_TRUE(waitFor([&] { return ids() == local && room.value()->revision() == peer.rooms().room(roomId)->revision; }));
    }
}

TEST_F(PlanLaunchTest, ItemsThatArriveLaterArePlacedAtTheLookThatFindsThem)
{
    plans.setIgnoreAfterItem(true);
    // The start is answered before its items are in the queue, so the first look finds nothing.
    plans.setItemArrival(test::PeerPlanModel::ItemArrival::delayed, 150ms);
    const QString roundId = makeRound(2);
    resetQueue();
    const PlanItemTest belongs = startRound(roundId, "q4").belongs;
    // The mark comes before the task starts, so no reorder it sends can be missed.
    const qsizetype from = frameCount();
    const auto placed = test::startTask(placePlanAfter(inputs(), &view, belongs, "q4"));
    EXPECT_FALSE(placed->done);
    // Ten plain items and the two dances make twelve.
    ASSERT_TRUE(waitFor([&] { return room.value()->queue().size() == 12; }));
    EXPECT_FALSE(placed->done) << "nothing looks between pauses";
    // One interval brings the next look, which finds both items and ends the task.
    time.advance(kPlanPollInterval);
    ASSERT_TRUE(placed->done);
    ASSERT_TRUE(waitFor([&] { return framesOf("queue_reorder", from).size() == 2; }));
    // The anchor q4 is at index 4, so the two dances go to 5 and 6 in their own order.
    EXPECT_EQ(framesOf("queue_reorder", from)[0]["toIndex"], 5);
    EXPECT_EQ(framesOf("queue_reorder", from)[1]["toIndex"], 6);
}

TEST_F(PlanLaunchTest, StartFirstQueueItemPlaysTheInstancesFirstItemBehindOlderOnes)
{
    const QString roundId = makeRound(2);
    resetQueue();
    // An earlier start of the same round is already queued.
    const PlanItemTest older = startRound(roundId, std::nullopt).belongs;
    // The older items have to be queued before the second start, so that they sit in front of the
    // ones to be played.
    ASSERT_TRUE(waitFor([&] { return planIds(older).size() == 2; }));
    const PlanItemTest belongs = startRound(roundId, std::nullopt).belongs;
    ASSERT_TRUE(waitFor([&] { return planIds(belongs).size() == 2; }));
    // The queue is q0 to q9, two older items, then these two, so the item to play is at index 12.
    // Picking by round alone would give the one at 10.
    const std::string first = planIds(belongs).front();
    const qsizetype from = frameCount();
    const auto started = test::startTask(startFirstQueueItem(inputs(), &view, belongs));
    ASSERT_TRUE(started->done);
    EXPECT_TRUE(*started->value);
    // The client shows the new active item before the server has answered.
    EXPECT_EQ(room.value()->activeItemId(), first) << "shown at once";
    ASSERT_TRUE(waitFor([&] { return framesOf("set_playing", from).size() == 1; }));
    std::vector<std::string> types;
    for (const auto& frame : sentFrom(from))
        types.push_back(frame.value("type", ""));
    // The whole list of sent frames is compared, which fixes the order, selection first and
    // playback second, and rules out any extra frame.
    EXPECT_EQ(types, (std::vector<std::string>{"queue_select", "set_playing"}));
    EXPECT_EQ(framesOf("queue_select", from)[0]["itemId"], first);
    EXPECT_EQ(framesOf("set_playing", from)[0]["playing"], true);
    ASSERT_TRUE(waitFor([&] { return peer.rooms().room(roomId)->activeItemId == first; }));
}

TEST_F(PlanLaunchTest, StartFirstQueueItemLooksSixtyFourTimesAndEndsQuietlyWithoutRoomOrCaller)
{
    // The server accepts the starts, but their songs reach the room only when a case puts them there.
    plans.setItemArrival(test::PeerPlanModel::ItemArrival::never);
    const QString roundId = makeRound(1);
    enum class Then { nothing, itemsBeforeTheLastLook, leaveAfterOneSecond, dropTheViewThenItems };
    const struct {
        const char* name;
        Then then;
        bool found;
    } cases[] = {
        {"items that never arrive", Then::nothing, false},
        {"items that arrive just before the 64th look", Then::itemsBeforeTheLastLook, true},
        {"the room left a second in", Then::leaveAfterOneSecond, false},
        {"the view gone while waiting", Then::dropTheViewThenItems, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case that leaves the room ends outside it, so the next one joins the same room again
        // before the queue is reset.
        if (!room.value()) {
            controller->joinRoom(roomId);
            ASSERT_TRUE(waitFor([&] { return room.value() != nullptr; }));
        }
        resetQueue();
        const Started started = startRound(roundId, std::nullopt);
        // Puts one song into the peer's room under this start's instance id, which is what
        // `belongs` matches on, and waits until the client sees it.
        const auto arrive = [&] {
            peer.rooms().edit(roomId, [&](test::PeerRoomModel::RoomData& r) {
                test::PeerRoomModel::ItemData item{"late", "song-late", 180'000};
                item.roundInstanceId = started.instance;
                r.queue.push_back(item);
            });
            ASSERT_TRUE(waitFor([&] { return room.value() && !planIds(started.belongs).empty(); }));
        };
        // An object of its own for each case, so that one case can destroy it while the task is
        // waiting.
        auto caller = std::make_unique<QObject>();
        const qsizetype from = frameCount();
        const auto outcome = test::startTask(startFirstQueueItem(inputs(), caller.get(), started.belongs));
        // The first look, then 62 of the 63 waits, each followed by a look.
        for (int wait = 1; wait < planPolls(); ++wait) {
            // Lets pending events be handled before the clock moves on to the next look.
            QCoreApplication::processEvents();
            if (wait == 13 && c.then == Then::leaveAfterOneSecond) {
                controller->leaveRoom();
                ASSERT_TRUE(waitFor([&] { return room.value() == nullptr; }));
            }
            if (wait == 13 && c.then == Then::dropTheViewThenItems) {
                // The caller goes first and its item arrives afterwards. A matching item is then
                // in the queue, so a false result can only come from the caller being gone.
                caller.reset();
                arrive();
            }
            time.advance(kPlanPollInterval);
        }
        const bool endsEarly = c.then == Then::leaveAfterOneSecond || c.then == Then::dropTheViewThenItems;
        // After 63 looks the two undisturbed cases must still be waiting, while the other two have
        // ended long before.
        EXPECT_EQ(outcome->done, endsEarly);
        if (c.then == Then::itemsBeforeTheLastLook)
            arrive();
        // An item added just above came after the 63rd look, so only this last one can find it.
        time.advance(kPlanPollInterval); // the 63rd wait and the 64th look
        ASSERT_TRUE(outcome->done);
        EXPECT_EQ(*outcome->value, c.found);
        if (c.found) {
            ASSERT_TRUE(waitFor([&] { return framesOf("set_playing", from).size() == 1; }));
            EXPECT_EQ(framesOf("queue_select", from).at(0)["itemId"], "late");
        } else {
            // One wait covers both kinds of frame, since selecting without playing would be as
            // wrong as the reverse.
            EXPECT_FALSE(waitFor([&] { return !framesOf("queue_select", from).empty() || !framesOf("set_playing", from).empty(); }, 100))
                << "nothing selected or started";
        }
        // Time runs on well past the last look, to show that the result does not change once the
        // task has ended.
        time.advance(10 * kPlanPollInterval);
        EXPECT_EQ(outcome->value, std::optional<bool>(c.found)) << "ended once";
    }
}

} // namespace
} // namespace fc
