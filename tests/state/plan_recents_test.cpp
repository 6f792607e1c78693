// When each plan was last started: strictly growing times, the 64 newest kept, the stored map read
// at start (malformed text and values ignored, touches made meanwhile winning), and writes that land
// in the order of their touches even when the store answers out of order.
#include "recording_secure_store.h"
#include "state/plan_recents.h"
#include "virtual_time.h"

#include <QTest>

#include <gtest/gtest.h>

#include <coroutine>
#include <map>

using namespace std::chrono_literals;

namespace fc {
namespace {

using test::RecordingSecureStore;
using test::VirtualTime;
using Entries = std::vector<PlanRecentUses::Entry>;

constexpr std::int64_t kStart = 1'700'000'000'000;

std::string roundKey(int i)
{
    return planKey(PlanKind::round, "r" + std::to_string(i));
}

TEST(PlanRecents, TouchesInOneMillisecondStillGrowByOne)
{
    RecordingSecureStore store;
    VirtualTime time(kStart);
    PlanRecentsNotifier recents(store, time);
    recents.touch(PlanKind::round, "a");
    recents.touch(PlanKind::round, "a");
    EXPECT_EQ(recents.value().timeOf("round:a"), kStart + 1);
    recents.touch(PlanKind::heat, "b");
    EXPECT_EQ(recents.value().entries(), (Entries{{"round:a", kStart + 1}, {"heat:b", kStart + 2}}));
    // Once the clock passes the last issued time, it is the clock again.
    time.advance(10ms);
    recents.touch(PlanKind::social, "c");
    EXPECT_EQ(recents.value().timeOf("social:c"), kStart + 10);
}

TEST(PlanRecents, KeepsTheSixtyFourNewest)
{
    RecordingSecureStore store;
    VirtualTime time(kStart);
    PlanRecentsNotifier recents(store, time);
    for (int i = 0; i < 64; ++i) {
        recents.touch(PlanKind::round, "r" + std::to_string(i));
        time.advance(1ms);
    }
    ASSERT_EQ(recents.value().size(), 64u);
    // Touching one of the 64 again drops nothing and keeps its place.
    recents.touch(PlanKind::round, "r0");
    EXPECT_EQ(recents.value().size(), 64u);
    EXPECT_EQ(recents.value().entries().front().first, roundKey(0));
    time.advance(1ms);
    // A 65th drops the oldest, now r1.
    recents.touch(PlanKind::heat, "new");
    EXPECT_EQ(recents.value().size(), 64u);
    EXPECT_FALSE(recents.value().timeOf(roundKey(1)));
    EXPECT_TRUE(recents.value().timeOf(roundKey(0)));
    EXPECT_EQ(recents.value().entries().back().first, "heat:new");
    // What was stored last is the map as it stands.
    EXPECT_EQ(store.stored(PlanRecentsNotifier::kStoreKey), PlanRecentsNotifier::encode(recents.value()));
}

TEST(PlanRecents, LoadsOnlyAnObjectsIntegerEntries)
{
    const struct {
        const char* stored;
        Entries expected;
    } cases[] = {
        {R"({"round:a":5,"heat:b":"text","social:c":7,"round:d":7.5,"round:e":null,"heat:f":{"x":1}})",
         {{"round:a", 5}, {"social:c", 7}}},
        {"abc", {}},
        {"[1,2]", {}},
        {"5", {}},
        {"", {}},
        {R"({"round:a":99999999999999999999})", {}},
        {"{}", {}},
    };
    for (const auto& c : cases) {
        RecordingSecureStore store;
        store.preset(PlanRecentsNotifier::kStoreKey, QString::fromUtf8(c.stored));
        VirtualTime time(kStart);
        PlanRecentsNotifier recents(store, time);
        QCoreApplication::processEvents();
        EXPECT_EQ(recents.value().entries(), c.expected) << c.stored;
        EXPECT_TRUE(store.writes.empty()) << "loading writes nothing back";
    }
}

TEST(PlanRecents, ATouchBeforeTheStoredMapArrivesWins)
{
    RecordingSecureStore store;
    store.preset(PlanRecentsNotifier::kStoreKey, R"({"round:a":5,"heat:b":6})");
    store.holdReads();
    VirtualTime time(kStart);
    PlanRecentsNotifier recents(store, time);
    recents.touch(PlanKind::round, "a");
    recents.touch(PlanKind::social, "c");
    store.releaseReads();
    ASSERT_TRUE(QTest::qWaitFor([&] { return recents.value().size() == 3; }, 1000));
    EXPECT_EQ(recents.value().entries(), (Entries{{"round:a", kStart}, {"heat:b", 6}, {"social:c", kStart + 1}}));
}

TEST(PlanRecents, ANewNotifierReadsTheNewestMapBackAndFailuresAreSilent)
{
    RecordingSecureStore store;
    VirtualTime time(kStart);
    {
        PlanRecentsNotifier recents(store, time);
        recents.touch(PlanKind::round, "a");
        recents.touch(PlanKind::heat, "b");
        recents.touch(PlanKind::round, "a");
    }
    ASSERT_EQ(store.writes.size(), 3u);
    EXPECT_EQ(store.writes.back().second, QStringLiteral(R"({"round:a":1700000000002,"heat:b":1700000000001})"));
    PlanRecentsNotifier again(store, time);
    QCoreApplication::processEvents();
    EXPECT_EQ(again.value().entries(), (Entries{{"round:a", kStart + 2}, {"heat:b", kStart + 1}}));

    // A store that fails every write and read: the map still changes, and nothing throws.
    store.setAllFailing(true);
    PlanRecentsNotifier failing(store, time);
    QCoreApplication::processEvents();
    EXPECT_TRUE(failing.value().empty());
    failing.touch(PlanKind::social, "s");
    EXPECT_EQ(failing.value().size(), 1u);
}

// A store whose writes each wait until the test lets them finish, in any order it likes.
class GatedStore final : public SecureStore {
public:
    QCoro::Task<std::optional<QString>> read(QString) override { co_return std::nullopt; }
    QCoro::Task<bool> write(QString key, QString value) override
    {
        co_await Gate{this};
        values[key] = value;
        co_return true;
    }
    QCoro::Task<bool> remove(QString key) override
    {
        values.erase(key);
        co_return true;
    }
    // Lets the newest waiting write finish.
    void finishNewest()
    {
        const auto handle = waiting.back();
        waiting.pop_back();
        handle.resume();
    }

    std::vector<std::coroutine_handle<>> waiting;
    std::map<QString, QString> values;

private:
    struct Gate {
        GatedStore* store;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) { store->waiting.push_back(handle); }
        void await_resume() const noexcept {}
    };
};

TEST(PlanRecents, WritesLandInTheOrderOfTheirTouches)
{
    GatedStore store;
    VirtualTime time(kStart);
    PlanRecentsNotifier recents(store, time);
    recents.touch(PlanKind::round, "a");
    recents.touch(PlanKind::round, "b");
    recents.touch(PlanKind::round, "c");
    // One write at a time, however the store would order overlapping ones.
    for (int finished = 0; finished < 3; ++finished) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !store.waiting.empty(); }, 1000));
        EXPECT_EQ(store.waiting.size(), 1u);
        store.finishNewest();
    }
    EXPECT_EQ(store.values[PlanRecentsNotifier::kStoreKey], PlanRecentsNotifier::encode(recents.value()));
    EXPECT_EQ(recents.value().size(), 3u);
}

} // namespace
} // namespace fc
