// The big displays' rules from tables: who plays the room's audio seen from this device (last fit
// wins, selfPlaying only on this connection), the status line's rows in their order, the clock text,
// and the stage view's layouts, sizes, clock stats, text and up-next rows.
#include "screens/nowplaying/stage_shared.h"
#include "screens/stage/stage_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace stage_rules_test { // a batched build compiles this file with others

using namespace fc;
using namespace fc::screens;
using protocol::DeviceKind;
using protocol::Member;
using protocol::Ptr;
using protocol::QueueItem;
using protocol::Room;
using protocol::UploadTrack;

namespace {

// One room member as a table row writes it, in the order connection, device, master flag, online,
// name. Trailing fields may be left out, and {} in the online place leaves it unset, so {"c1",
// "d1", true, {}, "Studio"} is a master called Studio.
struct M {
    std::string conn;
    std::string device;
    bool master = false;
    // Unset is not the same as false. The rows below expect a member with no online value to count
    // as present, while one set to false is passed over when this device's own member is looked
    // for.
    std::optional<bool> online = std::nullopt;
    std::string name = "Ana";
};

// Builds the protocol record from a row. The user id comes from the name, so members left with the
// default name share "u-Ana"; the rules under test have to tell them apart by connection and
// device id.
Ptr<Member> member(const M& m)
{
    return std::make_shared<const Member>(Member({.userId = "u-" + m.name,
                                                  .displayName = m.name,
                                                  .connId = m.conn,
                                                  .deviceId = m.device,
                                                  .deviceKind = DeviceKind::desktop,
                                                  .joinedAt = 0,
                                                  .isMaster = m.master,
                                                  .online = m.online,
                                                  .lastSeenAt = std::nullopt,
                                                  .libraryShareLevel = protocol::MemberLibraryShareLevel::none}));
}

// Builds a whole room around the members. The master connection id stays "c1" whatever the members
// say, so the rows choose the master through the isMaster flag and choose the last known master
// device through masterDevice. Reconnecting stays unset unless a row gives it.
Room room(std::vector<M> members, std::string masterDevice = "d1", std::optional<bool> reconnecting = {},
          protocol::PtrList<QueueItem> queue = {}, std::optional<std::string> active = {})
{
    protocol::PtrList<Member> list;
    // The list keeps the order of the rows. The rule that the last member flagged master wins
    // depends on it.
    for (const M& m : members)
        list.push_back(member(m));
    return Room({.id = "r1",
                 .joinCode = "ABCDEF",
                 .name = "Floor",
                 .hostUserId = "u-Ana",
                 .masterDeviceId = std::move(masterDevice),
                 .masterConnId = "c1",
                 .createdAt = 0,
                 .members = std::move(list),
                 .queue = std::move(queue),
                 .activeItemId = std::move(active),
                 .playbackMode = protocol::PlaybackMode::play_all,
                 .playing = false,
                 .queueDefaults = std::make_shared<const protocol::QueueDefaults>(
                     protocol::QueueDefaults({.fadeStartAtMs = 0, .fadeDurationMs = 0, .defaultSpacerMs = 0})),
                 .masterReconnecting = reconnecting});
}

// An uploaded song whose id is derived from its title, so different titles give different tracks.
// A bpm of nullopt leaves the detected tempo unset, which is how the clock test gets a song
// without one.
std::shared_ptr<const UploadTrack> song(std::string title, std::optional<double> bpm, std::optional<std::string> artist = {})
{
    UploadTrack::Fields fields{.id = "t-" + title, .userId = "u", .sortOrder = 1, .blobSha = std::string(64, 'a'), .title = title};
    fields.detectedBpm = bpm;
    fields.artist = std::move(artist);
    return std::make_shared<const UploadTrack>(fields);
}

// The track may be null: that gives an entry of the track kind without its song, which the text
// test expects to keep its folder label and show an empty title.
Ptr<QueueItem> songItem(std::string id, Ptr<protocol::Track> track, std::optional<std::string> folder = {})
{
    QueueItem::Fields fields;
    fields.id = std::move(id);
    fields.addedByUserId = "u";
    fields.kind = protocol::QueueItemKind::track;
    fields.track = std::move(track);
    fields.folderName = std::move(folder);
    return std::make_shared<const QueueItem>(std::move(fields));
}

// A break of 30 seconds. It has a spacer and no track, and it can carry a folder name like a song,
// which the stage text and the up-next rows treat differently.
Ptr<QueueItem> breakItem(std::string id, std::optional<protocol::SpacerMode> mode, std::optional<std::string> folder = {})
{
    QueueItem::Fields fields;
    fields.id = std::move(id);
    fields.addedByUserId = "u";
    fields.kind = protocol::QueueItemKind::spacer;
    fields.spacer = std::make_shared<const protocol::QueueItemSpacer>(protocol::QueueItemSpacer({.durationMs = 30'000, .mode = mode}));
    fields.folderName = std::move(folder);
    return std::make_shared<const QueueItem>(std::move(fields));
}

// Stands in the tables for a connection id or device id that this client does not know yet.
const std::optional<std::string> kNone = std::nullopt;

} // namespace

TEST(AudioDevice, EachRoleByTheLastFitAndOnlyThisConnectionPlaysHere)
{
    struct Case {
        const char* what;
        // An unset room reaches the rule as a null pointer, which is a different input from a room
        // that exists with an empty member list. Both are expected to give the default record,
        // with nothing lost and no name.
        std::optional<Room> room;
        std::optional<std::string> connId, deviceId;
        AudioDevice expected;
    };
    // A member flagged master decides first: its name is shown, or selfPlaying is set when its
    // connection is this one. Without a flagged master, reconnecting keeps the name and offers
    // nothing, and otherwise the audio is lost. In the lost rows selfDeviceId is the device of
    // this connection's member ("d2-member"), or the client's own id ("d2") when that member is
    // offline or cannot be found.
    const Case cases[] = {
        {"no room", std::nullopt, "c2", "d2", {}},
        {"a room without members", room({}), "c2", "d2", {}},
        {"this connection is the master", room({{"c1", "d1", true}, {"c2", "d2"}}), "c1", "d1", {.selfPlaying = true}},
        {"another device is the master",
         room({{"c1", "d1", true, {}, "Studio"}, {"c2", "d2"}}),
         "c2", "d2", {.masterName = QStringLiteral("Studio")}},
        {"a second member on this device with another connection does not play here",
         room({{"c1", "d2", true, {}, "Studio"}, {"c2", "d2"}}),
         "c2", "d2", {.masterName = QStringLiteral("Studio")}},
        {"the last member flagged master wins",
         room({{"c1", "d1", true, {}, "First"}, {"c3", "d3", true, {}, "Last"}, {"c2", "d2"}}),
         "c2", "d2", {.masterName = QStringLiteral("Last")}},
        {"an unknown connection id plays nowhere", room({{"c1", "d1", true, {}, "Studio"}}), kNone, "d2",
         {.masterName = QStringLiteral("Studio")}},
        {"master left, a member still on its device, this device's own member",
         room({{"c1", "d1", false, {}, "Studio"}, {"c2", "d2-member"}}),
         "c2", "d2", {.lost = true, .masterName = QStringLiteral("Studio"), .selfDeviceId = "d2-member"}},
        {"master left, nobody on its device",
         room({{"c2", "d2"}}, "gone"),
         "c2", "d2", {.lost = true, .selfDeviceId = "d2"}},
        {"master left, the own member offline: this client's device id",
         room({{"c2", "d2-member", false, false}, {"c3", "d3"}}, "gone"),
         "c2", "d2", {.lost = true, .selfDeviceId = "d2"}},
        {"master left, no connection id: this client's device id",
         room({{"c3", "d3"}}, "gone"),
         kNone, "d2", {.lost = true, .selfDeviceId = "d2"}},
        {"master left and nothing is known of this device",
         room({{"c3", "d3"}}, "gone"),
         kNone, kNone, {.lost = true}},
        {"the master reconnects: the name of its device, no play-here",
         room({{"c1", "d1", false, {}, "Studio"}, {"c2", "d2"}}, "d1", true),
         "c2", "d2", {.masterName = QStringLiteral("Studio"), .reconnecting = true}},
        {"reconnecting is ignored while a member is flagged master",
         room({{"c1", "d1", true, {}, "Studio"}, {"c2", "d2"}}, "d1", true),
         "c2", "d2", {.masterName = QStringLiteral("Studio")}},
    };
    for (const Case& c : cases) {
        // The pointer goes straight into the optional held by the table, which outlives the call,
        // so no room is copied here.
        const AudioDevice got = audioDeviceOf(c.room ? &*c.room : nullptr, c.connId, c.deviceId);
        // The message spells out the fields of the result, with "-" for an unset optional, so a
        // failing row can be read without a debugger.
        EXPECT_EQ(got, c.expected) << c.what << ": lost " << got.lost << " reconnecting " << got.reconnecting << " self "
                                   << got.selfPlaying << " name " << got.masterName.value_or(QStringLiteral("-")).toStdString()
                                   << " id " << got.selfDeviceId.value_or("-");
        // Lost, reconnecting and selfPlaying exclude one another. This is checked on every row
        // apart from the expected record, so a new row with two of them set fails even if its
        // expectation says the same.
        EXPECT_LE(int(got.lost) + int(got.reconnecting) + int(got.selfPlaying), 1) << c.what;
    }
}

// Several rows set more than one fact at once, and that is what pins the order: lost beats an
// error and loading, reconnecting beats a stall, an error beats a stall, and a stall beats a
// degraded mode. When adding a state, add a row that also sets its neighbour in the order.
TEST(StageStatus, TheFirstRowThatAppliesInItsOrder)
{
    using Icon = StageStatus::Icon;
    using Tone = StageStatus::Tone;
    // The name picks the wording and the device id decides the button. With both, the line reads
    // "Studio disconnected" and offers play-here; the unnamed record below falls back to "No audio
    // device" and keeps the button.
    const AudioDevice lostNamed{.lost = true, .masterName = QStringLiteral("Studio"), .selfDeviceId = "d2"};
    const AudioDevice lostUnnamed{.lost = true, .selfDeviceId = "d2"};
    const AudioDevice member{.masterName = QStringLiteral("Studio")};
    // Without a master name the stall and degraded lines say "the studio computer" in its place.
    const AudioDevice memberNoName{};
    // The rows for the master set isMaster as well as this record, because the facts carry the two
    // separately.
    const AudioDevice master{.selfPlaying = true};
    struct Case {
        const char* what;
        StageStatusFacts facts;
        std::optional<StageStatus> expected;
    };
    // The last value of an expected status is whether the play-here button is offered, true only
    // in the two lost rows that know this device's id. An expected nullopt means no line at all,
    // as for the master whose stalled and degraded facts are relayed states meant for the other
    // devices. An offline bridge changes the loading text only for the master with a YouTube song.
    const Case cases[] = {
        {"healthy member", {.device = member}, std::nullopt},
        {"lost, a member still on the master device",
         {.device = lostNamed, .playerError = QStringLiteral("boom"), .loading = true},
         StageStatus{Icon::cast, QStringLiteral("Studio disconnected \u2014 playback paused"), Tone::onSurface, true}},
        {"lost, nobody on the master device",
         {.device = lostUnnamed},
         StageStatus{Icon::cast, QStringLiteral("No audio device \u2014 playback paused"), Tone::onSurface, true}},
        {"lost without this device's id: no button",
         {.device = {.lost = true}},
         StageStatus{Icon::cast, QStringLiteral("No audio device \u2014 playback paused"), Tone::onSurface, false}},
        {"reconnecting, named",
         {.device = {.masterName = QStringLiteral("Studio"), .reconnecting = true}, .stalled = true},
         StageStatus{Icon::sync, QStringLiteral("Reconnecting to Studio\u2026"), Tone::onSurfaceVariant, false}},
        {"reconnecting, unnamed",
         {.device = {.reconnecting = true}},
         StageStatus{Icon::sync, QStringLiteral("Reconnecting to the device playing audio\u2026"), Tone::onSurfaceVariant, false}},
        {"an engine error before the relayed states",
         {.device = member, .playerError = QStringLiteral("Something broke."), .stalled = true},
         StageStatus{Icon::error, QStringLiteral("Something broke."), Tone::error, false}},
        {"a member whose master is stalled and degraded sees the stall",
         {.device = member, .stalled = true, .degraded = "youtube_bridge_offline"},
         StageStatus{Icon::hourglass, QStringLiteral("Playback stalled on Studio \u2014 check that device"), Tone::onSurface, false}},
        {"stalled without a master name",
         {.device = memberNoName, .stalled = true},
         StageStatus{Icon::hourglass, QStringLiteral("Playback stalled on the studio computer \u2014 check that device"),
                     Tone::onSurface, false}},
        {"bridge offline",
         {.device = member, .stalled = false, .degraded = "youtube_bridge_offline"},
         StageStatus{Icon::info, QStringLiteral("YouTube bridge offline on Studio"), Tone::onSurface, false}},
        {"apple fallback",
         {.device = member, .degraded = "apple_fallback_youtube"},
         StageStatus{Icon::info, QStringLiteral("Apple Music unavailable on Studio \u2014 playing the YouTube version"), Tone::onSurface, false}},
        {"sign-in required",
         {.device = member, .degraded = "youtube_signin_required"},
         StageStatus{Icon::info, QStringLiteral("YouTube needs a sign-in on Studio"), Tone::onSurface, false}},
        {"an unknown reason, unnamed",
         {.device = memberNoName, .degraded = "tape_deck"},
         StageStatus{Icon::info, QStringLiteral("Reduced playback mode on the studio computer"), Tone::onSurface, false}},
        {"the master ignores relayed states",
         {.device = master, .isMaster = true, .stalled = true, .degraded = "tape_deck"},
         std::nullopt},
        {"an error on the master shows",
         {.device = master, .isMaster = true, .playerError = QStringLiteral("Deck failed.")},
         StageStatus{Icon::error, QStringLiteral("Deck failed."), Tone::error, false}},
        {"master, video song, bridge offline",
         {.device = master, .isMaster = true, .loading = true, .support = audio::PlaybackSupport::youtubeRemote,
          .youtubeBridgeOffline = true},
         StageStatus{Icon::info, QStringLiteral("Connecting the YouTube player\u2026"), Tone::onSurface, false}},
        {"a member's video song with an offline bridge of its own: buffering only",
         {.device = member, .loading = true, .support = audio::PlaybackSupport::youtubeRemote, .youtubeBridgeOffline = true},
         StageStatus{Icon::downloading, QStringLiteral("Buffering\u2026"), Tone::onSurfaceVariant, false}},
        {"master, uploaded song loading",
         {.device = master, .isMaster = true, .loading = true, .youtubeBridgeOffline = true},
         StageStatus{Icon::downloading, QStringLiteral("Buffering\u2026"), Tone::onSurfaceVariant, false}},
    };
    for (const Case& c : cases) {
        // The result is an optional, so a missing line and a wrong line both fail the comparison;
        // the message prints "none" for the first.
        const std::optional<StageStatus> got = stageStatusOf(c.facts);
        EXPECT_EQ(got, c.expected) << c.what << ": " << (got ? got->text.toStdString() : std::string("none"));
    }
}

TEST(StageClockText, WholeMinutesAndTruncatedSeconds)
{
    using std::chrono::milliseconds;
    // Minutes are not carried over into hours: 61 minutes and 5 seconds read "61:05". Seconds are
    // cut off and not rounded, so 59.9 seconds still read "0:59", and a negative time reads
    // "0:00".
    const std::pair<milliseconds, const char*> cases[] = {
        {milliseconds(0), "0:00"},
        {milliseconds(59'900), "0:59"},
        {milliseconds(61 * 60'000 + 5'000), "61:05"},
        {milliseconds(3'599'999), "59:59"},
        {milliseconds(60'000), "1:00"},
        {milliseconds(-1'000), "0:00"},
    };
    for (const auto& [duration, text] : cases)
        EXPECT_EQ(audio::formatClock(duration), QString::fromUtf8(text)) << duration.count();
}

TEST(StageLayout, RowColumnCompactAndTheSizesAtTheirLimits)
{
    struct Case {
        double w, h;
        bool row, compact;
        double art;
    };
    // The table pins three rules. A row needs a width of at least 900 that is also greater than
    // the height, so 900×900 is a column. Compact starts below 380 wide or below 620 high. The
    // requested art is half the height in a row (1000×600 gives 300) and half the width in a
    // column (899×600 gives 449.5).
    const Case cases[] = {
        {900, 899, true, false, 449.5},  {900, 900, false, false, 450}, {899, 600, false, true, 449.5},
        {1000, 600, true, true, 300},    {379, 900, false, true, 189.5}, {380, 620, false, false, 190},
        {1200, 619, true, true, 309.5},  {1920, 1080, true, false, 540}, {390, 844, false, false, 195},
    };
    for (const Case& c : cases) {
        const StageLayout layout = stageLayoutOf(c.w, c.h);
        EXPECT_EQ(layout.row, c.row) << c.w << "×" << c.h;
        EXPECT_EQ(layout.compact, c.compact) << c.w << "×" << c.h;
        // Up next is shown exactly when the layout is not compact, so the two must change
        // together.
        EXPECT_EQ(layout.showsUpNext(), !c.compact) << c.w << "×" << c.h;
        // The requested size is neither rounded nor limited yet: 1920×1080 asks for 540, which
        // stageArtSide then cuts to 520.
        EXPECT_DOUBLE_EQ(layout.requestedArt, c.art) << c.w << "×" << c.h;
    }
    // The art stays within 140 to 520 (a column 200 wide still draws 140).
    EXPECT_EQ(stageArtSide(stageLayoutOf(200, 800).requestedArt), 140);
    EXPECT_EQ(stageArtSide(540), 520);
    // A size inside the limits passes through unchanged.
    EXPECT_EQ(stageArtSide(300), 300);
    // Titles: 30 under 390, 76 over 988.
    EXPECT_EQ(stageTitleSize(389), 30);
    EXPECT_EQ(stageTitleSize(390), 30);
    // The title is a thirteenth of the text width, 650 / 13 = 50. The limits follow from it: 390 /
    // 13 = 30 and 988 / 13 = 76.
    EXPECT_EQ(stageTitleSize(650), 50);
    EXPECT_EQ(stageTitleSize(989), 76);
    // The poster's QR: 160 below about 381 on the smaller side, 380 above about 905.
    EXPECT_EQ(stageQrSize(380, 2000), 160);
    // The code takes 0.42 of the smaller side, here 0.42 × 500 = 210. The order of width and
    // height does not matter, as the other lines give the smaller side first and last.
    EXPECT_NEAR(stageQrSize(1000, 500), 210, 1e-9);
    EXPECT_EQ(stageQrSize(1920, 906), 380);
    // Between the limits the size keeps its fraction: 0.42 × 390 = 163.8.
    EXPECT_DOUBLE_EQ(stageQrSize(390, 844), 163.8);
}

TEST(StageClockModel, TheStatsTheLengthAndTheFraction)
{
    using std::chrono::milliseconds;
    // These pointers own the songs for the whole test, because the table below keeps raw pointers
    // to them.
    const auto withTempo = song("Moon River", 120);
    const auto noTempo = song("Untimed", std::nullopt);
    struct Case {
        const char* what;
        milliseconds position;
        std::optional<milliseconds> duration;
        double speed;
        // Null stands for an entry without a song, such as a break, which then has no tempo.
        const protocol::Track* song;
        StageClockModel expected;
    };
    // U+2066 and U+2069 are the Unicode marks that isolate a left-to-right run, so the digits keep
    // their order inside right-to-left text.
    const QString isolated120 = QStringLiteral("\u2066120\u2069");
    // The countdown is the length minus the position: 200 s less 50 s leaves "2:30", with a
    // quarter done. It counts song time, so a speed of 1.1 still shows the full 200 s as "3:20". A
    // missing or zero length gives "--:--" and a fraction of 0, so nothing is divided by zero, and
    // a position past the end stops at "0:00" and 1.
    const Case cases[] = {
        {"speed 1.0: tempo only", milliseconds(50'000), milliseconds(200'000), 1.0, withTempo.get(),
         {QStringLiteral("2:30"), 0.25, isolated120, std::nullopt}},
        {"no tempo at 1.1: speed only", milliseconds(0), milliseconds(200'000), 1.1, noTempo.get(),
         {QStringLiteral("3:20"), 0.0, std::nullopt, QStringLiteral("1.10\u00d7")}},
        {"a break without a length", milliseconds(4'000), std::nullopt, 1.0, nullptr, {QStringLiteral("--:--"), 0.0, std::nullopt, std::nullopt}},
        {"a zero length reads as none", milliseconds(4'000), milliseconds(0), 1.0, nullptr, {QStringLiteral("--:--"), 0.0, std::nullopt, std::nullopt}},
        {"past the end", milliseconds(210'000), milliseconds(200'000), 1.0, nullptr, {QStringLiteral("0:00"), 1.0, std::nullopt, std::nullopt}},
    };
    for (const Case& c : cases) {
        const StageClockModel got = stageClockOf(c.position, c.duration, c.speed, c.song);
        EXPECT_EQ(got.countdown, c.expected.countdown) << c.what;
        EXPECT_DOUBLE_EQ(got.fraction, c.expected.fraction) << c.what;
        // The loop compares only whether there is a tempo; its number is checked after the loop.
        EXPECT_EQ(got.tempo.has_value(), c.expected.tempo.has_value()) << c.what;
        EXPECT_EQ(got.speed, c.expected.speed) << c.what;
    }
    // The tempo is the song's at the speed, rounded.
    const StageClockModel faster = stageClockOf(milliseconds(0), milliseconds(1000), 1.05, withTempo.get());
    // The tempo must be there before it is read below. 120 at a speed of 1.05 gives 126, and
    // searching for the digits leaves room for the marks around them.
    ASSERT_TRUE(faster.tempo);
    EXPECT_TRUE(faster.tempo->contains(QStringLiteral("126"))) << faster.tempo->toStdString();
}

TEST(StageText, BreaksSongsAndTheirLabels)
{
    struct Case {
        const char* what;
        Ptr<QueueItem> item;
        StageTextModel expected;
    };
    // The label over a song is its folder in capitals, and empty without a folder. A break is
    // labelled "BREAK" even when it has the folder "Waltz", and its mode picks between "Break" and
    // "Clap break". The last value says whether the entry is a break.
    const Case cases[] = {
        {"a song with folder and artist", songItem("i1", song("Moon River", 120, "Henry Mancini"), "Waltz"),
         {QStringLiteral("WALTZ"), QStringLiteral("Moon River"), QStringLiteral("Henry Mancini"), false}},
        {"a song without folder or artist", songItem("i2", song("Untitled", std::nullopt)), {QString(), QStringLiteral("Untitled"), QString(), false}},
        {"a song entry without its song", songItem("i3", nullptr, "Tango"), {QStringLiteral("TANGO"), QString(), QString(), false}},
        {"a silent break", breakItem("b1", protocol::SpacerMode::silent, "Waltz"), {QStringLiteral("BREAK"), QStringLiteral("Break"), QString(), true}},
        {"a clap break", breakItem("b2", protocol::SpacerMode::clap), {QStringLiteral("BREAK"), QStringLiteral("Clap break"), QString(), true}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stageTextOf(*c.item), c.expected) << c.what;
}

TEST(StageUpNext, RowsOfEntriesAndOfARandomPick)
{
    using Tile = StageUpNextRow::Tile;
    const auto current = songItem("i1", song("Now", 120), "Waltz");
    const auto next = songItem("i2", song("Next", 100), "Tango");
    const auto pause = breakItem("b1", protocol::SpacerMode::silent, "Tango");
    const auto later = songItem("i3", song("Later", 100), "Rumba");
    // The first entry is the active one, so three entries follow it. Two rows are expected, which
    // shows that the preview stops before "Later".
    const Room linear = room({{"c1", "d1", true}}, "d1", {}, {current, next, pause, later}, "i1");
    const std::vector<StageUpNextRow> rows = stageUpNextRows(audio::upNextPreview(linear));
    // This has to stop the test on a wrong count, since the lines below index into the rows.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].tile, Tile::cover);
    EXPECT_EQ(rows[0].title, QStringLiteral("Next"));
    EXPECT_EQ(rows[0].meta, QStringLiteral("Tango"));
    EXPECT_EQ(rows[1].tile, Tile::timer);
    EXPECT_EQ(rows[1].title, QStringLiteral("Break"));
    // Here a break keeps its folder as the second line, unlike the big stage text, which labels it
    // "BREAK".
    EXPECT_EQ(rows[1].meta, QStringLiteral("Tango"));

    // Built by hand because a random pick names no entry: the kind and the pool's label are enough
    // to make its single row.
    audio::UpNextPreview pick;
    pick.kind = audio::UpNextKind::randomPick;
    pick.poolLabel = QStringLiteral("Waltz");
    const std::vector<StageUpNextRow> picked = stageUpNextRows(pick);
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0].tile, Tile::shuffle);
    EXPECT_EQ(picked[0].title, QStringLiteral("Random pick"));
    EXPECT_EQ(picked[0].meta, QStringLiteral("Waltz"));

    // A preview left at its defaults gives no rows at all, not an empty row.
    EXPECT_TRUE(stageUpNextRows(audio::UpNextPreview{}).empty());
}
} // namespace stage_rules_test
