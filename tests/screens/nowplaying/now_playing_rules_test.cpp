// The now-playing bar's choices from tables: the tier at and around every limit, the slots and
// padding, the stage, the pills, the box colour, the switch's two rows, the disc and the speed
// controls' limits and readouts.
#include "screens/nowplaying/now_playing_rules.h"

#include "protocol/room.h"

#include <gtest/gtest.h>

#include <memory>

namespace fc::screens {
namespace now_playing_rules_test { // a batched build compiles this file with others
namespace {

using audio::PlaybackSupport;
using audio::PlayerState;
using protocol::QueueItem;
using protocol::UploadTrack;

// The detected tempo comes first and the manual one second; nullopt in either place means the song
// lacks that tempo. The default id serves tests that look at tempo alone, while the switch key
// test passes its own to tell songs apart.
std::shared_ptr<const UploadTrack> song(std::optional<double> detected, std::optional<double> manual = std::nullopt,
                                        std::string id = "t1")
{
    UploadTrack::Fields fields{.id = std::move(id), .userId = "u", .sortOrder = 1, .blobSha = std::string(64, 'a'), .title = "Song"};
    fields.detectedBpm = detected;
    fields.manualBpm = manual;
    return std::make_shared<const UploadTrack>(fields);
}

// A null track makes a spacer item and a non-null one a track item, so kind and track cannot
// disagree in what the tests build.
std::shared_ptr<const QueueItem> itemOf(std::string id, protocol::Ptr<protocol::Track> track)
{
    QueueItem::Fields fields;
    fields.id = std::move(id);
    fields.addedByUserId = "u";
    // The kind has to be worked out before the next assignment moves the track away; after that
    // the test would read a moved-from pointer.
    fields.kind = track ? protocol::QueueItemKind::track : protocol::QueueItemKind::spacer;
    fields.track = std::move(track);
    return std::make_shared<const QueueItem>(std::move(fields));
}

// A null item stands for a player with nothing loaded. Playing defaults to false, so a case that
// leaves it out describes a paused player.
PlayerState stateOf(protocol::Ptr<QueueItem> item, PlaybackSupport support, bool playing = false)
{
    PlayerState::Fields fields;
    fields.item = std::move(item);
    fields.support = support;
    fields.playing = playing;
    return PlayerState(std::move(fields));
}

TEST(NowPlayingRules, TierIncludesEveryLimit)
{
    struct Case {
        const char* what;
        bool wide;
        // Kept apart from the width because it decides on its own: outside the console a 560 ×
        // 2000 area on a narrow window stays mini, although 520 × 280 on a wider window already
        // reaches compact. On the console the flag does not take hero away at 720 × 400.
        bool narrowWindow;
        double width;
        double maxHeight;
        TrackTier tier;
    };
    // Most rows sit on a limit or one unit below it. Hero needs both 720 width and 400 height.
    // Compact needs 256 height from 520 width up, but 308 on the console when narrower, so 519 ×
    // 300 falls to mini while 520 × 300 does not.
    const Case cases[] = {
        {"console 720 × 400", true, false, 720, 400, TrackTier::hero},
        {"console 719 × 400", true, false, 719, 400, TrackTier::compact},
        {"console 720 × 399", true, false, 720, 399, TrackTier::compact},
        {"console 719 × 256", true, false, 719, 256, TrackTier::compact},
        {"console 719 × 255", true, false, 719, 255, TrackTier::mini},
        {"console 519 × 300", true, false, 519, 300, TrackTier::mini},
        {"console 520 × 300", true, false, 520, 300, TrackTier::compact},
        {"console 519 × 308", true, false, 519, 308, TrackTier::compact},
        {"console on a narrow window", true, true, 720, 400, TrackTier::hero},
        {"phone tab, 599 window, very tall", false, true, 560, 2000, TrackTier::mini},
        {"tab on a 600 window, 520 content, 280", false, false, 520, 280, TrackTier::compact},
        {"tab on a 600 window, 519 content, 280", false, false, 519, 280, TrackTier::mini},
        {"tab never hero", false, false, 1400, 900, TrackTier::compact},
        {"tab 256 high at 520", false, false, 520, 256, TrackTier::compact},
        {"tab 255 high at 520", false, false, 520, 255, TrackTier::mini},
    };
    for (const Case& c : cases)
        EXPECT_EQ(trackTierFor(c.wide, c.narrowWindow, c.width, c.maxHeight), c.tier) << c.what;
}

TEST(NowPlayingRules, SlotsPaddingAndFlags)
{
    // These content heights are the tier limits less the wide padding of 14 above and below: 372 +
    // 28 = 400 for hero, 228 + 28 = 256 for compact, and 280 + 28 = 308 for compact under 520
    // wide.
    EXPECT_EQ(tierMinContentHeight(TrackTier::hero, 900), 372);
    EXPECT_EQ(tierMinContentHeight(TrackTier::compact, 520), 228);
    EXPECT_EQ(tierMinContentHeight(TrackTier::compact, 519), 280);
    // Mini has no minimum, which lets it be the tier left over when the others do not fit.
    EXPECT_EQ(tierMinContentHeight(TrackTier::mini, 519), std::nullopt);
    EXPECT_EQ(tierSlotFor(TrackTier::compact, 519), 308);

    // Either flag alone is enough for the tighter padding; the roomy one needs both to be off.
    EXPECT_EQ(barPaddingFor(true, false), (BarPadding{12, 10}));
    EXPECT_EQ(barPaddingFor(false, true), (BarPadding{12, 10}));
    EXPECT_EQ(barPaddingFor(false, false), (BarPadding{18, 14}));

    // Search counts only outside the console; phone compares the whole window's width.
    EXPECT_TRUE(isSearchCompact(false, true));
    EXPECT_FALSE(isSearchCompact(true, true));
    EXPECT_TRUE(isPhoneBar(false, 599));
    EXPECT_FALSE(isPhoneBar(false, 600));
    EXPECT_FALSE(isPhoneBar(true, 390));
}

TEST(NowPlayingRules, StageAndWhatTheControlsAllowFollowTheItem)
{
    const auto track = itemOf("q1", song(120));
    const auto spacer = itemOf("q2", nullptr);
    struct Case {
        const char* what;
        PlayerState state;
        BarStage stage;
        bool adjustable;
        // The first flag is set in rows that are really playing, the second stays set while
        // paused. Both drop when there is no item or the song is unsupported, whatever the player
        // reports.
        PlayPauseLook disc;
    };
    // A break can be played and paused like a song, but its speed cannot be adjusted. A playing
    // flag that outlives its item must not light the disc.
    const Case cases[] = {
        {"nothing", PlayerState(), BarStage::empty, false, {false, false}},
        {"nothing, playing flag left over", stateOf(nullptr, PlaybackSupport::uploaded, true), BarStage::empty, false,
         {false, false}},
        {"uploaded playing", stateOf(track, PlaybackSupport::uploaded, true), BarStage::track, true, {true, true}},
        {"video remote paused", stateOf(track, PlaybackSupport::youtubeRemote), BarStage::track, true, {false, true}},
        {"apple remote", stateOf(track, PlaybackSupport::appleMusicRemote, true), BarStage::track, true, {true, true}},
        {"unsupported but reported playing", stateOf(track, PlaybackSupport::unsupported, true), BarStage::track, false,
         {false, false}},
        {"break", stateOf(spacer, PlaybackSupport::spacer, true), BarStage::spacer, false, {true, true}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(barStageOf(c.state), c.stage) << c.what;
        EXPECT_EQ(speedAdjustable(c.state), c.adjustable) << c.what;
        EXPECT_EQ(playPauseLookOf(c.state), c.disc) << c.what;
    }
    EXPECT_TRUE(barUsesTint(BarStage::track));
    EXPECT_FALSE(barUsesTint(BarStage::spacer));
    EXPECT_FALSE(barUsesTint(BarStage::empty));
}

TEST(NowPlayingRules, StreamingSongsGetTheirPillUploadsNone)
{
    // Default fields are enough, since the pill follows the track's type. The temporary shared
    // pointer lives to the end of the full expression, so the raw pointer stays valid during the
    // call.
    EXPECT_EQ(sourcePillFor(std::make_shared<const protocol::SpotifyTrack>(protocol::SpotifyTrack::Fields{}).get()),
              (StreamingPillSpec{"Spotify", 0xFF1DB954}));
    EXPECT_EQ(sourcePillFor(std::make_shared<const protocol::YouTubeTrack>(protocol::YouTubeTrack::Fields{}).get()),
              (StreamingPillSpec{"YouTube", 0xFFFF0000}));
    EXPECT_EQ(
        sourcePillFor(std::make_shared<const protocol::AppleMusicTrack>(protocol::AppleMusicTrack::Fields{}).get()),
        (StreamingPillSpec{"Apple Music", 0xFFFA243C}));
    // Uploads and a null track both give no pill, so a caller may pass the current track without
    // checking it first.
    EXPECT_EQ(sourcePillFor(song(120).get()), std::nullopt);
    EXPECT_EQ(sourcePillFor(nullptr), std::nullopt);
}

TEST(NowPlayingRules, BoxTakesATenthOfTheTintOverTheSurface)
{
    // Without a tint the surface comes back unchanged. With one, channels are rounded to the
    // nearest value: 28.8 becomes 29, or 0x1D, where cutting off the fraction would give 0x1C.
    EXPECT_EQ(barBoxColor(std::nullopt, 0xFF202020), 0xFF202020u);
    // 0.1 × 255 + 0.9 × 32 = 54.3; 0.9 × 32 = 28.8
    EXPECT_EQ(barBoxColor(0xFFFF0000, 0xFF202020), 0xFF361D1Du);
    EXPECT_EQ(barBoxColor(0xFF202020, 0xFF202020), 0xFF202020u);
}

TEST(NowPlayingRules, SwitchKeyChangesWithItemOrSongAndRowsNeverOverlap)
{
    // The second item differs from the first in item id alone and the third in song id alone, so a
    // key that dropped either part would fail one of the comparisons below.
    const auto first = itemOf("q1", song(120, std::nullopt, "s1"));
    const auto sameSongNextItem = itemOf("q2", song(120, std::nullopt, "s1"));
    const auto swappedSong = itemOf("q1", song(120, std::nullopt, "s2"));
    EXPECT_EQ(trackSwitchKey("hero-meta-", *first), "hero-meta-q1-s1");
    EXPECT_NE(trackSwitchKey("track-", *first), trackSwitchKey("track-", *sameSongNextItem));
    EXPECT_NE(trackSwitchKey("track-", *first), trackSwitchKey("track-", *swappedSong));

    // Counting in whole numbers and dividing reaches 0, 0.5 and 1 exactly; adding 0.01 repeatedly
    // would drift past the midpoint, where both rows must be at zero.
    for (int i = 0; i <= 100; ++i) {
        const double t = i / 100.0;
        EXPECT_FALSE(leavingRowOpacity(t) > 0 && enteringRowOpacity(t) > 0) << t;
    }
    EXPECT_DOUBLE_EQ(leavingRowOpacity(0), 1);
    EXPECT_DOUBLE_EQ(leavingRowOpacity(0.5), 0);
    EXPECT_DOUBLE_EQ(enteringRowOpacity(0.5), 0);
    EXPECT_DOUBLE_EQ(enteringRowOpacity(1), 1);
    // At 0.75 the entering row is halfway through its own half, where a straight ramp would give
    // just 0.5.
    EXPECT_GT(enteringRowOpacity(0.75), 0.75); // eased out: most of the way by the middle of its half
}

TEST(NowPlayingRules, PulseAndTitleScale)
{
    // The larger pulse starts at 100 inclusive, so 99.9 already gets the smaller one.
    EXPECT_DOUBLE_EQ(pulsePeakScale(144), 1.035);
    EXPECT_DOUBLE_EQ(pulsePeakScale(100), 1.035);
    EXPECT_DOUBLE_EQ(pulsePeakScale(99.9), 1.03);
    EXPECT_DOUBLE_EQ(pulsePeakScale(56), 1.03);
    // Text scale is capped at 1.6 for the title, and smaller values such as 1.2 pass through.
    EXPECT_DOUBLE_EQ(heroTitleTextScale(2), 1.6);
    EXPECT_DOUBLE_EQ(heroTitleTextScale(1.2), 1.2);
}

TEST(NowPlayingRules, SpeedControlsStopAtTheirEnds)
{
    struct Case {
        double speed;
        bool enabled;
        SpeedControlsLook look;
    };
    // The step is the clamped speed's distance from 0.70 in hundredths, so 1.05 gives 35, and 1.40
    // is held at 1.30 and gives 60. Reset is off at exactly 1.00. Disabling turns off all three
    // buttons but keeps the slider where the speed puts it.
    const Case cases[] = {
        {0.70, true, {false, true, true, 0.70, 0}},
        {0.71, true, {true, true, true, 0.71, 1}},
        {1.00, true, {true, true, false, 1.00, 30}},
        {1.05, true, {true, true, true, 1.05, 35}},
        {1.30, true, {true, false, true, 1.30, 60}},
        {1.40, true, {true, false, true, 1.30, 60}},
        {0.50, true, {false, true, true, 0.70, 0}},
        {1.05, false, {false, false, false, 1.05, 35}},
    };
    for (const Case& c : cases) {
        // Compared field by field so that the slider value can use a floating-point tolerance
        // while the flags and the step must match exactly.
        const SpeedControlsLook look = speedControlsLookOf(c.speed, c.enabled);
        EXPECT_EQ(look.minusEnabled, c.look.minusEnabled) << c.speed;
        EXPECT_EQ(look.plusEnabled, c.look.plusEnabled) << c.speed;
        EXPECT_EQ(look.resetEnabled, c.look.resetEnabled) << c.speed;
        EXPECT_DOUBLE_EQ(look.sliderValue, c.look.sliderValue) << c.speed;
        EXPECT_EQ(look.sliderStep, c.look.sliderStep) << c.speed;
    }
    // The inverse of the step in the table above: 0.70 + 35 / 100 = 1.05, so a step and its speed
    // survive a round trip.
    EXPECT_DOUBLE_EQ(speedOfSliderStep(0), 0.70);
    EXPECT_DOUBLE_EQ(speedOfSliderStep(35), 1.05);
    EXPECT_DOUBLE_EQ(speedOfSliderStep(60), 1.30);
}

TEST(NowPlayingRules, ShortReadoutAndTheInlineWidthChoice)
{
    // 120 × 1.05 = 126. The invisible isolate characters around the text keep number and unit in
    // order inside right-to-left text, and are part of the expected string.
    const QString bpm126 = QStringLiteral("\u2068126 BPM\u2069");
    EXPECT_EQ(speedReadoutShort(song(120).get(), 1.05), bpm126);
    EXPECT_EQ(speedReadoutShort(song(100, 120).get(), 1.05), bpm126); // the manual tempo wins
    // With no tempo, or no track at all, the readout falls back to the speed itself with two
    // decimals. It is not held to the slider's range: 1.4 reads 1.40, not 1.30.
    EXPECT_EQ(speedReadoutShort(song(std::nullopt).get(), 1.05), QStringLiteral("1.05\u00D7"));
    EXPECT_EQ(speedReadoutShort(nullptr, 1.4), QStringLiteral("1.40\u00D7"));

    // The measured width is rounded up to a whole unit and one more is added, so 99.2 and 100 both
    // give 101.
    EXPECT_DOUBLE_EQ(readoutTextWidth(99.2), 101);
    EXPECT_DOUBLE_EQ(readoutTextWidth(100), 101);

    struct Case {
        double width, full, shortText;
        InlineReadoutChoice choice;
    };
    // When the full text does not fit, the width given is the short text's 70 or the row's width
    // less 156, whichever is smaller, and not below zero: 399 leaves 243 and keeps 70, while 100
    // would leave −56 and gives 0.
    const Case cases[] = {
        {400, 148, 70, {true, 148}},   // fits: 148 ≤ 400 − 252
        {399, 148, 70, {false, 70}},   // one short
        {200, 148, 70, {false, 44}},   // the short text cut to w − 156
        {157, 148, 70, {false, 1}},
        {156, 148, 70, {false, 0}},    // no room at all
        {100, 148, 70, {false, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(inlineReadoutChoice(c.width, c.full, c.shortText), c.choice) << c.width;
}

} // namespace
} // namespace now_playing_rules_test
} // namespace fc::screens
