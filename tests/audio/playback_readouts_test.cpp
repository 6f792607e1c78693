// The readouts' rules: clock texts, the off-normal speed as doubles, the pulse curve and the beat
// phase with its tempo clamp; the keep-awake count.
#include "audio/keepawake/keep_awake_controller.h"
#include "audio/rules/playback_readouts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace fc::audio {
namespace {

using namespace std::chrono_literals;

TEST(PlaybackClock, FormatsWholeSecondsAndTimeLeftRoundedUp)
{
    struct Clock {
        Millis duration;
        const char* text;
    };
    for (const Clock& c : {Clock{-5000ms, "0:00"}, Clock{0ms, "0:00"}, Clock{59'900ms, "0:59"}, Clock{60'000ms, "1:00"},
                           Clock{75'000ms, "1:15"}, Clock{3'725'000ms, "62:05"}})
        EXPECT_EQ(formatClock(c.duration), QString::fromUtf8(c.text)) << c.duration.count();

    struct Left {
        Millis position;
        Millis duration;
        const char* text;
    };
    for (const Left& c : {Left{0ms, 10'001ms, "\u22120:11"}, Left{0ms, 10'000ms, "\u22120:10"},
                          Left{5'000ms, 65'000ms, "\u22121:00"}, Left{70'000ms, 65'000ms, "\u22120:00"},
                          Left{0ms, 0ms, "\u22120:00"}})
        EXPECT_EQ(formatRemaining(c.position, c.duration), QString::fromUtf8(c.text)) << c.position.count();
}

TEST(TempoReadoutRule, OffNormalIsDecidedOnTheDoubleAsItIs)
{
    struct Case {
        double speed;
        bool off;
    };
    const Case cases[] = {{1.0, false},  {1.004, false}, {1.006, true}, {0.994, true}, {1.005, false},
                          {0.995, true}, {2.0, true},    {std::numeric_limits<double>::quiet_NaN(), false}};
    for (const Case& c : cases)
        EXPECT_EQ(speedIsOffNormal(c.speed), c.off) << c.speed;
}

TEST(BeatPulseRule, SwellsOverTheFirstTwelfthAndDecaysOverTheRest)
{
    EXPECT_DOUBLE_EQ(beatPulseValue(0), 0);
    EXPECT_DOUBLE_EQ(beatPulseValue(0.06), 1 - 0.125);
    EXPECT_DOUBLE_EQ(beatPulseValue(0.12), 1);
    EXPECT_NEAR(beatPulseValue(0.56), 0.5, 1e-12);
    EXPECT_NEAR(beatPulseValue(0.999999), 0, 1e-9);
    for (double x = 0.12; x < 0.99; x += 0.05)
        EXPECT_GT(beatPulseValue(x), beatPulseValue(x + 0.05)) << x;
}

// Phase after two frames 100 ms apart without a position: 0.1 s of beats at the clamped tempo.
double phaseAfterFrame(double bpm)
{
    BeatPhase phase;
    phase.start();
    phase.tick(0ms, bpm, 1.0);
    phase.tick(100ms, bpm, 1.0);
    return phase.phase();
}

TEST(BeatPulseRule, TempoIsHeldBetweenFortyAndTwoHundredTwenty)
{
    EXPECT_DOUBLE_EQ(phaseAfterFrame(300), phaseAfterFrame(220));
    EXPECT_DOUBLE_EQ(phaseAfterFrame(20), phaseAfterFrame(40));
    EXPECT_NEAR(phaseAfterFrame(220), 0.1 * 220 / 60, 1e-12);
    EXPECT_NEAR(phaseAfterFrame(120), 0.2, 1e-12);
}

TEST(BeatPulseRule, PhaseFollowsThePositionAndTheTimeSinceItArrived)
{
    BeatPhase phase;
    phase.start();
    phase.tick(0ms, 120.0, 1.0);
    // 120 BPM at speed 1.5 is an 80 BPM song: 10.25 s of it are 13.666… beats.
    phase.setPosition(10'250ms);
    phase.tick(0ms, 120.0, 1.5);
    EXPECT_NEAR(phase.phase(), 10.25 * 80 / 60 - 13, 1e-9);
    // 250 ms later at 120 BPM: half a beat more.
    phase.tick(250ms, 120.0, 1.5);
    EXPECT_NEAR(phase.phase(), 10.25 * 80 / 60 - 13 + 0.5 - 1, 1e-9);
    // A speed that is no number or not above 0 counts as 1.
    phase.setPosition(1'000ms);
    phase.tick(250ms, 60.0, 0.0);
    EXPECT_NEAR(phase.phase(), 0.0, 1e-9);
    phase.stop();
    EXPECT_EQ(phase.phase(), 0);
    EXPECT_EQ(phase.pulse(), 0);
}

class RecordingBackend final : public KeepAwakeBackend {
public:
    void setAwake(bool awake) override { calls.push_back(awake); }
    std::vector<bool> calls;
};

TEST(KeepAwakeCount, OnlyTheFirstAcquireAndTheLastReleaseReachTheBackend)
{
    RecordingBackend backend;
    KeepAwakeController controller(backend);
    controller.release(); // unbalanced: ignored
    controller.acquire();
    controller.acquire();
    controller.release();
    EXPECT_EQ(backend.calls, std::vector<bool>{true});
    controller.release();
    controller.release();
    EXPECT_EQ(backend.calls, (std::vector<bool>{true, false}));
    EXPECT_EQ(controller.holders(), 0);
    controller.acquire();
    EXPECT_EQ(backend.calls, (std::vector<bool>{true, false, true}));
}

} // namespace
} // namespace fc::audio
