// The Now tab's rules from tables: the layout at its limits, the header's rows in order, who may take
// the audio, the headline with its swap place, the plan line, the clock and its rail texts with the
// preview and commit rule, the tempo row, the transport's labels, the up-next card, the glow's
// geometry and the headline switch's curves.
#include "screens/nowplaying/now_tab/now_tab_rules.h"

#include "util/library/tempo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace now_tab_rules_test { // a batched build compiles this file with others

using namespace fc;
using namespace fc::screens;
using namespace std::chrono_literals;
using protocol::Ptr;
using protocol::QueueItem;
using protocol::Room;
using protocol::UploadTrack;

namespace {

// Removes the bidi isolate marks U+2068 and U+2069, which are invisible in a failure message but
// make a comparison with a plain literal fail. The text comes in by value, so the model's own
// string stays as it was.
QString plain(QString text)
{
    return text.remove(QChar(0x2068)).remove(QChar(0x2069));
}

// User and device ids are derived from the connection id, so member("c1", true) has device "d-c1",
// the one room() names as the master's. Leaving out `online` gives nullopt, which is a different
// case from an explicit false: the audio rules below treat the two differently.
Ptr<protocol::Member> member(std::string conn, bool master, std::optional<bool> online = {})
{
    return std::make_shared<const protocol::Member>(protocol::Member({.userId = "u-" + conn,
                                                                      .displayName = conn,
                                                                      .connId = conn,
                                                                      .deviceId = "d-" + conn,
                                                                      .deviceKind = protocol::DeviceKind::desktop,
                                                                      .joinedAt = 0,
                                                                      .isMaster = master,
                                                                      .online = online,
                                                                      .lastSeenAt = std::nullopt,
                                                                      .libraryShareLevel = protocol::MemberLibraryShareLevel::none}));
}

// The room names "c1" as its master connection whatever the members' own flags say. A test can
// therefore build a room whose master fields and isMaster flags disagree, as the "nobody flagged
// master" case does. Without a third argument no item is active.
Room room(protocol::PtrList<protocol::Member> members, protocol::PtrList<QueueItem> queue = {}, std::optional<std::string> active = {})
{
    return Room({.id = "r1",
                 .joinCode = "ABCDEF",
                 .name = "Floor",
                 .hostUserId = "u",
                 .masterDeviceId = "d-c1",
                 .masterConnId = "c1",
                 .createdAt = 0,
                 .members = std::move(members),
                 .queue = std::move(queue),
                 .activeItemId = std::move(active),
                 .playbackMode = protocol::PlaybackMode::play_all,
                 .playing = false,
                 .queueDefaults = std::make_shared<const protocol::QueueDefaults>(
                     protocol::QueueDefaults({.fadeStartAtMs = 0, .fadeDurationMs = 0, .defaultSpacerMs = 0}))});
}

// The defaults describe an ordinary 200 s song at 120 BPM outside any dance, round or social, so a
// case names just what differs. Designated initializers must follow the declaration order, so a
// new field has to go where the existing cases still compile.
struct SongSpec {
    std::string id = "i1";
    std::string title = "Moon River";
    std::optional<std::string> artist = "Henry Mancini";
    std::optional<double> bpm = 120;
    std::optional<std::int64_t> durationMs = 200'000;
    std::optional<std::string> folder = {};
    std::optional<std::string> round = {};
    std::optional<std::string> roundName = {};
    std::optional<std::string> heatName = {};
    std::optional<std::string> social = {};
    bool random = false;
};

// Turns a spec into a queue entry holding its own track, with the track id derived from the entry
// id. The optional fields pass through unchanged, so an absent length, artist or tempo reaches the
// rules as absent and not as zero or an empty text.
Ptr<QueueItem> song(const SongSpec& s)
{
    UploadTrack::Fields track{.id = "t-" + s.id, .userId = "u", .sortOrder = 1, .blobSha = std::string(64, 'a'), .title = s.title};
    track.detectedBpm = s.bpm;
    track.artist = s.artist;
    track.durationMs = s.durationMs;
    QueueItem::Fields fields;
    fields.id = s.id;
    fields.addedByUserId = "u";
    fields.kind = protocol::QueueItemKind::track;
    fields.track = std::make_shared<const UploadTrack>(track);
    fields.folderName = s.folder;
    fields.roundInstanceId = s.round;
    fields.roundName = s.roundName;
    fields.heatName = s.heatName;
    // Songs with a heat name share the heat id "h1", which pause() uses as well. That is what puts
    // separately built items into one heat in the plan line test.
    fields.heatInstanceId = s.heatName ? std::optional<std::string>("h1") : std::nullopt;
    // The social's id doubles as its name here, so a test that sets `social` gets both fields
    // filled or both empty.
    fields.socialInstanceId = s.social;
    fields.socialName = s.social;
    // The presence of this object is what marks an entry as a random pick. Without it the swap
    // button has no place in the headline and the up-next card offers no swap id.
    if (s.random)
        fields.randomSource = std::make_shared<const protocol::QueueRandomSource>(
            protocol::QueueRandomSource({.kind = protocol::QueueRandomSourceKind::folder, .folderId = "f1", .ownerId = "u"}));
    return std::make_shared<const QueueItem>(std::move(fields));
}

// A break stores 30 s in every mode, the clap mode included. So where a clap break shows no time,
// the rule has looked at the mode and not at a missing length. Passing a round also fills in
// "Bronze", "Heat 1" and "h1", the names the plan line test gives its songs.
Ptr<QueueItem> pause(std::string id, protocol::SpacerMode mode, std::optional<std::string> round = {})
{
    QueueItem::Fields fields;
    fields.id = std::move(id);
    fields.addedByUserId = "u";
    fields.kind = protocol::QueueItemKind::spacer;
    fields.spacer = std::make_shared<const protocol::QueueItemSpacer>(protocol::QueueItemSpacer({.durationMs = 30'000, .mode = mode}));
    fields.roundInstanceId = round;
    fields.roundName = round ? std::optional<std::string>("Bronze") : std::nullopt;
    fields.heatInstanceId = round ? std::optional<std::string>("h1") : std::nullopt;
    fields.heatName = round ? std::optional<std::string>("Heat 1") : std::nullopt;
    return std::make_shared<const QueueItem>(std::move(fields));
}

} // namespace

// The two answers have separate limits. Compact begins below 340 wide or below 680 high, while
// fill needs a height of at least 520 and a text scale of at most 1.35.
TEST(NowTabRules, LayoutAtItsLimits)
{
    struct Case {
        double w, h, scale;
        bool compact, fill;
    };
    // Neighbouring cases sit on both sides of a limit: 340×680 is roomy, and one less in either
    // direction is compact. 390×520 still fills at 1.35 and stops at 1.36. 800×1000 at 1.36 shows
    // that a large box can be roomy and still not fill.
    const Case cases[] = {
        {340, 680, 1.0, false, true}, {339, 680, 1.0, true, true},  {340, 679, 1.0, true, true},
        {390, 520, 1.35, true, true}, {390, 520, 1.36, true, false}, {800, 1000, 1.36, false, false},
        {390, 519, 1.0, true, false}, {800, 1000, 1.0, false, true},
    };
    for (const Case& c : cases) {
        const NowLayout layout = nowLayoutOf(c.w, c.h, c.scale);
        EXPECT_EQ(layout.compact, c.compact) << c.w << "×" << c.h << " at " << c.scale;
        EXPECT_EQ(layout.fill, c.fill) << c.w << "×" << c.h << " at " << c.scale;
    }
}

// The rows are tried in order, so a case fills in more than its own row needs to prove which one
// wins. The "lost" device still carries a master's name and plays is true, yet the lost text comes
// out.
TEST(NowTabRules, HeaderTakesTheFirstRowThatApplies)
{
    using Icon = NowHeaderLine::Icon;
    const QString studio = QStringLiteral("Studio");
    struct Case {
        const char* what;
        AudioDevice device;
        bool plays;
        Icon icon;
        QString text;
    };
    // A reconnecting device keeps its text even with plays set to true, so that row stands before
    // the playing ones. An empty AudioDevice falls through to the same icon and text as a lost
    // one. In the other rows `plays` picks between "Playing" and "Audio plays" and leaves the icon
    // alone.
    const Case cases[] = {
        {"lost", {.lost = true, .masterName = studio}, true, Icon::castOutlined, QStringLiteral("No device is playing audio")},
        {"reconnecting", {.masterName = studio, .reconnecting = true}, true, Icon::sync, QStringLiteral("Reconnecting to Studio\u2026")},
        {"here and playing", {.selfPlaying = true}, true, Icon::speaker, QStringLiteral("Playing on this device")},
        {"here, quiet", {.selfPlaying = true}, false, Icon::speaker, QStringLiteral("Audio plays on this device")},
        {"nobody known (outside a room)", {}, true, Icon::castOutlined, QStringLiteral("No device is playing audio")},
        {"elsewhere, playing", {.masterName = studio}, true, Icon::cast, QStringLiteral("Playing on Studio")},
        {"elsewhere, quiet", {.masterName = studio}, false, Icon::cast, QStringLiteral("Audio plays on Studio")},
    };
    for (const Case& c : cases) {
        const NowHeaderLine line = nowHeaderLineOf(c.device, c.plays);
        EXPECT_EQ(line.icon, c.icon) << c.what;
        EXPECT_EQ(line.text, c.text) << c.what;
    }
    // The second argument says whether a social is running. The pill takes the place of the line
    // only when the device is neither lost nor reconnecting, so those two states stay readable
    // during a social.
    EXPECT_TRUE(nowHeaderShowsPill({.masterName = studio}, true));
    EXPECT_FALSE(nowHeaderShowsPill({.lost = true}, true)) << "a lost device keeps its line";
    EXPECT_FALSE(nowHeaderShowsPill({.reconnecting = true}, true));
    EXPECT_FALSE(nowHeaderShowsPill({.masterName = studio}, false));
}

// Taking the audio needs a room, a member entry for this connection that is not marked offline,
// and another connection as the present master.
TEST(NowTabRules, WhoMayTakeTheAudioAndTheMenuEntries)
{
    struct Case {
        const char* what;
        std::optional<Room> r;
        std::optional<std::string> conn;
        bool may;
    };
    // In the second case c2 has no online value and may take the audio; in the fifth it has an
    // explicit false and may not. An unknown state therefore counts as present. "c9" has no entry
    // in the room at all and is refused.
    const Case cases[] = {
        {"no room", std::nullopt, "c2", false},
        {"another connection plays", room({member("c1", true), member("c2", false)}), "c2", true},
        {"this connection plays", room({member("c1", true), member("c2", false)}), "c1", false},
        {"nobody flagged master", room({member("c1", false), member("c2", false)}), "c2", true},
        {"own member offline", room({member("c1", true), member("c2", false, false)}), "c2", false},
        {"not a member", room({member("c1", true)}), "c9", false},
    };
    // The rule takes a pointer where null means no room, so the optional is unwrapped to an
    // address here. That address points into the table, which outlives the call.
    for (const Case& c : cases)
        EXPECT_EQ(nowMayTakeAudio(c.r ? &*c.r : nullptr, c.conn), c.may) << c.what;
    // The vectors are compared element by element, so this fixes the order of the entries as well
    // as which ones there are: playing here comes above the stage view.
    EXPECT_EQ(nowMenuActions(true), (std::vector{NowMenuAction::playHere, NowMenuAction::stage}));
    EXPECT_EQ(nowMenuActions(false), (std::vector{NowMenuAction::stage}));
}

// With a dance the folder name is the headline and the song's title moves to a line of its own.
// Without one the title moves up and its line stays empty, so the same text is not shown twice.
TEST(NowTabRules, HeadlineLinesAndWhereTheSwapButtonSits)
{
    using Place = NowHeadlineModel::SwapPlace;
    struct Case {
        const char* what;
        SongSpec spec;
        bool lost;
        QString headline, title, artist;
        Place swap;
        bool swapEnabled;
    };
    // The swap button sits on the lowest-ranked place that has text, looked up as title, then
    // artist, then headline. With "Waltz" and "Moon River" it goes beside the title although an
    // artist is there too. " Mancini " also shows that the artist is trimmed before it is shown.
    // Losing the audio keeps the place and turns the button off.
    const Case cases[] = {
        {"a dance: the dance as headline, title and artist under it",
         {.folder = "Waltz"}, false, "Waltz", "Moon River", "Henry Mancini", Place::none, false},
        {"no dance: the title as headline, no title line", {}, false, "Moon River", "", "Henry Mancini", Place::none, false},
        {"a song in a round never shows its artist",
         {.folder = "Waltz", .round = "r1"}, false, "Waltz", "Moon River", "", Place::none, false},
        {"a random pick with both lines: beside the title",
         {.folder = "Waltz", .random = true}, false, "Waltz", "Moon River", "Henry Mancini", Place::title, true},
        {"a random pick with neither line: beside the headline",
         {.artist = std::nullopt, .random = true}, false, "Moon River", "", "", Place::headline, true},
        {"a random pick with an artist only: beside the artist",
         {.artist = " Mancini ", .random = true}, false, "Moon River", "", "Mancini", Place::artist, true},
        {"lost audio: the swap shows disabled", {.folder = "Waltz", .random = true}, true, "Waltz", "Moon River", "Henry Mancini",
         Place::title, false},
    };
    for (const Case& c : cases) {
        // The song built here is released at the end of this statement, while the model is read in
        // the lines after it. The model must therefore hold its own copies of the texts.
        const NowHeadlineModel model = nowHeadlineOf(*song(c.spec), c.lost);
        EXPECT_EQ(model.headline, c.headline) << c.what;
        EXPECT_EQ(model.title, c.title) << c.what;
        EXPECT_EQ(model.artist, c.artist) << c.what;
        EXPECT_EQ(model.swap, c.swap) << c.what;
        EXPECT_EQ(model.swapEnabled, c.swapEnabled) << c.what;
    }
    // The clap mode has a name of its own; a silent break is just "Break". Neither has a track, so
    // the title and artist lines must come out empty instead of failing on the missing song.
    EXPECT_EQ(nowHeadlineOf(*pause("b", protocol::SpacerMode::clap), false).headline, QStringLiteral("Clap break"));
    const NowHeadlineModel silent = nowHeadlineOf(*pause("b", protocol::SpacerMode::silent), false);
    EXPECT_EQ(silent.headline, QStringLiteral("Break"));
    EXPECT_TRUE(silent.title.isEmpty() && silent.artist.isEmpty());
}

// The line joins heat, round, position in the heat and time left, and leaves out the parts it
// cannot work out. Items without a round give no line at all.
TEST(NowTabRules, PlanLineOfARoundAndNoneForASocial)
{
    // Both songs and the clap break share round "r1" and heat "h1", while the social's song has
    // neither. The queue order further down decides the positions.
    const auto first = song({.id = "a", .folder = "Waltz", .round = "r1", .roundName = "Bronze", .heatName = "Heat 1"});
    const auto second = song({.id = "b", .folder = "Tango", .round = "r1", .roundName = "Bronze", .heatName = "Heat 1"});
    const auto clap = pause("c", protocol::SpacerMode::clap, "r1");
    const auto social = song({.id = "s", .social = "Friday mix"});
    const Room r = room({member("c1", true)}, {first, second, clap, social}, "a");
    const std::optional<QString> line = nowPlanLineOf(r, *first, 200'000, 20, 1.0);
    // The line is dereferenced next, so an empty result has to end the test here.
    ASSERT_TRUE(line);
    // Three items of the queue belong to the heat, but the position reads "1 of 2": breaks are
    // left out of the count.
    EXPECT_TRUE(line->startsWith(QStringLiteral("Heat 1 \u00b7 Bronze \u00b7 1 of 2"))) << line->toStdString();
    EXPECT_FALSE(line->contains(QStringLiteral("left"))) << "the clap break has no play time, so the heat has none";
    EXPECT_FALSE(nowPlanLineOf(r, *social, 200'000, 0, 1.0)) << "items of a social get no plan line";
    EXPECT_FALSE(nowPlanLineOf(r, *song({.id = "x"}), 200'000, 0, 1.0)) << "no plan";
    // A break in the round: the names without a position, and no time left during a clap break.
    EXPECT_EQ(nowPlanLineOf(r, *clap, std::nullopt, 0, 1.0), QStringLiteral("Heat 1 \u00b7 Bronze"));
    // Without a clap break the time left is there.
    const Room timed = room({member("c1", true)}, {first, second}, "a");
    // The numbers are the song's length in milliseconds, the elapsed seconds and the speed. 200 s
    // less 50 s leaves 150 s, shown as 2:30. The first song lies before this one and adds nothing,
    // even though the room has it as the active item.
    EXPECT_EQ(nowPlanLineOf(timed, *second, 200'000, 50, 1.0), QStringLiteral("Heat 1 \u00b7 Bronze \u00b7 2 of 2 \u00b7 2:30 left"));
}

// One model feeds the countdown, the rail and the three texts read out for it: the current one and
// those for a step of 15 s up or down. All of them are time left, so a step up makes the number
// smaller.
TEST(NowTabRules, ClockTextsAndTheRail)
{
    const auto twenty = song({.durationMs = 20'000});
    struct Case {
        const char* what;
        Millis position;
        std::optional<Millis> duration;
        Ptr<QueueItem> item;
        QString countdown, current, up, down;
        double value;
        bool enabled;
    };
    // At 188 s of 200 s the rail stands at 188 ÷ 200 = 0.94. A step up would reach 203 s and is
    // held at the end, and a step down reaches 173 s with 27 s left. Past the end, 25 s is first
    // cut to the length of 20 s: a step down then lands on 5 s with 15 s left, where the uncut
    // position would have given 10 s.
    const Case cases[] = {
        {"12 s left: a step up reads none left", 188s, 200s, song({}), "0:12", "0:12 left", "0:00 left", "0:27 left", 0.94, true},
        {"10 s into 20 s: a step down reads the length", 10s, 20s, twenty, "0:10", "0:10 left", "0:00 left", "0:20 left", 0.5, true},
        {"no player duration: the song's stored length", 10s, std::nullopt, twenty, "0:10", "0:10 left", "0:00 left", "0:20 left", 0.5,
         true},
        {"a silent break: its stored length", 5s, std::nullopt, pause("b", protocol::SpacerMode::silent), "0:25", "0:25 left",
         "0:10 left", "0:30 left", 5.0 / 30, true},
        {"no length at all", 5s, std::nullopt, song({.durationMs = std::nullopt}), "--:--", "--:--", "--:--", "--:--", 0, false},
        {"past the end", 25s, 20s, twenty, "0:00", "0:00 left", "0:00 left", "0:15 left", 1, true},
    };
    for (const Case& c : cases) {
        // The empty braces are a preview without a value, so the texts follow the player's
        // position. The two flags before them are clap listening and whether the player can be
        // steered.
        const NowClockModel model = nowClockOf(c.position, c.duration, c.item.get(), false, true, {});
        EXPECT_EQ(model.kind, NowClockModel::Kind::countdown) << c.what;
        EXPECT_EQ(model.countdown, c.countdown) << c.what;
        EXPECT_EQ(model.currentText, c.current) << c.what;
        EXPECT_EQ(model.upText, c.up) << c.what;
        EXPECT_EQ(model.downText, c.down) << c.what;
        EXPECT_NEAR(model.railValue, c.value, 1e-9) << c.what;
        EXPECT_EQ(model.railEnabled, c.enabled) << c.what;
        EXPECT_FALSE(model.dragging) << c.what;
    }
    // A song the player cannot steer shows its position without taking input.
    EXPECT_FALSE(nowClockOf(10s, 20s, twenty.get(), false, false, {}).railEnabled);
    // The clap wait.
    const auto clap = pause("c", protocol::SpacerMode::clap);
    // A clap break gives the clap kind although 30 s are stored on it, so there is no countdown to
    // show. The listening flag changes the model within that kind, and a null item gives the kind
    // none.
    EXPECT_EQ(nowClockOf(0s, std::nullopt, clap.get(), false, true, {}).kind, NowClockModel::Kind::clap);
    EXPECT_TRUE(nowClockOf(0s, std::nullopt, clap.get(), true, true, {}).listening);
    EXPECT_EQ(nowClockOf(0s, std::nullopt, nullptr, false, true, {}).kind, NowClockModel::Kind::none);

    // A preview bound to the active item shows; one bound to another is ignored.
    const NowClockModel previewing = nowClockOf(2s, 20s, twenty.get(), false, true, {0.75, "i1"});
    // The preview replaces the position for the rail and the countdown alike: 0.75 of 20 s is 15
    // s, so 0:05 is left while the player is still at 2 s.
    EXPECT_TRUE(previewing.dragging);
    EXPECT_EQ(previewing.countdown, QStringLiteral("0:05"));
    EXPECT_DOUBLE_EQ(previewing.railValue, 0.75);
    const NowClockModel stale = nowClockOf(2s, 20s, twenty.get(), false, true, {0.75, "other"});
    // Bound to "other", the same preview is dropped and the real position returns: 20 s less 2 s
    // is 0:18. This keeps a drag begun on one song from moving the next song's clock.
    EXPECT_FALSE(stale.dragging);
    EXPECT_EQ(stale.countdown, QStringLiteral("0:18"));
}

// Committing turns a rail fraction into milliseconds, provided the preview belongs to the active
// item. No preview id counts as a tap and is accepted; a different id gives no seek.
TEST(NowTabRules, CommitNudgeAndRailGeometry)
{
    EXPECT_EQ(nowCommitSeekMs(1.0, 200'000, "i1", "i1"), 200'000) << "the right end seeks the length";
    EXPECT_EQ(nowCommitSeekMs(0.0, 200'000, std::nullopt, "i1"), 0) << "a tap has no preview";
    EXPECT_EQ(nowCommitSeekMs(0.5, 200'000, "i1", "i2"), std::nullopt) << "the item changed mid-drag";
    // A nudge is held within the song: 190 s + 15 s stops at 200 s and 10 s − 15 s stops at 0.
    EXPECT_EQ(nowNudgeSeekMs(190s, 15s, 200'000), 200'000);
    EXPECT_EQ(nowNudgeSeekMs(10s, -15s, 200'000), 0);
    EXPECT_EQ(nowNudgeSeekMs(100s, 15s, 200'000), 115'000);
    // Pointer positions outside the rail are held at 0 or 1. A rail that has not been laid out yet
    // has width 0 and gives 0, so nothing is divided by zero.
    EXPECT_EQ(nowRailFraction(-5, 300), 0);
    EXPECT_EQ(nowRailFraction(300, 300), 1);
    EXPECT_EQ(nowRailFraction(150, 300), 0.5);
    EXPECT_EQ(nowRailFraction(10, 0), 0) << "no width";
    // The left edge is value × width less half the thumb: 0 − 7 = −7, 300 − 10 = 290 and 150 − 7 =
    // 143. The thumb's centre thus stays on the value, which is why it may reach past both ends.
    EXPECT_EQ(nowThumbLeft(0, 300, 14), -7) << "overhangs the start by half";
    EXPECT_EQ(nowThumbLeft(1, 300, 20), 290) << "overhangs the end by half";
    EXPECT_EQ(nowThumbLeft(0.5, 300, 14), 143);
}

// A song with a known tempo is read and stepped in BPM, one without it as a multiplier and in
// percent. The steppers stop at 0.7 and 1.3.
TEST(NowTabRules, TempoRow)
{
    using audio::PlaybackSupport;
    const auto at128 = song({.bpm = 128});
    const auto at120 = song({.bpm = 120});
    const auto none = song({.bpm = std::nullopt});
    struct Case {
        const char* what;
        double speed;
        Ptr<QueueItem> item;
        PlaybackSupport support;
        QString readout, slower, faster;
        bool slowerEnabled, fasterEnabled;
        QString semantics;
    };
    // 1.015625 is 130 ÷ 128, so the readout says 130 BPM while the label rounds to 1.02×. The
    // limits allow for rounding noise: 1.299999, a millionth short of the top, already disables
    // faster, but 0.700002 still allows slower. At 1.299999 without a tempo the label says TEMPO,
    // because the readout itself is the multiplier there.
    const Case cases[] = {
        {"128 BPM at normal speed", 1.0, at128, PlaybackSupport::uploaded, "128 BPM", "2 BPM slower", "2 BPM faster", true, true,
         "Tempo 128 BPM, TEMPO"},
        {"off normal: the multiplier in the label", 1.015625, at128, PlaybackSupport::uploaded, "130 BPM", "2 BPM slower",
         "2 BPM faster", true, true, "Tempo 130 BPM, 1.02\u00d7"},
        {"at the bottom limit", 0.7, at120, PlaybackSupport::uploaded, "84 BPM", "2 BPM slower", "2 BPM faster", false, true,
         "Tempo 84 BPM, 0.70\u00d7"},
        {"just above the bottom limit", 0.700002, at120, PlaybackSupport::youtubeRemote, "84 BPM", "2 BPM slower",
         "2 BPM faster", true, true, "Tempo 84 BPM, 0.70\u00d7"},
        {"at the top limit", 1.299999, none, PlaybackSupport::appleMusicRemote, "1.30\u00d7", "2% slower", "2% faster", true,
         false, "Tempo 1.30\u00d7, TEMPO"},
        {"no tempo at normal speed", 1.0, none, PlaybackSupport::uploaded, "1.00\u00d7", "2% slower", "2% faster", true, true,
         "Tempo 1.00\u00d7, TEMPO"},
        {"a song the player cannot steer", 1.1, at120, PlaybackSupport::unsupported, "132 BPM", "2 BPM slower", "2 BPM faster",
         false, false, "Tempo 132 BPM, 1.10\u00d7"},
    };
    for (const Case& c : cases) {
        const NowTempoModel model = nowTempoOf(c.speed, c.item.get(), c.support, false);
        EXPECT_TRUE(model.visible) << c.what;
        // The readout and the spoken label go through plain(), since their numbers may carry
        // isolate marks; the stepper labels are compared as they are.
        EXPECT_EQ(plain(model.readout), c.readout) << c.what;
        EXPECT_EQ(model.slowerLabel, c.slower) << c.what;
        EXPECT_EQ(model.fasterLabel, c.faster) << c.what;
        EXPECT_EQ(model.slowerEnabled, c.slowerEnabled) << c.what;
        EXPECT_EQ(model.fasterEnabled, c.fasterEnabled) << c.what;
        EXPECT_EQ(plain(model.semanticsLabel), c.semantics) << c.what;
        // The hint is present exactly where the song can be steered, so an unsupported song is not
        // announced as adjustable.
        EXPECT_EQ(model.semanticsHint.has_value(), c.support != PlaybackSupport::unsupported) << c.what;
    }
    // The label follows the speed: "Reset" at 1.0 and the multiplier at any other speed tested
    // here.
    EXPECT_EQ(nowTempoOf(1.0, none.get(), PlaybackSupport::uploaded, false).offLabel, QStringLiteral("Reset"));
    EXPECT_EQ(nowTempoOf(1.1, at120.get(), PlaybackSupport::uploaded, false).offLabel, QStringLiteral("1.10\u00d7"));
    // The row is hidden for a lost device, for a break and for no item, even though the speed is
    // normal in all three.
    EXPECT_FALSE(nowTempoOf(1.0, at120.get(), PlaybackSupport::uploaded, true).visible) << "no device plays the audio";
    EXPECT_FALSE(nowTempoOf(1.0, pause("b", protocol::SpacerMode::silent).get(), PlaybackSupport::spacer, false).visible);
    EXPECT_FALSE(nowTempoOf(1.0, nullptr, PlaybackSupport::uploaded, false).visible);
    // The steps the steppers take.
    EXPECT_DOUBLE_EQ(stepSpeedByBpm(at128->track().get(), 2, 1.0, kNowFallbackStep), 130.0 / 128);
    // 0.71 × 120 is 85.2 BPM, and two BPM less comes to about 83. 83 ÷ 120 is roughly 0.692, below
    // the limit, so the result is exactly 0.7.
    EXPECT_DOUBLE_EQ(stepSpeedByBpm(at120->track().get(), -2, 0.71, kNowFallbackStep), 0.7) << "83 ÷ 120 clamped";
    // Without a track there is no tempo to step by, so the fallback step of 0.02 is added to the
    // speed.
    EXPECT_DOUBLE_EQ(stepSpeedByBpm(nullptr, 2, 1.0, kNowFallbackStep), 1.02);
}

// The label of the next button depends on the third and fourth flags: neither gives "Next", the
// third alone "Skip break", both together "Fade to next song". The last flag is the lost device
// and takes the action away.
TEST(NowTabRules, TransportAndUpNext)
{
    EXPECT_EQ(nowTransportOf(true, true, false, false, false).nextLabel, QStringLiteral("Next"));
    EXPECT_EQ(nowTransportOf(true, true, true, true, false).nextLabel, QStringLiteral("Fade to next song"));
    EXPECT_EQ(nowTransportOf(true, true, true, false, false).nextLabel, QStringLiteral("Skip break"));
    EXPECT_FALSE(nowTransportOf(true, true, false, false, true).acts) << "lost: nothing to press";
    EXPECT_FALSE(nowTransportOf(true, false, false, false, false).playing) << "playing only with control";

    using audio::UpNextKind;
    struct Case {
        const char* what;
        audio::UpNextPreview preview;
        bool visible;
        QString text;
        std::optional<std::string> swap;
    };
    // The card offers a swap just for a listed song that is itself a random pick, and hands back
    // that entry's id, here "n". A pick not yet drawn has no entry, so it has text but nothing to
    // swap. With no pool name the separator dot goes too.
    const Case cases[] = {
        {"nothing next", {}, false, "", std::nullopt},
        {"a random pick with its pool", {{}, UpNextKind::randomPick, QStringLiteral("Waltz")}, true, "Random pick \u00b7 Waltz",
         std::nullopt},
        {"a random pick without a pool", {{}, UpNextKind::randomPick, QString()}, true, "Random pick", std::nullopt},
        {"a clap break: no swap", {{pause("c", protocol::SpacerMode::clap)}, UpNextKind::items}, true, "Clap break", std::nullopt},
        {"a break", {{pause("c", protocol::SpacerMode::filler)}, UpNextKind::items}, true, "Break", std::nullopt},
        {"a dance's random song", {{song({.id = "n", .folder = "Tango", .random = true})}, UpNextKind::items}, true,
         "Tango \u00b7 Moon River", std::string("n")},
        {"a song without a dance", {{song({.id = "n"})}, UpNextKind::items}, true, "Moon River", std::nullopt},
    };
    for (const Case& c : cases) {
        const NowUpNextModel model = nowUpNextOf(c.preview);
        EXPECT_EQ(model.visible, c.visible) << c.what;
        EXPECT_EQ(model.text, c.text) << c.what;
        EXPECT_EQ(model.swapItemId, c.swap) << c.what;
    }
}

// The orb is centred across the width and 0.24 of the way down. Its radius is the smaller of two
// bounds, so it shrinks with the box in both directions.
TEST(NowTabRules, GlowGeometryAndHeadlineSwitch)
{
    const GlowOrb tall = glowOrbOf(390, 844);
    EXPECT_DOUBLE_EQ(tall.center.x(), 195);
    EXPECT_DOUBLE_EQ(tall.center.y(), 0.24 * 844);
    // For 390×844 the bounds are 1.25 × 195 = 243.75 and 0.62 × 390 = 241.8, so the second one
    // wins.
    EXPECT_DOUBLE_EQ(tall.radius, std::min(1.25 * 195, 0.62 * 390)) << "the smaller of the two bounds";
    const GlowOrb wide = glowOrbOf(800, 300);
    // For 800×300 the centre is 0.24 × 300 = 72 from the top, nearer than the 400 to either side,
    // so the radius is 1.25 × 72 = 90.
    EXPECT_DOUBLE_EQ(wide.radius, 1.25 * 72);
    // The check is for "not above zero" rather than equality, as that is the condition under which
    // there is nothing to draw.
    EXPECT_FALSE(glowOrbOf(0, 500).radius > 0) << "nothing to paint";

    // Both opacities take the fraction of the whole switch. The new headline is still hidden at
    // 0.1, partly in at 0.2 and full by 0.4; the old one starts full and is gone at 0.25. With
    // 0.25 standing for 0.75 s, the whole switch takes 3 s.
    EXPECT_EQ(nowHeadlineInOpacity(0.1), 0);
    EXPECT_EQ(nowHeadlineInOpacity(0.4), 1);
    EXPECT_GT(nowHeadlineInOpacity(0.2), 0);
    EXPECT_EQ(nowHeadlineOutOpacity(0), 1);
    EXPECT_EQ(nowHeadlineOutOpacity(0.25), 0) << "gone after its first 0.75 s";
    EXPECT_GT(nowHeadlineOutOpacity(0.1), 0);
    // Ease-in runs below the straight line and ease-out above it, and ease-in-out crosses it in
    // the middle. These comparisons would catch two curves being exchanged without fixing their
    // exact values.
    EXPECT_NEAR(nowEaseInOut(0.5), 0.5, 1e-6);
    EXPECT_LT(nowEaseIn(0.3), 0.3);
    EXPECT_GT(nowEaseOut(0.3), 0.3);
}
} // namespace now_tab_rules_test
