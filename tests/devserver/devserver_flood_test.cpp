// Room commands cost the development server what they change (in memory, its command allowance on
// virtual time): a burst of commands from one member is applied up to the allowance and answered
// with "rate_limited" beyond it, nothing of it applied; the other members get the room once per
// pass of the event loop, not once per command, and still every frame after the change that came
// before it; the allowance grows back with time, and another member's request is answered all along.
#include "peer/dev_server.h"

#include "room_socket_client.h"
#include "task_probe.h"
#include "virtual_time.h"

#include <gtest/gtest.h>

namespace fc {
namespace {

using namespace std::chrono_literals;
using protocol::Json;

using Member = test::RoomSocketClient;

class DevServerFlood : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.open());
        ASSERT_TRUE(server.listen()) << server.error().toStdString();
        for (auto [member, user] : {std::pair{&ana, "ana"}, std::pair{&bob, "bob"}}) {
            ASSERT_TRUE(member->open(server.wsUrl()));
            member->hello(user, user);
        }
        ana.send(Json{{"type", "create_room"}, {"id", "c"}, {"name", "Friday"}});
        ASSERT_TRUE(test::pumpUntil([&] { return !ana.ofType("room_state").empty(); }));
        roomId = (*ana.ofType("room_state").back())["room"]["id"];
        bob.send(Json{{"type", "join_room"}, {"id", "j"}, {"roomId", roomId}});
        ASSERT_TRUE(test::pumpUntil([&] { return bob.answerTo("j") && !bob.ofType("room_state").empty(); }));
        ASSERT_TRUE(test::pumpUntil([&] { return (*ana.ofType("room_state").back())["room"]["members"].size() == 2; }));
    }

    // Sends `count` breaks from Ana at once, numbered from `first`; how many were acknowledged and
    // how many refused as over the allowance, once every one is answered.
    std::pair<int, int> flood(int first, int count)
    {
        for (int i = first; i < first + count; ++i)
            ana.send(Json{{"type", "queue_add_spacer"}, {"id", "s" + std::to_string(i)}, {"durationMs", 5000}});
        EXPECT_TRUE(test::pumpUntil([&] { return ana.answerTo("s" + std::to_string(first + count - 1)) != nullptr; }, 20'000));
        int acked = 0;
        int limited = 0;
        for (int i = first; i < first + count; ++i) {
            const Json* answer = ana.answerTo("s" + std::to_string(i));
            acked += answer && (*answer)["type"] == "ack";
            limited += answer && (*answer)["type"] == "error" && (*answer)["code"] == "rate_limited";
        }
        return {acked, limited};
    }

    std::size_t queueSize() { return server.peer().rooms().room(roomId)->queue.size(); }

    test::VirtualTime time;
    test::DevServer server{{.port = 0, .clock = &time}};
    Member ana;
    Member bob;
    std::string roomId;
};

TEST_F(DevServerFlood, ABurstOfCommandsIsAppliedUpToTheAllowanceAndPushedOncePerPassNotOncePerCommand)
{
    // Making the room took one command of Ana's allowance.
    constexpr int kBurst = static_cast<int>(test::DevServer::kCommandBurst) - 1;
    const std::size_t bobsFrames = bob.frames.size();
    const auto [acked, limited] = flood(0, 2'000);
    EXPECT_EQ(acked, kBurst);
    EXPECT_EQ(limited, 2'000 - kBurst) << "every command past the allowance is answered, none applied";
    EXPECT_EQ(queueSize(), static_cast<std::size_t>(kBurst));

    // Bob's request is answered, and the room reached him whole in a few states, not one per command.
    bob.send(Json{{"type", "ping"}, {"id", "p"}});
    ASSERT_TRUE(test::pumpUntil([&] { return bob.answerTo("p") != nullptr; }));
    ASSERT_TRUE(test::pumpUntil([&] { return (*bob.ofType("room_state", bobsFrames).back())["room"]["queue"].size() == static_cast<std::size_t>(kBurst); }));
    EXPECT_LT(bob.ofType("room_state", bobsFrames).size(), 50u) << "states coalesced per pass";
    EXPECT_EQ(bob.ofType("error", bobsFrames).size(), 0u) << "the allowance is Ana's own";

    // The allowance grows back with time: a second later a hundred more are taken.
    time.advance(1s);
    const auto [later, refused] = flood(2'000, 150);
    EXPECT_EQ(later, static_cast<int>(test::DevServer::kCommandsPerSecond));
    EXPECT_EQ(refused, 150 - later);
    EXPECT_EQ(queueSize(), static_cast<std::size_t>(kBurst + later));
}

TEST_F(DevServerFlood, AFrameThatFollowsAChangeNeverOvertakesItsState)
{
    // A break, then a command the server refuses: the state of the break comes before the refusal,
    // as it would with no coalescing, so the refusal's notice is not cleared by an older state.
    const std::size_t from = ana.frames.size();
    ana.send(Json{{"type", "queue_add_spacer"}, {"id", "s"}, {"durationMs", 5000}});
    ana.send(Json{{"type", "set_playback_mode"}, {"id", "bad"}, {"mode", "loudly"}});
    ASSERT_TRUE(test::pumpUntil([&] { return ana.answerTo("bad") != nullptr; }));
    std::vector<std::string> order;
    for (std::size_t i = from; i < ana.frames.size(); ++i)
        order.push_back(ana.frames[i]["type"]);
    EXPECT_EQ(order, (std::vector<std::string>{"ack", "room_state", "error"}));
    EXPECT_EQ((*ana.ofType("room_state", from).front())["room"]["queue"].size(), 1u);
}

} // namespace
} // namespace fc
