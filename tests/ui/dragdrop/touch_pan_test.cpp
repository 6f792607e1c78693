// Scrolling by finger: which touches are the list's, how far it follows, and how a fling runs on.
#include "ui/dragdrop/touch_pan.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace fc;
using namespace fc::ui;
using namespace std::chrono_literals;
using Phase = TouchPanTracker::Phase;

TEST(TouchPanTrackerTest, TheFirstMovePastTheSlopDecidesWhoseTouchItIs)
{
    struct Case {
        const char* name;
        std::vector<QPointF> moves; // from (100, 100), 16 ms apart
        Phase expected;
    };
    const std::vector<Case> cases = {
        {"within the slop", {{105, 104}, {96, 108}}, Phase::pending},
        {"up", {{102, 90}}, Phase::panning},
        {"down, a little sideways", {{108, 112}}, Phase::panning},
        {"diagonal: as far down as across", {{112, 112}}, Phase::panning},
        {"sideways", {{113, 105}}, Phase::declined},
        // Decided for good: a sideways start that then goes down stays the row's, and the other way.
        {"sideways then down", {{113, 100}, {113, 200}}, Phase::declined},
        {"down then sideways", {{100, 112}, {300, 112}}, Phase::panning},
    };
    for (const Case& c : cases) {
        TouchPanTracker tracker;
        tracker.press({100, 100}, 0ms);
        Millis t = 0ms;
        for (const QPointF& at : c.moves)
            tracker.move(at, t += 16ms, 10);
        EXPECT_EQ(tracker.phase(), c.expected) << c.name;
    }
}

TEST(TouchPanTrackerTest, TheListFollowsTheWholeWayAndFlingsAtTheLastSpeed)
{
    TouchPanTracker tracker;
    tracker.press({50, 300}, 1000ms);
    EXPECT_EQ(tracker.move({50, 295}, 1016ms, 10), Phase::pending);
    EXPECT_EQ(tracker.takeDelta(), 0);
    EXPECT_EQ(tracker.move({50, 280}, 1032ms, 10), Phase::panning);
    EXPECT_EQ(tracker.takeDelta(), -20) << "the slop is not lost";
    tracker.move({50, 250}, 1048ms, 10);
    tracker.move({50, 220}, 1064ms, 10);
    EXPECT_EQ(tracker.takeDelta(), -60);
    EXPECT_EQ(tracker.takeDelta(), 0);
    // The speed over the last 100 ms of samples: 100 px in 80 ms.
    tracker.move({50, 200}, 1080ms, 10);
    const std::optional<double> speed = tracker.release({50, 200}, 1080ms);
    ASSERT_TRUE(speed);
    EXPECT_NEAR(*speed, -100.0 * 1000 / 80, 1);
    EXPECT_EQ(tracker.phase(), Phase::idle);

    // Held still before the lift: no speed left.
    tracker.press({50, 300}, 0ms);
    tracker.move({50, 200}, 16ms, 10);
    EXPECT_EQ(tracker.release({50, 200}, 400ms), 0.0);
    // A touch that was no pan has none at all, nor does one released at the instant it pressed.
    tracker.press({50, 300}, 0ms);
    tracker.move({80, 300}, 16ms, 10);
    EXPECT_FALSE(tracker.release({80, 300}, 32ms));
    tracker.press({50, 300}, 0ms);
    EXPECT_FALSE(tracker.release({50, 300}, 0ms));
}

TEST(FlingTest, RunsOnInTheFingersDirectionSlowingDownAndNotForASlowLift)
{
    EXPECT_FALSE(flingFor(0));
    EXPECT_FALSE(flingFor(-200));
    EXPECT_FALSE(flingFor(std::numeric_limits<double>::infinity()));
    const std::optional<Fling> up = flingFor(-3000);
    ASSERT_TRUE(up);
    EXPECT_EQ(up->duration, 1000ms);
    EXPECT_NEAR(up->distance, -1000, 0.5); // an ease-out-cubic starting at the finger's 3000 px/s
    EXPECT_EQ(flingFor(3000)->distance, -up->distance);
    // A wild reading is held to the fastest fling.
    EXPECT_EQ(flingFor(50'000), flingFor(8000));
}
