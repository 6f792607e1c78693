// The liveness watch in virtual time: when it probes, when a probe counts as answered, and when it
// reports a drop.
#include "session/liveness_watch.h"

#include "virtual_time.h"

#include <gtest/gtest.h>

namespace fc::test {
namespace {

using namespace std::chrono_literals;
using Probe = LivenessWatch::Probe;

// The watch is the last member because it is built from the clock, and so it is also destroyed
// before it. The hooks capture this, so a Watched must stay where it was created. The probe hook
// reads answer at each probe, so a test may set it after construction.
struct Watched {
    VirtualTime time;
    Probe answer = Probe::sent;
    int probes = 0;
    int drops = 0;
    LivenessWatch watch{time, {.probe = [this] { ++probes; return answer; }, .dropped = [this] { ++drops; }}};
};

TEST(LivenessWatch, ASilentConnectionIsProbedAfterTwentySecondsAndDroppedTenSecondsLater)
{
    Watched w;
    w.watch.start();
    w.time.advance(LivenessWatch::kProbeAfter - 1ms);
    EXPECT_EQ(w.probes, 0);
    w.time.advance(1ms);
    EXPECT_EQ(w.probes, 1);
    EXPECT_TRUE(w.watch.isProbing());
    // Ticks during the probe ask for no second one.
    w.time.advance(LivenessWatch::kProbeLimit - 1ms);
    EXPECT_EQ(w.probes, 1);
    EXPECT_EQ(w.drops, 0);
    w.time.advance(1ms);
    EXPECT_EQ(w.drops, 1);
    EXPECT_FALSE(w.watch.isProbing());
}

TEST(LivenessWatch, FramesResetTheSilenceButNotTheTicksPhase)
{
    Watched w;
    w.watch.start();
    w.time.advance(7s); // a frame between the first and the second tick
    // The frame sets the silence to 0, and the ticks at 10, 15, 20 and 25 s each add 5 s, which
    // makes 20 s at 25 s. Only 18 s have passed since the frame by then: the silence is counted in
    // whole ticks.
    w.watch.noteFrame();
    // The silence counts from the 10 s tick: it reaches 20 s at 25 s, 18 s after the frame.
    w.time.advance(18s - 1ms);
    EXPECT_EQ(w.probes, 0);
    w.time.advance(1ms);
    EXPECT_EQ(w.probes, 1);
}

TEST(LivenessWatch, AFrameAnswersTheProbe)
{
    Watched w;
    w.watch.start();
    w.time.advance(LivenessWatch::kProbeAfter);
    ASSERT_TRUE(w.watch.isProbing());
    w.watch.noteFrame();
    EXPECT_FALSE(w.watch.isProbing());
    EXPECT_EQ(w.watch.silence(), 0ms);
    // This span is shorter than kProbeAfter, so no new probe can be due; a drop here could come
    // only from the deadline of the answered probe.
    w.time.advance(LivenessWatch::kProbeLimit);
    EXPECT_EQ(w.drops, 0);
    EXPECT_EQ(w.probes, 1);
}

TEST(LivenessWatch, AProbeThatCannotBeSentDropsAtOnceAndAServerNeverProbedIsNeverDropped)
{
    struct Case {
        Probe answer;
        int drops;
    };
    // A probe that was not sent leaves nothing to wait for, so the drop comes without the
    // kProbeLimit delay. With notNeeded the silence may go on for five more minutes without a
    // drop.
    for (const Case& c : {Case{Probe::notSent, 1}, Case{Probe::notNeeded, 0}}) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        Watched w;
        w.answer = c.answer;
        w.watch.start();
        w.time.advance(LivenessWatch::kProbeAfter);
        EXPECT_EQ(w.probes, 1);
        EXPECT_EQ(w.drops, c.drops);
        EXPECT_FALSE(w.watch.isProbing());
        if (c.answer == Probe::notNeeded) {
            w.time.advance(5min);
            EXPECT_EQ(w.drops, 0);
        }
    }
}

TEST(LivenessWatch, StoppingEndsTheTicksAndForgetsAPendingProbeWithoutAReport)
{
    Watched w;
    w.watch.start();
    w.time.advance(LivenessWatch::kProbeAfter);
    ASSERT_TRUE(w.watch.isProbing());
    w.watch.stop();
    EXPECT_FALSE(w.watch.isRunning());
    // The timer itself has to be gone; one that still fired and did nothing would pass the checks
    // below but not this one.
    EXPECT_EQ(w.time.pendingTimers(), 0u);
    w.time.advance(5min);
    EXPECT_EQ(w.drops, 0);
    EXPECT_EQ(w.probes, 1);
}

TEST(LivenessWatch, TheDropReportMayStopOrRestartTheWatch)
{
    for (const bool restart : {false, true}) {
        SCOPED_TRACE(restart ? "restart" : "stop");
        VirtualTime time;
        int drops = 0;
        // Declared before it is filled so that the hook can capture the variable. The hook reads
        // it when a drop is reported, and by then the watch is assigned.
        std::unique_ptr<LivenessWatch> watch;
        watch = std::make_unique<LivenessWatch>(time, LivenessWatch::Hooks{.probe = [] { return Probe::sent; },
                                                                          .dropped = [&] {
                                                                              ++drops;
                                                                              if (restart)
                                                                                  watch->start();
                                                                              else
                                                                                  watch->stop();
                                                                          }});
        watch->start();
        time.advance(LivenessWatch::kProbeAfter + LivenessWatch::kProbeLimit);
        EXPECT_EQ(drops, 1);
        EXPECT_EQ(watch->isRunning(), restart);
        // The same 30 s again: a restarted watch counts from zero and reports a second drop, a
        // stopped one stays at 1.
        time.advance(LivenessWatch::kProbeAfter + LivenessWatch::kProbeLimit);
        EXPECT_EQ(drops, restart ? 2 : 1);
    }
}

} // namespace
} // namespace fc::test
