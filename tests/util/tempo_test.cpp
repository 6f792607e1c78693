// Speed and tempo rules from tables: the whole-BPM tempo step with its fallback and clamp, and the
// readout with and without a tempo.
#include "util/library/tempo.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <optional>

namespace fc {
namespace {

using protocol::UploadTrack;

// Builds a song whose two tempos are the only varying part. Leaving out the second argument means
// no manual tempo, which differs from passing 0.
std::shared_ptr<const UploadTrack> song(std::optional<double> detected, std::optional<double> manual = std::nullopt)
{
    UploadTrack::Fields fields{.id = "t", .userId = "u", .sortOrder = 1, .blobSha = std::string(64, 'a'), .title = "Song"};
    fields.detectedBpm = detected;
    fields.manualBpm = manual;
    return std::make_shared<const UploadTrack>(fields);
}

TEST(Tempo, AnItemsMultiplierPlaysInsideTheRangeWhateverTheServerSent)
{
    struct Case {
        std::optional<double> multiplier;
        double plays;
    };
    // Speeds are held to 0.7 to 1.3 and are not rounded, so 1.004 stays. Infinities land on the
    // nearer end, while a missing value or NaN plays at 1.0.
    const Case cases[] = {
        {std::nullopt, 1.0}, {1.0, 1.0},   {1.004, 1.004}, {0.996, 0.996},    {1.05, 1.05},
        {0.7, 0.7},          {1.3, 1.3},   {5.0, 1.3},   {0.0, 0.7},          {-1.0, 0.7},
        {std::numeric_limits<double>::quiet_NaN(), 1.0}, {std::numeric_limits<double>::infinity(), 1.3},
        {-std::numeric_limits<double>::infinity(), 0.7},
    };
    // The message prints -99 for a missing multiplier, a value no row uses.
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(playableSpeed(c.multiplier), c.plays) << (c.multiplier ? *c.multiplier : -99);
    // NaN compares false with both bounds, so a plain clamp would let it through; it needs its own
    // check.
    EXPECT_DOUBLE_EQ(clampSpeed(std::numeric_limits<double>::quiet_NaN()), 1.0);
}

TEST(Tempo, StepsMoveByWholeBpmOrByTheFallbackWithinTheRange)
{
    // With a tempo, the effective BPM is rounded before the step: 120 at 1.005 is 120.6, so 121 +
    // 2 = 123. Without one, the speed moves by the fallback in the step's direction: 1.0 becomes
    // 1.02, not 1.04. A manual 0 also hides the detected 120, hence 0.98 and not 118/120. Step 0
    // leaves the speed alone.
    const struct {
        const char* what;
        std::shared_ptr<const UploadTrack> track;
        int step;
        double speed;
        double expected;
    } cases[] = {
        {"up from 120 BPM", song(120), 2, 1.0, 122.0 / 120},
        {"down from 100 BPM at 0.71 is clamped", song(100), -2, 0.71, 0.7},
        {"from the rounded effective tempo", song(120), 2, 1.005, 123.0 / 120},
        {"the manual tempo wins", song(120, 100.0), 2, 1.0, 1.02},
        {"a manual tempo of 0 counts as none", song(120, 0.0), -2, 1.0, 0.98},
        {"up to the top", song(120), 2, 1.29, 1.3},
        {"no tempo", song(std::nullopt), 2, 1.0, 1.02},
        {"no song", nullptr, -2, 1.0, 0.98},
        {"no tempo, no step", song(std::nullopt), 0, 1.013, 1.013},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DOUBLE_EQ(stepSpeedByBpm(c.track.get(), c.step, c.speed, 0.02), c.expected);
    }
    EXPECT_DOUBLE_EQ(stepTempo(song(120).get(), true, 1.0), 122.0 / 120);
    EXPECT_DOUBLE_EQ(stepTempo(nullptr, false, 0.71), 0.7);
}

TEST(Tempo, TheTargetTempoStepMovesByOneBpmAndStopsAtTheBounds)
{
    // Unlike the step above, this one does not round first: 120 at 1.005 gives (120.6 + 1) / 120.
    const struct {
        const char* what;
        double step, tempo, speed, expected;
    } cases[] = {
        {"faster from 120 BPM", 1, 120, 1.0, 121.0 / 120},
        {"slower from 120 BPM", -1, 120, 1.0, 119.0 / 120},
        {"from an unrounded tempo, not from its rounding", 1, 120, 1.005, (120 * 1.005 + 1) / 120},
        {"a step past the top stops there", 1, 100, 1.295, 1.3},
        {"a step past the bottom stops there", -1, 100, 0.705, 0.7},
        {"at the top", 1, 120, 1.3, 1.3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DOUBLE_EQ(targetTempoStep(c.step, c.tempo, c.speed), c.expected);
    }
    // Ten steps up and ten back land where they started.
    double speed = 1.0;
    // Ten steps at 97 BPM reach about 1.103, below the 1.3 limit. A clamped step would lose part
    // of the way and the return would miss 1.0.
    for (int i = 0; i < 10; ++i)
        speed = targetTempoStep(1, 97, speed);
    for (int i = 0; i < 10; ++i)
        speed = targetTempoStep(-1, 97, speed);
    EXPECT_NEAR(speed, 1.0, 1e-12);

    // Speeds within a hair of a bound count as being on it: 0.7000005 can go no slower, 0.70001
    // still can. Rounding errors thus do not leave a step open that would change nothing visible.
    const struct {
        double speed;
        bool slower, faster;
    } bounds[] = {{0.7, false, true}, {0.7000005, false, true}, {0.70001, true, true}, {1.0, true, true},
                  {1.2999995, true, false}, {1.29999, true, true}, {1.3, true, false}};
    for (const auto& b : bounds) {
        EXPECT_EQ(targetTempoCanSlow(b.speed), b.slower) << b.speed;
        EXPECT_EQ(targetTempoCanSpeedUp(b.speed), b.faster) << b.speed;
    }
}

TEST(Tempo, TheReadoutShowsTheTempoBesideTheMultiplier)
{
    // 120 × 1.05 gives 126 BPM. Both halves sit in their own direction isolates (U+2068 to
    // U+2069), so right-to-left text around them cannot reorder them; the multiplier alone has
    // none.
    EXPECT_EQ(speedReadout(song(120).get(), 1.05), QString::fromUtf8("\u2068126 BPM\u2069 \u00B7 \u20681.05\u00D7\u2069"));
    EXPECT_EQ(speedReadout(song(std::nullopt).get(), 1.05), QString::fromUtf8("1.05\u00D7"));
    EXPECT_EQ(formatSpeedMultiplier(1.0), QString::fromUtf8("1.00\u00D7"));
    EXPECT_DOUBLE_EQ(effectiveBpm(song(120).get(), 1.1).value_or(0), 132.0);
    EXPECT_EQ(effectiveBpm(nullptr, 1.1), std::nullopt);
}

} // namespace
} // namespace fc
