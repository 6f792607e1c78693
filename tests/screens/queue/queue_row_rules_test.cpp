// The song and break rows' rules without widgets, from tables: what each tier shows, the second
// line, the menus, the break pill, the reveal state on virtual time, the swipe decision from
// timestamped samples (mirrored in right-to-left layouts) and the lifted look.
#include "screens/queue/rows/queue_row_rules.h"

#include "protocol/json_fields.h"
#include "virtual_time.h"
#include "util/library/bidi.h"

#include <gtest/gtest.h>

namespace queue_row_rules_test { // a batched build compiles this file with others

using namespace std::chrono_literals;
using namespace fc;
using namespace fc::screens;
using protocol::Json;

namespace {

// Tracks are made by parsing JSON, not by filling fields. Each of the four sources handled here
// adds its own reference field, and a tempo that is not given leaves its key out instead of
// writing null. The length of 185'000 ms is 185 s, which is the 3:05 of the second-line test.
protocol::Ptr<protocol::Track> trackOf(const std::string& source, std::optional<double> manual = std::nullopt,
                                       std::optional<double> detected = std::nullopt, const std::string& id = "t1",
                                       const std::string& title = "Song")
{
    Json json = {{"source", source}, {"id", id}, {"userId", "u1"}, {"sortOrder", 1}, {"title", title}, {"durationMs", 185'000}, {"createdAt", 0}};
    if (source == "upload")
        json["blobSha"] = std::string(64, 'a');
    else if (source == "spotify")
        json["spotifyUri"] = "spotify:track:x";
    else if (source == "youtube")
        json["youtubeVideoId"] = "v";
    else if (source == "appleMusic") {
        json["appleMusicSongId"] = "am";
        json["storefront"] = "us";
    }
    if (manual)
        json["manualBpm"] = *manual;
    if (detected)
        json["detectedBpm"] = *detected;
    return protocol::Track::fromJson(json);
}

// An empty folder string still writes folderName, because the check is for presence and not for
// content, so a case can tell an empty name from a missing one. The track is turned back into JSON
// and parsed again as part of the entry.
protocol::Ptr<protocol::QueueItem> songItem(const protocol::Ptr<protocol::Track>& track, std::optional<std::string> folder = std::nullopt)
{
    Json json = {{"id", "q1"}, {"addedByUserId", "u1"}, {"addedAt", 0}, {"kind", "track"}, {"track", track->toJson()}};
    if (folder)
        json["folderName"] = *folder;
    return std::make_shared<const protocol::QueueItem>(protocol::QueueItem::fromJson(json));
}

// One break per table row. An unset member leaves its JSON key out, while a 0 or an empty string
// is written, so the pill table can tell absent from empty. The cases use designated initializers,
// which must follow the declaration order: moving a member can stop them compiling.
struct BreakSpec {
    std::optional<std::string> mode;
    // 90 s, the 1:30 in the texts of cases that give no length of their own.
    std::int64_t ms = 90'000;
    std::optional<std::int64_t> beeps = std::nullopt;
    std::optional<std::string> song = std::nullopt, playlist = std::nullopt, folder = std::nullopt;
};

protocol::Ptr<protocol::QueueItem> breakItem(const BreakSpec& spec)
{
    // The length, mode and beeps belong to the spacer object, the filler ids to the entry around
    // it. The spacer is copied into the entry's JSON below, so it has to be complete before that.
    Json spacer = {{"durationMs", spec.ms}};
    if (spec.mode)
        spacer["mode"] = *spec.mode;
    if (spec.beeps)
        spacer["countInBeeps"] = *spec.beeps;
    Json json = {{"id", "b1"}, {"addedByUserId", "u1"}, {"addedAt", 0}, {"kind", "spacer"}, {"spacer", spacer}};
    if (spec.song)
        json["fillerTrackId"] = *spec.song;
    if (spec.playlist)
        json["fillerPlaylistId"] = *spec.playlist;
    if (spec.folder)
        json["fillerFolderId"] = *spec.folder;
    return std::make_shared<const protocol::QueueItem>(protocol::QueueItem::fromJson(json));
}

TEST(QueueRowRules, SongFeaturesByTierPointerKindAndOwner)
{
    struct Case {
        double width;
        bool mouse;
        std::string source;
        bool active;
        bool own;
        // Written by position: tempo placement, adder mark, a flag that is true for a mouse from
        // width 420 up, source dot, tap. Swapping two of the bools in SongRowFeatures would still
        // compile and change what these rows mean.
        SongRowFeatures expected;
    };
    using P = QueueTempoPlacement;
    // The widths sit on both sides of each edge: 419 against 420, where the tempo first shows as
    // inline text, and 619 against 620, where it moves to a column and the adder mark joins it.
    // Uploads have no source dot at any width, the other sources do unless the row is active.
    const Case cases[] = {
        {400, true, "upload", false, false, {P::none, false, false, false, true}},
        {400, false, "spotify", false, false, {P::none, false, false, true, true}},
        {419, true, "youtube", false, false, {P::none, false, false, true, true}},
        {420, true, "youtube", false, false, {P::inlineText, false, true, true, true}},
        {560, true, "appleMusic", false, false, {P::inlineText, false, true, true, true}},
        {560, false, "upload", false, false, {P::inlineText, false, false, false, true}},
        {619, true, "upload", false, false, {P::inlineText, false, true, false, true}},
        {620, true, "upload", false, false, {P::column, true, true, false, true}},
        {800, true, "spotify", false, true, {P::column, false, true, true, true}},  // own entries: no adder mark
        {800, false, "spotify", true, false, {P::column, true, false, false, false}}, // active: no dot, no tap
        {800, true, "upload", true, true, {P::column, false, true, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " mouse " << c.mouse << " " << c.source << " active " << c.active << " own " << c.own);
        // The track pointer belongs to a temporary that lives until the end of this full
        // expression. Pulling the get() out into a variable of its own would leave it dangling.
        EXPECT_EQ(songRowFeatures(ui::QueueRowLayout::forWidth(c.mouse, c.width), trackOf(c.source).get(), c.active, c.own), c.expected);
    }
    // A song entry without its song: no source dot, the rest as for any song.
    EXPECT_EQ(songRowFeatures(ui::QueueRowLayout::forWidth(true, 800), nullptr, false, false),
              (SongRowFeatures{P::column, true, true, false, true}));
}

TEST(QueueRowRules, SecondLineTexts)
{
    struct Case {
        std::optional<double> manual, detected;
        std::optional<std::string> folder;
        QueueTempoPlacement tempo;
        QString tempoText, numbers, text;
    };
    using P = QueueTempoPlacement;
    // A manual tempo wins over a detected one and is rounded to a whole number: 127.6 beside a
    // detected 120 reads 128. The detected 99.5 counts when there is no manual value, and rounds
    // up to 100.
    const QString bpm128 = bidiIsolateValue(128);
    const Case cases[] = {
        {127.6, 120, std::string("Cha cha"), P::inlineText, bpm128, bpm128 + "  3:05", "Cha cha"},
        {127.6, 120, std::nullopt, P::column, bpm128, bpm128 + "  3:05", ""},
        {std::nullopt, 99.5, std::nullopt, P::inlineText, bidiIsolateValue(100), bidiIsolateValue(100) + "  3:05", ""},
        {std::nullopt, std::nullopt, std::nullopt, P::column, "", "3:05", ""},     // the column stays empty
        {std::nullopt, std::nullopt, std::nullopt, P::inlineText, "", "3:05", ""}, // only the time
        {127.6, 120, std::string(""), P::none, "", "3:05", ""},                    // compact: never the tempo
    };
    for (const Case& c : cases) {
        const QueueRowMeta meta = queueRowMeta(*songItem(trackOf("upload", c.manual, c.detected), c.folder), c.tempo);
        EXPECT_EQ(meta.tempo, c.tempoText);
        EXPECT_EQ(meta.time, QStringLiteral("3:05"));
        // The tempo and the time are joined by two spaces. Without a tempo text the separator goes
        // too, leaving just the time.
        EXPECT_EQ(meta.numbers(), c.numbers);
        EXPECT_EQ(meta.text(), c.text);
        // The columns flag follows the requested placement and not the presence of a tempo, so a
        // song without one still reports columns.
        EXPECT_EQ(meta.columns, c.tempo == P::column);
    }
    // The expected values above come from the same helper as the code's, so this checks the
    // readable part once against a literal. It uses contains, so characters added around the value
    // do not matter.
    EXPECT_TRUE(bpm128.contains(QStringLiteral("128 BPM")));
    // Folder and artist are joined by " · " only when both are there.
    QueueRowMeta both{.folder = "Waltz", .artist = "Band"};
    EXPECT_EQ(both.text(), QStringLiteral("Waltz \u00b7 Band"));
    EXPECT_EQ((QueueRowMeta{.artist = "Band"}).text(), QStringLiteral("Band"));
}

TEST(QueueRowRules, MenusPerRowKind)
{
    const auto labels = [](const std::vector<QueueRowMenuEntry>& entries) {
        QStringList out;
        for (const auto& entry : entries)
            out << entry.label;
        return out;
    };
    int ran = 0;
    // The callbacks store 1 to 4 in the order the menu is expected to list them. onStartHere is
    // set as well, yet no entry is expected for it in either menu.
    QueueRowActions all{.onStartHere = [] {}, .onRemove = [&] { ran = 4; }, .onPlayNext = [&] { ran = 1; }, .onReroll = [&] { ran = 2; },
                        .onEditSettings = [&] { ran = 3; }};
    const auto song = songRowMenu(all);
    EXPECT_EQ(labels(song), (QStringList{"Play next", "Swap song", "Song settings", "Remove"}));
    for (int i = 0; i < 4; ++i) {
        // Running entry i must store i + 1, which ties each label to its own callback. Comparing
        // labels alone would miss two actions that were swapped.
        song[std::size_t(i)].onTap();
        EXPECT_EQ(ran, i + 1);
    }
    QueueRowActions active = all;
    // An empty callback is how a caller says that an action is not offered: its entry is left out,
    // not shown disabled.
    active.onPlayNext = {};
    active.onReroll = {};
    EXPECT_EQ(labels(songRowMenu(active)), (QStringList{"Song settings", "Remove"}));
    // All the callbacks are set here, so it is the break menu itself that leaves out playing next
    // and swapping.
    EXPECT_EQ(labels(breakRowMenu(all)), (QStringList{"Break settings", "Remove"}));
}

TEST(QueueRowRules, BreakPillTable)
{
    // Names the ids in the table can resolve: two folders, one song and, below, one playlist. The
    // id s-gone is left out on purpose for the cases where a song no longer exists.
    const Json libraryJson = {
        {"userId", "u1"},
        {"folders", Json::array({{{"id", "f-latin"}, {"userId", "u1"}, {"name", "Latin"}, {"sortOrder", 1}, {"createdAt", 0}},
                                 {{"id", "f-room"}, {"userId", "u1"}, {"name", "Room music"}, {"sortOrder", 2}, {"createdAt", 0}}})},
        {"tracks", Json::array({trackOf("upload", std::nullopt, std::nullopt, "s-soft", "Soft piano")->toJson()})}};
    const auto library = std::make_shared<const protocol::Library>(protocol::Library::fromJson(libraryJson));
    const protocol::PtrList<protocol::Playlist> playlists = {std::make_shared<const protocol::Playlist>(protocol::Playlist::fromJson(
        {{"id", "p1"}, {"userId", "u1"}, {"name", "Warm-up"}, {"sortOrder", 1}, {"items", Json::array()}, {"createdAt", 0}, {"updatedAt", 0}}))};
    // The room's own filler is the folder f-room. A break without filler ids borrows it, which
    // gives the text "from Room music".
    const auto defaults = std::make_shared<const protocol::QueueDefaults>(protocol::QueueDefaults::fromJson(
        {{"fadeStartAtMs", 0}, {"fadeDurationMs", 0}, {"defaultSpacerMs", 10'000}, {"fillerFolderId", "f-room"}}));

    struct Case {
        const char* name;
        BreakSpec spec;
        QString text;
        BreakGlyph glyph;
        // False passes a null defaults pointer, so there is no room filler to borrow.
        bool withDefaults = true;
    };
    const QString dot = QStringLiteral(" \u00b7 ");
    // The filler cases follow one order. An own song that resolves gives its title, else an own
    // folder or playlist gives "from" and its name. The room's folder comes in when the break has
    // no own ids, and an empty id counts as none. With s-gone and f-latin the song fails and the
    // text becomes "from Latin"; with s-gone alone nothing is added, though the room has music.
    const Case cases[] = {
        {"clap 0 ms", {.mode = "clap", .ms = 0}, "Clap break", BreakGlyph::raisedHand},
        {"clap 90 s", {.mode = "clap"}, "Clap break \u00b7 max 1:30", BreakGlyph::raisedHand},
        {"clap with beeps", {.mode = "clap", .beeps = 4}, "Clap break \u00b7 max 1:30 \u00b7 4\u266a", BreakGlyph::raisedHand},
        {"silent with music ids", {.mode = "silent", .ms = 30'000, .song = "s-soft"}, "Break \u00b7 0:30", BreakGlyph::timer},
        {"no beeps at 0", {.mode = "silent", .beeps = 0}, "Break \u00b7 1:30", BreakGlyph::timer},
        {"filler, room's music", {.mode = "filler"}, "Break \u00b7 1:30" + dot + "from Room music", BreakGlyph::timer},
        {"no mode counts as filler", {.mode = std::nullopt, .beeps = 4}, "Break \u00b7 1:30" + dot + "4\u266a" + dot + "from Room music",
         BreakGlyph::timer},
        {"own song", {.mode = "filler", .song = "s-soft"}, "Break \u00b7 1:30" + dot + "Soft piano", BreakGlyph::timer},
        {"own playlist", {.mode = "filler", .playlist = "p1"}, "Break \u00b7 1:30" + dot + "from Warm-up", BreakGlyph::timer},
        {"own song gone, own folder", {.mode = "filler", .song = "s-gone", .folder = "f-latin"}, "Break \u00b7 1:30" + dot + "from Latin",
         BreakGlyph::timer},
        {"own ids naming nothing never borrow", {.mode = "filler", .song = "s-gone"}, "Break \u00b7 1:30", BreakGlyph::timer},
        {"empty own ids do borrow", {.mode = "filler", .song = "", .folder = ""}, "Break \u00b7 1:30" + dot + "from Room music",
         BreakGlyph::timer},
        {"no room", {.mode = "filler"}, "Break \u00b7 1:30", BreakGlyph::timer, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BreakPillText pill = breakPillText(*breakItem(c.spec), false, c.withDefaults ? defaults.get() : nullptr, library, playlists);
        EXPECT_EQ(pill.full(), c.text);
        EXPECT_EQ(pill.glyph, c.glyph);
        // With the second argument true the glyph is the equalizer in each case, clap breaks
        // included, so the playing state outranks the mode.
        EXPECT_EQ(breakPillText(*breakItem(c.spec), true, defaults.get(), library, playlists).glyph, BreakGlyph::equalizer);
    }
    EXPECT_EQ(queueRowAccessibleName(QStringLiteral("Break \u00b7 1:30"), false), QStringLiteral("Start here: Break \u00b7 1:30"));
    EXPECT_EQ(queueRowAccessibleName(QStringLiteral("Waltz"), true), QStringLiteral("Now playing: Waltz"));
}

TEST(QueueRowRules, RevealByHoverFocusAndFourSecondsAfterATouch)
{
    test::VirtualTime time;
    int changes = 0;
    // Declared after the clock and the counter, so it is destroyed before them while both are
    // still valid.
    RowRevealState reveal(time, [&] { ++changes; });
    EXPECT_FALSE(reveal.revealed());
    reveal.setHovered(true);
    EXPECT_TRUE(reveal.revealed());
    reveal.setFocused(true);
    reveal.setHovered(false);
    EXPECT_TRUE(reveal.revealed()); // focus keeps it
    reveal.setFocused(false);
    EXPECT_FALSE(reveal.revealed());
    // Four input changes give four calls, although revealed() flipped just twice: on at the first
    // hover and off when the focus left. The callback reports a change of input, not of the
    // result.
    EXPECT_EQ(changes, 4);

    reveal.revealForTouch();
    EXPECT_TRUE(reveal.touchRevealed());
    // One step short of the limit and then onto it: the reveal still holds at 3999 ms and is over
    // at exactly 4000 ms.
    time.advance(3999ms);
    EXPECT_TRUE(reveal.revealed());
    time.advance(1ms);
    EXPECT_FALSE(reveal.revealed());
    // A renewed touch starts the 4 s again.
    reveal.revealForTouch();
    // Touches at 0 and 3000 ms: at 6000 ms the first deadline of 4000 has long passed and the row
    // must still be revealed. It ends at 7000 ms, 4 s after the second touch.
    time.advance(3000ms);
    reveal.revealForTouch();
    time.advance(3000ms);
    EXPECT_TRUE(reveal.revealed());
    time.advance(1000ms);
    EXPECT_FALSE(reveal.revealed());
    // Dropping the state cancels its timer.
    {
        RowRevealState gone(time, [] {});
        gone.revealForTouch();
    }
    // Moves past the 4 s deadline of the destroyed state. There is no expectation here: a timer
    // left behind would call into a dead object, which would show as a crash or a sanitizer
    // report.
    time.advance(5000ms);
}

TEST(QueueRowRules, SwipeDecisionFromTimestampedSamples)
{
    struct Case {
        const char* name;
        SwipeRules rules;
        bool rtl;
        double travel;  // final x offset (row width 400)
        int durationMs; // from the press to the release, in 10 equal steps
        double dy = 0;
        std::optional<SwipeHintKind> action;
        // Swiping is the default because it is the phase just before the release, even for rows
        // that end without an action. Declined rows name their phase.
        SwipeTracker::Phase phase = SwipeTracker::Phase::swiping;
    };
    const SwipeRules song{.towardEnd = true, .towardStart = true};
    const SwipeRules pause{.towardEnd = false, .towardStart = true};
    // The share is taken of the 400 px row: 180 px is 45 % and passes the 40 % mark, 120 px is 30
    // % and does not. Speed can stand in for distance: 100 px in 80 ms is 1.25 px/ms and counts as
    // a fling, while the same 100 px in 600 ms is about 0.17 px/ms and springs back.
    const Case cases[] = {
        {"song 45 % toward the end", song, false, 180, 1000, 0, SwipeHintKind::playNext},
        {"song 45 % toward the start", song, false, -180, 1000, 0, SwipeHintKind::remove},
        {"song 30 % springs back", song, false, 120, 1000, 0, std::nullopt},
        {"quick fling under 40 %", song, false, 100, 80, 0, SwipeHintKind::playNext},
        {"slow and short", song, false, 100, 600, 0, std::nullopt},
        {"break toward the end", pause, false, 200, 1000, 0, std::nullopt, SwipeTracker::Phase::declined},
        {"break toward the start", pause, false, -200, 1000, 0, SwipeHintKind::remove},
        {"right-to-left: leftward is toward the end", song, true, -180, 1000, 0, SwipeHintKind::playNext},
        {"right-to-left break rightward removes", pause, true, 200, 1000, 0, SwipeHintKind::remove},
        {"right-to-left break leftward", pause, true, -200, 1000, 0, std::nullopt, SwipeTracker::Phase::declined},
        {"mostly vertical gives way", song, false, 60, 1000, 200, std::nullopt, SwipeTracker::Phase::declined},
        {"active row", {}, false, 300, 1000, 0, std::nullopt, SwipeTracker::Phase::declined},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SwipeTracker tracker;
        const QPointF start(200, 30);
        tracker.press(start, 1000, c.rules, c.rtl);
        SwipeTracker::Phase phase = tracker.phase();
        // Ten points on a straight line. For the mostly vertical case the first one is already (6,
        // 20), past the slop of 10 and steeper than wide, so the tracker can decline before any
        // sideways movement builds up.
        for (int i = 1; i <= 10; ++i)
            phase = tracker.move(start + QPointF(c.travel, c.dy) * (i / 10.0), 1000 + std::uint64_t(c.durationMs * i / 10), 10);
        EXPECT_EQ(phase, c.phase);
        if (phase == SwipeTracker::Phase::swiping) {
            // Exact comparison works because the last factor is 10 / 10.0, exactly 1, so the final
            // sample lies on the full travel without a rounding error.
            EXPECT_EQ(tracker.offset(), c.travel);
            // The hint is there during the swipe even in the cases that later spring back; whether
            // the action runs is settled at the release.
            EXPECT_TRUE(tracker.hint().has_value());
        } else {
            EXPECT_EQ(tracker.offset(), 0);
            EXPECT_FALSE(tracker.hint());
        }
        const auto outcome = tracker.release(start + QPointF(c.travel, c.dy), 1000 + std::uint64_t(c.durationMs), 400);
        EXPECT_EQ(outcome.action, c.action);
        // A release returns the tracker to idle with no offset whatever came before, a declined
        // gesture included.
        EXPECT_EQ(tracker.phase(), SwipeTracker::Phase::idle);
        EXPECT_EQ(tracker.offset(), 0);
    }

    // Within the slop nothing is decided; a swipe that comes back past its start shows no hint of
    // the forbidden side.
    SwipeTracker tracker;
    // A break in a left-to-right layout, so right is the forbidden side. The move to 105 is 5 px
    // and stays pending under the slop of 10; the move to 80 is 20 px to the left and starts the
    // swipe.
    tracker.press({100, 10}, 0, pause, false);
    EXPECT_EQ(tracker.move({105, 12}, 10, 10), SwipeTracker::Phase::pending);
    EXPECT_EQ(tracker.move({80, 12}, 20, 10), SwipeTracker::Phase::swiping);
    EXPECT_EQ(tracker.hint(), SwipeHintKind::remove);
    // Now 30 px right of the press. The offset is held at 0 instead of following the finger to the
    // forbidden side.
    tracker.move({130, 12}, 30, 10);
    EXPECT_EQ(tracker.offset(), 0);
    EXPECT_FALSE(tracker.hint());
    // A fling back toward the start after travelling right does not count for the other side.
    EXPECT_FALSE(tracker.release({130, 12}, 40, 400).action);

    // Swipe rules follow the plan.
    QueueRowPlan plan;
    plan.swipeToRemove = true;
    plan.swipeToPlayNext = true;
    EXPECT_EQ(swipeRulesFor(plan), song);
    // Both swipe flags stay set, so the missing swipe toward the end comes from isBreak alone.
    plan.isBreak = true;
    EXPECT_EQ(swipeRulesFor(plan), pause);
    plan.isBreak = false;
    // Being active overrides both flags: no direction is left.
    plan.active = true;
    EXPECT_FALSE(swipeRulesFor(plan).any());
}

TEST(QueueRowRules, LiftedLook)
{
    const LiftTransform rest = liftProxyTransform(0);
    // The tolerance allows for the floating-point error of the easing curve, which need not land
    // exactly on 0 and 1 at its ends.
    EXPECT_NEAR(rest.rise, 0, 1e-9);
    EXPECT_NEAR(rest.scale, 1, 1e-9);
    const LiftTransform full = liftProxyTransform(1);
    EXPECT_NEAR(full.rise, 2, 1e-9);
    EXPECT_NEAR(full.scale, 1.035, 1e-9);
    // Out-back overshoots on its way up.
    EXPECT_GT(liftProxyTransform(0.6).t, 1.0);
    // The scale goes past its final 1.035 together with t, so neither may be clamped to its end
    // value, or the overshoot would be lost.
    EXPECT_GT(liftProxyTransform(0.6).scale, 1.035);
}

} // namespace
} // namespace queue_row_rules_test
