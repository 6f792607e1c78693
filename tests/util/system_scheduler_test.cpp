// The production scheduler on real time, where QTimer's own range matters: a delay longer than it
// counts (int milliseconds, some 24 days) waits as long as it can instead of wrapping around.
#include "util/time/clock.h"

#include <QTest>

#include <gtest/gtest.h>

#include <cstdint>

namespace fc {
namespace {

TEST(SystemScheduler, ADelayBeyondTheTimersRangeDoesNotFireEarly)
{
    SystemScheduler scheduler;
    bool fired = false;
    // 2^32 + 20 ms would wrap to 20 ms.
    const auto timer = scheduler.singleShot(Millis((std::int64_t{1} << 32) + 20), [&] { fired = true; });
    bool soon = false;
    const auto control = scheduler.singleShot(Millis(20), [&] { soon = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return soon; }, 2'000));
    QTest::qWait(60);
    EXPECT_FALSE(fired);
    EXPECT_TRUE(timer->isActive());
}

} // namespace
} // namespace fc
