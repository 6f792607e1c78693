// The mini bar's and the player sheet's rules from tables: the fling that opens the sheet (from
// event timestamps), the subtitle, the progress bar, the cover side and the badge, and the cover
// flight's path and states.
#include "screens/nowplaying/player_sheet_rules.h"

#include "util/library/bidi.h"

#include <gtest/gtest.h>

namespace fc::screens {
namespace player_sheet_rules_test { // a batched build compiles this file with others
namespace {

using namespace std::chrono_literals;
using protocol::QueueItem;

// Checks the mini bar's and the sheet's rules as plain calls, with no window, clock or player: a
// test lays out its inputs, calls the rule and compares the result. Two of the rules keep state
// and need their calls in order: a fling tracker takes a press, moves and a release, and a flight
// machine is started, launched and then told the route's status. The rules about songs get theirs
// from one builder, which turns the few fields a case names into a whole queue item. A case that
// names none is an uploaded song with nothing known about it.
struct SongSpec {
    std::string source = "upload";
    std::optional<std::string> artist{};
    std::optional<double> bpm{};
    std::optional<std::int64_t> durationMs{};
    std::optional<std::string> roundLabel{};
    std::optional<std::string> socialLabel{};
    std::optional<std::string> folderName{};
};

// Picks the track type by the source's text: spotify and youtube get their own, and any other
// text, the default included, becomes an upload. The item owns the track, so a raw pointer from
// track().get() stays good only as long as the caller keeps the item.
protocol::Ptr<QueueItem> itemOf(const SongSpec& s)
{
    protocol::Ptr<protocol::Track> track;
    if (s.source == "spotify")
        track = std::make_shared<const protocol::SpotifyTrack>(protocol::SpotifyTrack::Fields{
            .id = "t1", .userId = "u1", .spotifyUri = "spotify:track:x", .title = "S", .artist = s.artist,
            .durationMs = s.durationMs, .detectedBpm = s.bpm});
    else if (s.source == "youtube")
        track = std::make_shared<const protocol::YouTubeTrack>(protocol::YouTubeTrack::Fields{
            .id = "t1", .userId = "u1", .youtubeVideoId = "v", .title = "Y", .artist = s.artist, .durationMs = s.durationMs,
            .detectedBpm = s.bpm});
    else
        track = std::make_shared<const protocol::UploadTrack>(protocol::UploadTrack::Fields{
            .id = "t1", .userId = "u1", .blobSha = std::string(64, 'a'), .title = "U", .artist = s.artist,
            .durationMs = s.durationMs, .detectedBpm = s.bpm});
    // The labels and the folder belong to the item, while artist, tempo and length belong to the
    // track; that is why the subtitle rule takes both.
    return std::make_shared<const QueueItem>(QueueItem::Fields{.id = "q1",
                                                               .addedByUserId = "u1",
                                                               .addedAt = 1,
                                                               .kind = protocol::QueueItemKind::track,
                                                               .track = std::move(track),
                                                               .roundLabel = s.roundLabel,
                                                               .folderName = s.folderName,
                                                               .socialLabel = s.socialLabel});
}

// Speeds are in pixels per second and negative means upwards, as y grows downwards. The limit is
// strict: −251 opens and −250 does not. After the table come the releases without a steady speed:
// a rest, a slow start, a tap and no press at all.
TEST(PlayerSheetRules, AFlingOpensThePlayerOnlyUpwardsAndFasterThan250)
{
    // Samples every 10 ms at a steady speed, released 10 ms after the last one.
    auto steady = [](double velocity, int samples) {
        FlingTracker tracker;
        double y = 400;
        quint64 at = 1'000;
        tracker.press(y, at);
        for (int i = 0; i < samples; ++i) {
            at += 10;
            // A step is 10 ms, a hundredth of a second, so it covers a hundredth of the velocity:
            // at −251 y falls by 2.51 each time, and nine moves plus the release travel 25.1 px in
            // 100 ms.
            y += velocity / 100.0;
            tracker.move(y, at);
        }
        at += 10;
        y += velocity / 100.0;
        // The optional holds a value here because a press came first.
        return *tracker.release(y, at);
    };
    struct Case {
        const char* what;
        double velocity;
        // Moves between the press and the release: 40 of them make a drag of 410 ms, far longer
        // than the 100 ms the tracker looks back.
        int samples;
        bool opens;
    };
    const Case cases[] = {
        {"up at 251 px/s", -251, 9, true},
        {"up at exactly 250 px/s", -250, 9, false},
        {"up fast", -1'200, 5, true},
        {"a slow drag up", -100, 40, false},
        {"a fling down", 900, 9, false},
    };
    for (const Case& c : cases) {
        const FlingTracker::Release release = steady(c.velocity, c.samples);
        // Even the shortest way in the table, 25 px, counts as a drag. This matters because a tap
        // opens the player without regard to speed.
        EXPECT_TRUE(release.dragged) << c.what;
        ASSERT_TRUE(release.velocity) << c.what;
        EXPECT_NEAR(*release.velocity, c.velocity, 0.01) << c.what;
        EXPECT_EQ(release.opensPlayer(), c.opens) << c.what;
    }

    // Fast up, then held still 60 ms before letting go: no velocity left.
    FlingTracker held;
    held.press(400, 0);
    held.move(300, 50);
    // The drag itself ran 100 px in 50 ms, 2000 px/s, so only the rest before the release keeps
    // the sheet shut. The velocity is present and zero, not absent.
    const FlingTracker::Release rested = *held.release(300, 110);
    EXPECT_TRUE(rested.dragged);
    EXPECT_EQ(rested.velocity, 0.0);
    EXPECT_FALSE(rested.opensPlayer());

    // Only the last 100 ms count: a slow start does not dilute a fast finish.
    FlingTracker late;
    late.press(400, 0);
    late.move(398, 400);
    late.move(390, 420);
    late.move(374, 460);
    late.move(366, 480);
    // From 398 at 400 ms to 358 at 500 ms is 40 px in 100 ms, −400 px/s. Over the whole press it
    // would be 42 px in 500 ms, −84 px/s, and the sheet would stay shut.
    const FlingTracker::Release finish = *late.release(358, 500);
    EXPECT_NEAR(*finish.velocity, -400, 0.01);
    EXPECT_TRUE(finish.opensPlayer());

    // A press that barely moves is a tap; a release without a press is nothing.
    FlingTracker tap;
    tap.press(400, 0);
    tap.move(404, 30);
    // A tap opens the player whatever its direction: this one ends 3 px lower than it began. The
    // release also ends the press, so the second one below finds nothing.
    EXPECT_TRUE(tap.release(403, 60)->opensPlayer());
    EXPECT_FALSE(tap.release(403, 70));
    // The same time for press and release (a synthetic click) is still a tap.
    tap.press(10, 5);
    // No time passes between the two events, so a speed could not be had by division; the answer
    // must not depend on one.
    EXPECT_TRUE(tap.release(10, 5)->opensPlayer());
}

// The dance comes from the first label that is not blank, in the order round, social, folder, and
// stands before the artist and the tempo. The source is named only when none of these is left.
TEST(PlayerSheetRules, TheSubtitleNamesTheDanceTheNewArtistTheTempoOrTheSource)
{
    const QString dot = QStringLiteral(" \u00b7 ");
    struct Case {
        const char* what;
        SongSpec song;
        double speed;
        QString subtitle;
    };
    // In the first case the trimmed label equals the artist except for capital letters, so the
    // artist is not repeated. The tempo is scaled by the speed: 128 × 1.015625 is exactly 130.
    const Case cases[] = {
        {"round label trimmed, same artist dropped, tempo isolated",
         {.artist = "cha cha", .bpm = 120, .roundLabel = "  Cha Cha  "}, 1.0, "Cha Cha" + dot + bidiIsolateValue(120)},
        {"a blank round label gives way to the social label",
         {.artist = "Orchestra", .roundLabel = "  ", .socialLabel = "Rumba", .folderName = "Latin"}, 1.0,
         "Rumba" + dot + "Orchestra"},
        {"the folder when nothing else names the dance", {.folderName = " Waltz "}, 1.0, "Waltz"},
        {"the tempo follows the speed", {.bpm = 128}, 1.015625, bidiIsolateValue(130)},
        {"an uploaded song with nothing", {}, 1.0, "Uploaded audio"},
        {"a blank artist counts as none", {.artist = "   "}, 1.0, "Uploaded audio"},
        {"a Spotify song with nothing", {.source = "spotify"}, 1.0, "Spotify"},
        {"a YouTube song with nothing", {.source = "youtube"}, 1.0, "YouTube"},
    };
    for (const Case& c : cases) {
        const auto item = itemOf(c.song);
        EXPECT_EQ(phoneMiniSubtitle(*item, item->track().get(), c.speed), c.subtitle) << c.what;
    }
}

TEST(PlayerSheetRules, TheProgressBarMeasuresAgainstTheLengthItKnows)
{
    const auto withLength = itemOf({.durationMs = 185'000});
    // Both items must outlive the table below, whose cases keep raw pointers to their tracks.
    const auto without = itemOf({});
    struct Case {
        const char* what;
        Millis position;
        std::optional<Millis> duration;
        const protocol::Track* song;
        bool loading;
        bool playing;
        MiniProgressLook look;
    };
    // 60 of 185 seconds is 0.324, given as 32 percent. At 200 of 185 the fraction stops at 1 and
    // the percent at 100, while the text still tells the true position, 3:20. While loading, the
    // percent is absent and the accent is off even though the player counts as playing.
    const Case cases[] = {
        {"1:00 of 3:05 from the engine", 60s, 185s, without->track().get(), false, true,
         {false, 60.0 / 185.0, true, "Playback progress, 1:00 of 3:05", 32}},
        {"the song's own length", 60s, std::nullopt, withLength->track().get(), false, false,
         {false, 60.0 / 185.0, false, "Playback progress, 1:00 of 3:05", 32}},
        {"no length at all: an empty bar", 60s, std::nullopt, without->track().get(), false, true,
         {false, 0, true, "Playback progress, 1:00 of 0:00", 0}},
        {"past the end is held at the end", 200s, 185s, nullptr, false, true,
         {false, 1.0, true, "Playback progress, 3:20 of 3:05", 100}},
        {"loading runs without a value", 5s, 185s, nullptr, true, true, {true, 0, false, "Track loading", std::nullopt}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(miniProgressLookOf(c.position, c.duration, c.song, c.loading, c.playing), c.look) << c.what;
}

TEST(PlayerSheetRules, TheCoverSideAndTheBadge)
{
    EXPECT_DOUBLE_EQ(sheetCoverSide(342, 700), 294);     // the width wins on a phone
    EXPECT_DOUBLE_EQ(sheetCoverSide(592, 900), 378);     // 0.42 of the height on a tall medium window
    // 0.42 of 100 would be 42, so the floor of 96 decides.
    EXPECT_DOUBLE_EQ(sheetCoverSide(400, 100), 96);      // never under 96 while the width allows
    EXPECT_DOUBLE_EQ(sheetCoverSide(20, 900), 0);        // nor below nothing
    // The cover takes what the rest leaves of the sheet, up to its own side.
    EXPECT_DOUBLE_EQ(sheetFittedCoverSide(310, 400, 764), 310); // room to spare: the side stands
    // The arguments are the wanted side, the height of the rest and the height of the sheet. 764 −
    // 525 leaves 239; above, 764 − 400 leaves 364, more than is wanted; below, 764 − 700 leaves
    // 64, which is lifted to 96.
    EXPECT_DOUBLE_EQ(sheetFittedCoverSide(310, 525, 764), 239); // a long title and the tempo: it gives way
    EXPECT_DOUBLE_EQ(sheetFittedCoverSide(310, 700, 764), 96);  // never under 96 while the side allows
    EXPECT_DOUBLE_EQ(sheetFittedCoverSide(60, 700, 764), 60);   // a side under 96 stays what it is
    EXPECT_DOUBLE_EQ(sheetFittedCoverSide(0, 700, 764), 0);
    // The box is as high as the cover's side until that passes 220, where it stops.
    EXPECT_DOUBLE_EQ(sheetBreakBoxHeight(294), 220);
    EXPECT_DOUBLE_EQ(sheetBreakBoxHeight(150), 150);

    const auto tempo = itemOf({.bpm = 128});
    // The badge scales like the subtitle's tempo. For a song without a tempo it is absent, not
    // zero.
    EXPECT_EQ(bpmBadgeValue(tempo->track().get(), 1.015625), 130);
    EXPECT_EQ(bpmBadgeValue(tempo->track().get(), 1.0), 128);
    EXPECT_EQ(bpmBadgeValue(itemOf({})->track().get(), 1.0), std::nullopt);
}

// Progress outside 0 to 1 is held at the nearer end, so a value that overshoots cannot carry the
// copy past the large cover.
TEST(PlayerSheetRules, TheCopyMovesFromTheMiniCoverToTheLargeOneOnAnEaseOutCubic)
{
    const QRectF start(12, 780, 44, 44);
    const QRectF target(48, 120, 294, 294);
    EXPECT_EQ(coverFlightRect(start, target, 0), start);
    EXPECT_EQ(coverFlightRect(start, target, 1), target);
    EXPECT_EQ(coverFlightRect(start, target, -0.5), start);
    EXPECT_EQ(coverFlightRect(start, target, 1.5), target);
    // Half-way in time is seven eighths of the way: 1 − 0.5³.
    const QRectF half = coverFlightRect(start, target, 0.5);
    // That puts the left edge at 43.5 and the width at 262.75.
    EXPECT_DOUBLE_EQ(half.left(), 12 + (48 - 12) * 0.875);
    EXPECT_DOUBLE_EQ(half.width(), 44 + (294 - 44) * 0.875);
    double lastWidth = 0;
    // Seventeen samples from 0 to 1: equal widths in a row pass, a shrinking copy does not.
    for (int i = 0; i <= 16; ++i) {
        const QRectF now = coverFlightRect(start, target, i / 16.0);
        EXPECT_GE(now.width(), lastWidth);
        lastWidth = now.width();
    }
}

TEST(PlayerSheetRules, TheFlightLandsOnAnyStatusButForward)
{
    struct Case {
        const char* what;
        bool start, mounted, animation, completed, sized;
        CoverFlightState afterLaunch;
    };
    // To fly, a case needs a start rectangle, a mounted sheet, a route animation still running and
    // a target with a size; each other row takes away one of these. Without a start the machine
    // rests; any other refusal lands it at once, so that the large cover shows.
    const Case cases[] = {
        {"no start rectangle", false, true, true, false, true, CoverFlightState::resting},
        {"a running entrance", true, true, true, false, true, CoverFlightState::flying},
        {"the entrance already over", true, true, true, true, true, CoverFlightState::landed},
        {"no route animation", true, true, false, false, true, CoverFlightState::landed},
        {"a target without a size", true, true, true, false, false, CoverFlightState::landed},
        {"gone before the launch", true, false, true, false, true, CoverFlightState::landed},
    };
    for (const Case& c : cases) {
        CoverFlightMachine machine = CoverFlightMachine::start(c.start);
        // With a start rectangle the large cover is hidden before the launch already, so it does
        // not appear ahead of the copy.
        EXPECT_EQ(machine.artworkVisible(), !c.start) << c.what;
        machine.launch(c.mounted, c.animation, c.completed, c.sized);
        EXPECT_EQ(machine.state, c.afterLaunch) << c.what;
        EXPECT_EQ(machine.hasCopy(), c.afterLaunch == CoverFlightState::flying) << c.what;
        EXPECT_EQ(machine.artworkVisible(), c.afterLaunch != CoverFlightState::flying) << c.what;
    }
    CoverFlightMachine flying = CoverFlightMachine::start(true);
    flying.launch(true, true, false, true);
    // True means the route still runs forward. False stands for any other status, a finished
    // entrance as well as a closing sheet, and ends the flight.
    flying.routeStatus(true);
    EXPECT_EQ(flying.state, CoverFlightState::flying);
    flying.routeStatus(false);
    EXPECT_EQ(flying.state, CoverFlightState::landed);
    EXPECT_TRUE(flying.artworkVisible());
}

} // namespace
} // namespace player_sheet_rules_test
} // namespace fc::screens
