// The bar's readouts from tables: the clock texts, the scrub row's inputs, clocks and skips, the
// drag reducer and the bubble, the context line, the footnote choice and its status rows, the
// up-next line, and the break countdown and texts.
#include "screens/nowplaying/readout_rules.h"

#include "audio/queue_fixture.h"

#include <gtest/gtest.h>

namespace fc::screens {
namespace readout_rules_test { // a batched build compiles this file with others
namespace {

using namespace std::chrono_literals;
using audio::PlaybackSupport;
using audio::PlayerState;
using protocol::QueueItem;
using protocol::SpacerMode;

// The sign is U+2212, not the ASCII hyphen, so an expectation typed with "-" would not equal the
// clock text.
const QString kMinus = QStringLiteral("\u2212");

// A source other than "spotify" or "youtube" falls through to the Apple Music branch, so a
// misspelt name builds an Apple song without complaint. The default length of 185'000 ms reads as
// 3:05 on the clocks; std::nullopt gives a song of unknown length.
protocol::Ptr<QueueItem> streaming(const std::string& id, const std::string& source,
                                   std::optional<std::int64_t> durationMs = 185'000)
{
    protocol::Ptr<protocol::Track> track;
    if (source == "spotify")
        track = std::make_shared<const protocol::SpotifyTrack>(protocol::SpotifyTrack::Fields{
            .id = "t-" + id, .userId = "u1", .spotifyUri = "spotify:track:x", .title = "S", .durationMs = durationMs});
    else if (source == "youtube")
        track = std::make_shared<const protocol::YouTubeTrack>(protocol::YouTubeTrack::Fields{
            .id = "t-" + id, .userId = "u1", .youtubeVideoId = "v", .title = "Y", .durationMs = durationMs});
    else
        track = std::make_shared<const protocol::AppleMusicTrack>(protocol::AppleMusicTrack::Fields{
            .id = "t-" + id, .userId = "u1", .appleMusicSongId = "1", .storefront = "us", .title = "A", .durationMs = durationMs});
    return std::make_shared<const QueueItem>(QueueItem::Fields{
        .id = id, .addedByUserId = "u1", .addedAt = 1, .kind = protocol::QueueItemKind::track, .track = std::move(track)});
}

// The duration here is the length the engine reports, apart from the one stored on the item.
// Leaving it out makes the row fall back to the item's own length.
PlayerState stateOf(protocol::Ptr<QueueItem> item, PlaybackSupport support, Millis position,
                    std::optional<Millis> duration = std::nullopt)
{
    return PlayerState({.item = std::move(item), .support = support, .position = position, .duration = duration});
}

// Enabled follows from the length: a duration of 0 gives a disabled row. A row that is disabled
// although its length is known can't be made here, so the cases that need one write the struct out
// in full.
ScrubRowInputs inputs(Millis position, Millis duration, bool scrubs = true, std::string item = "q1")
{
    return {.position = position, .duration = duration, .enabled = duration.count() > 0, .scrubs = scrubs, .itemId = item};
}

// Seconds are cut, not rounded: 59'999 ms is 59.999 s and stays 0:59, where rounding would show
// 1:00. Minutes run on past 59, so an hour is 60:00, and a negative time is held at 0:00.
TEST(ReadoutRules, TheBarClockCutsSecondsOffAndHasNoHourField)
{
    struct Case {
        qint64 ms;
        const char* text;
    };
    for (const Case& c : {Case{59'999, "0:59"}, Case{3'600'000, "60:00"}, Case{185'000, "3:05"}, Case{0, "0:00"},
                          Case{-4'000, "0:00"}})
        EXPECT_EQ(barClockText(Millis(c.ms)), QString::fromUtf8(c.text)) << c.ms;
}

// The engine's length comes first, then the one stored on the song or the break. With 200'000 ms
// from the engine and 185'000 ms on the song, the row takes 200'000.
TEST(ReadoutRules, TheRowTakesItsLengthFromTheEngineTheSongOrTheBreak)
{
    // The server is given by its WebSocket address. The peaks address is derived from it: ws
    // becomes http, and the /ws path gives way to /api/blobs.
    const QString server = QStringLiteral("ws://127.0.0.1:4000/ws");
    struct Case {
        const char* what;
        PlayerState state;
        qint64 duration;
        bool enabled;
        bool scrubs;
        bool peaks;
    };
    // Enabled and scrubs are separate answers. An unsupported song keeps its 185'000 ms yet is
    // disabled, while an upload without a length is disabled but still counts as one that scrubs
    // and still has peaks. Streaming songs and breaks can be enabled without scrubbing.
    const Case cases[] = {
        {"engine's length wins", stateOf(test::song("q1", 185'000), PlaybackSupport::uploaded, 0ms, 200'000ms), 200'000, true, true, true},
        {"the song's length", stateOf(test::song("q1", 185'000), PlaybackSupport::uploaded, 0ms), 185'000, true, true, true},
        {"a streaming song", stateOf(streaming("q1", "spotify"), PlaybackSupport::youtubeRemote, 0ms), 185'000, true, false, false},
        {"a break the engine gives no length", stateOf(test::pause("b1", 30'000), PlaybackSupport::spacer, 0ms), 30'000, true, false, false},
        {"an unsupported song of known length", stateOf(streaming("q1", "spotify"), PlaybackSupport::unsupported, 0ms), 185'000, false, false, false},
        {"a song without a length", stateOf(test::song("q1", std::nullopt), PlaybackSupport::uploaded, 0ms), 0, false, true, true},
        {"nothing active", PlayerState(), 0, false, false, false},
    };
    for (const Case& c : cases) {
        const ScrubRowInputs in = scrubRowInputsOf(c.state, server);
        EXPECT_EQ(in.duration.count(), c.duration) << c.what;
        EXPECT_EQ(in.enabled, c.enabled) << c.what;
        EXPECT_EQ(in.scrubs, c.scrubs) << c.what;
        // This checks just whether there is an address; its exact text is checked once, below.
        EXPECT_EQ(in.peaksUrl.has_value(), c.peaks) << c.what;
    }
    // The content hash is one encoded path segment of the server's HTTP address.
    auto odd = test::song("q1", 1000, [](QueueItem::Fields& f) {
        // The track is shared and const, so its fields are copied, changed and put into a new
        // track. The cast is not checked at run time: it relies on test::song giving the item an
        // UploadTrack.
        auto fields = std::static_pointer_cast<const protocol::UploadTrack>(f.track)->fields();
        fields.blobSha = "a/b?c";
        f.track = std::make_shared<const protocol::UploadTrack>(fields);
    });
    // The slash must become %2F and the question mark %3F. Left bare, the first would split the
    // hash into two path segments and the second would start a query string.
    EXPECT_EQ(scrubRowInputsOf(stateOf(odd, PlaybackSupport::uploaded, 0ms), server).peaksUrl,
              QStringLiteral("http://127.0.0.1:4000/api/blobs/a%2Fb%3Fc/peaks"));
}

// A drag takes the place of the playback position in the clocks, and a disabled row counts as
// being at 0 whatever its position says. The mode decides the right-hand text, its label and the
// final flag, which is true for the song length.
TEST(ReadoutRules, ClocksShowTheModeStrongAndZeroWhenDisabled)
{
    struct Case {
        const char* what;
        ScrubRowInputs in;
        std::optional<double> drag;
        PlaybackClockMode mode;
        ScrubClocks clocks;
    };
    // In the drag case 0.5 of 185 s is 92.5 s. The left clock cuts it to 1:32 and the right one
    // shows 1:33, so the two add up to 3:05; cutting both halves would show 1:32 twice and lose a
    // second. The unsupported cases sit at 70 s but show 0:00, with the whole 3:05 left.
    const Case cases[] = {
        {"3:05 at 1:00, time left", inputs(60s, 185s), {}, PlaybackClockMode::remaining, {"1:00", kMinus + "2:05", "Time left", false}},
        {"3:05 at 1:00, length", inputs(60s, 185s), {}, PlaybackClockMode::elapsed, {"1:00", "3:05", "Song length", true}},
        {"a drag shows its place", inputs(60s, 185s), 0.5, PlaybackClockMode::remaining, {"1:32", kMinus + "1:33", "Time left", false}},
        {"nothing active", ScrubRowInputs{}, {}, PlaybackClockMode::remaining, {"0:00", kMinus + "0:00", "Time left", false}},
        {"unsupported, known length", {.position = 70s, .duration = 185s, .enabled = false}, {}, PlaybackClockMode::remaining,
         {"0:00", kMinus + "3:05", "Time left", false}},
        {"unsupported, as length", {.position = 70s, .duration = 185s, .enabled = false}, {}, PlaybackClockMode::elapsed,
         {"0:00", "3:05", "Song length", true}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scrubClocksOf(c.in, c.drag, c.mode), c.clocks) << c.what;
    // With a length of 0 there is no fraction to work out, so the value is 0 rather than the
    // result of a division by zero.
    EXPECT_EQ(scrubValue(inputs(60s, 0s), std::nullopt), 0);
    // 300 s of 185 s would be about 1.62, past the end of the slider.
    EXPECT_EQ(scrubValue({.position = 300s, .duration = 185s}, std::nullopt), 1.0) << "held within the song";
}

TEST(ReadoutRules, SkipsStayWithinTheSongAndNeedALength)
{
    // 8 s less 15 s is -7 s, which is held at the start.
    EXPECT_EQ(skipTarget(inputs(8s, 185s), -15), Millis(0));
    // 175 s plus 15 s is 190 s, which is held at the song's end of 185 s.
    EXPECT_EQ(skipTarget(inputs(175s, 185s), 15), Millis(185'000));
    EXPECT_EQ(skipTarget(inputs(60s, 185s), 15), Millis(75'000));
    // No target is not the same as a target of 0: std::nullopt means there is nothing to seek to,
    // while 0 is a real seek to the start.
    EXPECT_EQ(skipTarget(inputs(60s, 0s), 15), std::nullopt);
    // A known length is not enough; the row must be enabled too.
    EXPECT_EQ(skipTarget({.position = 60s, .duration = 185s, .enabled = false}, 15), std::nullopt);
}

// The reducer takes the current drag, the row's inputs and one event. It returns the next drag, a
// position to scrub to and a position to seek to. Moving fills the scrub position when the row
// scrubs, and letting go clears the drag and fills the seek position, whether or not the row
// scrubs.
TEST(ReadoutRules, ADragScrubsOnlyUploadsAndSeeksOnceAtTheEnd)
{
    using Kind = ScrubDragEvent::Kind;
    // The odd length makes the fractions land between milliseconds, so rounding shows. A quarter
    // is 50'000.25 and gives 50'000, a half is 100'000.5 and gives 100'001, and three quarters is
    // 150'000.75 and gives 150'001. An even 200'000 would hide the difference between rounding and
    // cutting.
    const ScrubRowInputs upload = inputs(60s, 200'001ms, true);
    const ScrubRowInputs stream = inputs(60s, 200'001ms, false);
    struct Case {
        const char* what;
        std::optional<double> drag;
        ScrubRowInputs in;
        // For inputsChanged the event carries the inputs from before the change, and the case's
        // own inputs are the new ones. The reducer needs both to tell a plain tick from another
        // song.
        ScrubDragEvent event;
        ScrubDragResult result;
    };
    // A tick moves the position from 60 s to 61 s with the same item and length, so the drag of
    // 0.5 survives it; otherwise playback would pull the handle away from the finger. Another item
    // or a disabled row ends the drag without a seek, so a half-finished drag never lands in the
    // wrong song.
    const Case cases[] = {
        {"upload: scrub in whole ms", {}, upload, {Kind::dragTo, 0.25}, {0.25, Millis(50'000), {}}},
        {"stream: the display only", {}, stream, {Kind::dragTo, 0.25}, {0.25, {}, {}}},
        {"held to the song", 0.5, upload, {Kind::dragTo, 1.4}, {1.0, Millis(200'001), {}}},
        {"release seeks once", 0.25, stream, {Kind::dragEnd, 0.75}, {{}, {}, Millis(150'001)}},
        {"a tap seeks without a drag", {}, upload, {Kind::dragEnd, 0.5}, {{}, {}, Millis(100'001)}},
        {"a new item drops the drag", 0.5, inputs(0s, 90s, true, "q2"), {Kind::inputsChanged, 0, upload}, {{}, {}, {}}},
        {"disabled drops the drag", 0.5, {.duration = 200'001ms, .enabled = false, .itemId = "q1"},
         {Kind::inputsChanged, 0, upload}, {{}, {}, {}}},
        {"a tick keeps the drag", 0.5, inputs(61s, 200'001ms, true), {Kind::inputsChanged, 0, upload}, {0.5, {}, {}}},
        {"peaks arriving drop the drag", 0.5, upload, {Kind::peaksArrived}, {{}, {}, {}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(reduceScrubDrag(c.drag, c.in, c.event), c.result) << c.what;
}

// The centre runs from one inset to the width less the other: inset + fraction × (width - 2 ×
// inset). For the waveform at 216 wide the inset is 8, so 0.25 gives 8 + 0.25 × 200 = 58, and 1
// gives 208. The slider's inset is 22, which is where fraction 0 puts the bubble.
TEST(ReadoutRules, TheBubbleFollowsTheFingerInsideTheInsets)
{
    EXPECT_DOUBLE_EQ(bubbleCentreX(kSliderBubbleInset, 0.5, 300), 150);
    EXPECT_DOUBLE_EQ(bubbleCentreX(kSliderBubbleInset, 0, 300), 22);
    EXPECT_DOUBLE_EQ(bubbleCentreX(kWaveformBubbleInset, 0.25, 216), 58);
    EXPECT_DOUBLE_EQ(bubbleCentreX(kWaveformBubbleInset, 1, 216), 208);
}

TEST(ReadoutRules, TheContextLineNamesDanceHeatRoundAndPlace)
{
    // The returned editor captures by value because it runs after this call has ended, when
    // references to the parameters would dangle.
    auto label = [](std::optional<std::string> roundLabel, std::optional<std::string> social = {},
                    std::optional<std::string> folder = {}) {
        return [=](QueueItem::Fields& f) {
            f.roundLabel = roundLabel;
            f.socialLabel = social;
            f.folderName = folder;
        };
    };
    // With a position and a count the place adds "3 of 5"; the places below that set neither add
    // no such part.
    const audio::PlanPlace finals{.kind = audio::PlanPlaceKind::round, .name = "Waltz round", .heatName = "Finals", .position = 3, .count = 5};
    struct Case {
        const char* what;
        protocol::Ptr<QueueItem> item;
        std::optional<audio::PlanPlace> place;
        std::optional<QString> text;
    };
    // The parts come in the order dance, heat, round, place. A part that repeats an earlier one in
    // another case is dropped and the first spelling stays, so "waltz round" wins over "Waltz
    // round". The dance is the round label, then the social label, then the folder; each is
    // trimmed, and a blank one counts as missing, so "  " gives way to " Rumba ", shown as
    // "Rumba".
    const Case cases[] = {
        {"all parts", test::song("q1", 1, label("Waltz")), finals, "Waltz \u00b7 Finals \u00b7 Waltz round \u00b7 3 of 5"},
        {"a duplicate in other case", test::song("q1", 1, label("waltz round")), finals, "waltz round \u00b7 Finals \u00b7 3 of 5"},
        {"an unnamed round", test::song("q1", 1, label("Tango")), audio::PlanPlace{.kind = audio::PlanPlaceKind::round}, "Tango \u00b7 Round"},
        {"a break in a round", test::pause("b1", 1000, {}, label({})),
         audio::PlanPlace{.kind = audio::PlanPlaceKind::round, .name = "R", .heatName = "Finals"}, "Finals \u00b7 R"},
        {"a social's place adds nothing", test::song("q1", 1, label("  ", " Rumba ", "Waltz")),
         audio::PlanPlace{.kind = audio::PlanPlaceKind::social, .name = "Friday"}, "Rumba"},
        {"the folder last", test::song("q1", 1, label({}, "", " Cha cha ")), std::nullopt, "Cha cha"},
        {"nothing to say", test::song("q1", 1, label({})), std::nullopt, std::nullopt},
        {"no item", nullptr, finals, std::nullopt},
    };
    // A missing item gives no text even when a place is given, so the place alone never speaks for
    // the line.
    for (const Case& c : cases)
        EXPECT_EQ(playbackContext(c.item.get(), c.place), c.text) << c.what;
    // The text keeps its own case, and a display in capitals is made from it afterwards; the
    // separating dots come through unchanged.
    EXPECT_EQ(playbackContext(test::song("q1", 1, label("Waltz")).get(), finals)->toUpper(),
              QString::fromUtf8("WALTZ · FINALS · WALTZ ROUND · 3 OF 5"));
}

TEST(ReadoutRules, TheErrorWinsThenAppleMusicThenYouTube)
{
    using enum FootnoteKind;
    struct Case {
        // The flags error and apple share their names with enumerators brought in by using enum.
        // In the table the bare names are the footnote kinds, while c.error and c.apple are the
        // flags.
        bool error, master, showOnMembers, apple;
        PlaybackSupport support;
        FootnoteKind bar, phone;
    };
    // The bar's choice takes no account of who is the master. The phone's does: a device that is
    // not the master gets no YouTube footnote unless showOnMembers is set, and no Apple Music one
    // in the last case. An error is shown on both, master or not, and comes before the other
    // kinds.
    const Case cases[] = {
        {true, true, false, true, PlaybackSupport::youtubeRemote, error, error},
        {true, false, false, false, PlaybackSupport::uploaded, error, error},
        {false, true, false, true, PlaybackSupport::uploaded, apple, apple},
        {false, true, false, false, PlaybackSupport::youtubeRemote, youtube, youtube},
        {false, true, false, false, PlaybackSupport::uploaded, none, none},
        {false, false, false, false, PlaybackSupport::youtubeRemote, youtube, none},
        {false, false, true, false, PlaybackSupport::youtubeRemote, youtube, youtube},
        {false, false, false, true, PlaybackSupport::appleMusicRemote, apple, none},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(statusFootnoteKind(c.error, c.apple, c.support), c.bar);
        EXPECT_EQ(phoneStatusFootnoteKind(c.error, c.master, c.showOnMembers, c.apple, c.support), c.phone);
    }
    // Both conditions must hold: the song comes from Apple Music, and the setting is known to be
    // true. An empty optional is treated like false, so the row doesn't flash up before the answer
    // has arrived.
    const auto appleSong = streaming("q1", "apple");
    EXPECT_TRUE(showAppleStatus(appleSong.get(), true));
    EXPECT_FALSE(showAppleStatus(appleSong.get(), std::nullopt)) << "still loading";
    EXPECT_FALSE(showAppleStatus(appleSong.get(), false));
    EXPECT_FALSE(showAppleStatus(streaming("q1", "youtube").get(), true));
}

TEST(ReadoutRules, StatusRowsSayWhoPlaysAndHow)
{
    using audio::AppleMusicAvailability;
    using Tone = StatusLine::Tone;
    struct Case {
        AppleMusicAvailability availability;
        const char* text;
        Tone tone;
        const char* tip;
    };
    // Needing a sign-in and having the bridge offline give the same row, since the listener's next
    // step is the same. The accent tone is kept for direct playing; the YouTube fallbacks use the
    // tertiary one.
    const Case cases[] = {
        {AppleMusicAvailability::ready, "Apple Music connected — playing directly.", Tone::accent, "Re-open Apple Music player"},
        {AppleMusicAvailability::notSubscribed, "No Apple Music subscription on the player — playing via YouTube.", Tone::tertiary,
         "Re-open Apple Music player"},
        {AppleMusicAvailability::needsAuthorize, "Playing via YouTube — sign in to Apple Music to play directly.", Tone::tertiary,
         "Open Apple Music player & sign in"},
        {AppleMusicAvailability::bridgeOffline, "Playing via YouTube — sign in to Apple Music to play directly.", Tone::tertiary,
         "Open Apple Music player & sign in"},
    };
    for (const Case& c : cases) {
        const StatusLine line = appleStatusLine(c.availability);
        EXPECT_EQ(line.text, QString::fromUtf8(c.text));
        EXPECT_EQ(line.tone, c.tone);
        EXPECT_EQ(line.buttonTip, QString::fromUtf8(c.tip));
    }
    EXPECT_EQ(youtubeStatusLine(audio::YouTubeAvailability::ready).text, "YouTube player is connected.");
    EXPECT_EQ(youtubeStatusLine(audio::YouTubeAvailability::bridgeOffline).text, QString::fromUtf8("Connecting the YouTube player…"));

    // The ids are built from the name, so two members in one room need different names.
    auto member = [](std::string name, bool master) {
        return std::make_shared<const protocol::Member>(protocol::Member::Fields{
            .userId = "u-" + name, .displayName = name, .connId = "c-" + name, .deviceId = "d-" + name,
            .deviceKind = protocol::DeviceKind::desktop, .joinedAt = 1, .isMaster = master,
            .libraryShareLevel = protocol::MemberLibraryShareLevel::none});
    };
    // The room's fields are copied out because the room they come from is a temporary that is gone
    // after that statement. The member list is then replaced and a new room built around it.
    auto roomWith = [&](protocol::PtrList<protocol::Member> members) {
        auto fields = test::room({}, std::nullopt).fields();
        fields.members = std::move(members);
        return protocol::Room(std::move(fields));
    };
    // The master is second in the list, so a lookup that simply took the first member would name
    // Ben and fail.
    const protocol::Room withMaster = roomWith({member("Ben", false), member("Studio Mac", true)});
    const protocol::Room withoutMaster = roomWith({member("Ben", false)});
    EXPECT_EQ(remoteStatusLine(streaming("q1", "spotify").get(), &withMaster)->text, "Playing on Studio Mac via Spotify");
    // Without a master there is no name to show, so the text falls back to "the studio computer".
    // A null room takes the same path.
    EXPECT_EQ(remoteStatusLine(streaming("q1", "apple").get(), &withoutMaster)->text,
              "Playing on the studio computer via Apple Music");
    EXPECT_EQ(remoteStatusLine(streaming("q1", "youtube").get(), nullptr)->text, "Playing on the studio computer via YouTube");
    // An uploaded song is not played through a streaming service, so it has no such line even with
    // a master in the room.
    EXPECT_EQ(remoteStatusLine(test::song("q1").get(), &withMaster), std::nullopt);
    EXPECT_EQ(remoteStatusLine(nullptr, &withMaster), std::nullopt);
}

TEST(ReadoutRules, UpNextNamesTheNextItemOrThePool)
{
    using audio::UpNextKind;
    // An empty title, unlike a missing item, still gives a line: the name falls back to
    // "Untitled".
    auto untitled = test::song("q3", 1, [](QueueItem::Fields& f) {
        auto fields = std::static_pointer_cast<const protocol::UploadTrack>(f.track)->fields();
        fields.title = "";
        f.track = std::make_shared<const protocol::UploadTrack>(fields);
    });
    struct Case {
        audio::UpNextPreview preview;
        std::optional<QString> text;
    };
    // A default preview has nothing to announce and gives no text, not an empty heading. A random
    // pick without a pool label drops "from" along with the name.
    const Case cases[] = {
        {{}, std::nullopt},
        {{.items = {test::pause("b1")}, .kind = UpNextKind::items}, "Up next \u00b7 Break"},
        {{.items = {test::song("q2")}, .kind = UpNextKind::items}, "Up next \u00b7 Song q2"},
        {{.items = {untitled}, .kind = UpNextKind::items}, "Up next \u00b7 Untitled"},
        {{.kind = UpNextKind::randomPick, .poolLabel = "Waltz"}, "Up next \u00b7 Random pick from Waltz"},
        {{.kind = UpNextKind::randomPick}, "Up next \u00b7 Random pick"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(upNextText(c.preview), c.text);
}

TEST(ReadoutRules, TheBreakCountsDownAndTheClapBreakPrompts)
{
    // 30'000 ms less 12'400 ms leaves 17'600 ms. The countdown cuts that to 0:17, by the same rule
    // as the bar's clocks.
    EXPECT_EQ(breakRemaining(test::pause("b1", 30'000).get(), 12'400ms), Millis(17'600));
    EXPECT_EQ(countdownLookOf(test::pause("b1", 30'000).get(), 12'400ms, false).remaining, "0:17");
    // 45 s into a 30 s break would be -15 s, which is held at 0:00.
    EXPECT_EQ(countdownLookOf(test::pause("b1", 30'000).get(), 45'000ms, false).remaining, "0:00");
    EXPECT_EQ(breakRemaining(test::song("q1").get(), 0ms), Millis(0)) << "no break settings: a break of 0";

    // The whole spacer is replaced to set the beeps, so its length and mode must be given again;
    // the values passed to test::pause do not carry over into it.
    auto clap = [](std::optional<std::int64_t> beeps) {
        return test::pause("b1", 30'000, SpacerMode::clap, [beeps](QueueItem::Fields& f) {
            f.spacer = std::make_shared<const protocol::QueueItemSpacer>(
                protocol::QueueItemSpacer::Fields{.durationMs = 30'000, .mode = SpacerMode::clap, .countInBeeps = beeps});
        });
    };
    struct Case {
        const char* what;
        protocol::Ptr<QueueItem> item;
        bool listening;
        CountdownLook look;
        CompactBreakLook compact;
    };
    // A clap break ends on a clap, so its countdown text is empty and a prompt stands in for it.
    // Zero beeps gives no count-in text at all, not "0-beep count-in". Silent, filler and unset
    // modes share the plain countdown.
    const Case cases[] = {
        {"silent", test::pause("b1", 30'000, SpacerMode::silent), false, {false, "BREAK", "0:30"}, {false, "Break", "0:30 remaining"}},
        {"no mode", test::pause("b1", 30'000), false, {false, "BREAK", "0:30"}, {false, "Break", "0:30 remaining"}},
        {"filler (no count-in)", test::pause("b1", 30'000, SpacerMode::filler), false, {false, "BREAK", "0:30"},
         {false, "Break", "0:30 remaining"}},
        {"clap, listening, 4 beeps", clap(4), true,
         {true, "LISTENING", "", "Clap to start the next song", "4-beep count-in", true},
         {true, "Clap break", "Listening for a clap"}},
        {"clap, waiting, no beeps", clap(0), false, {true, "CLAP BREAK", "", QString::fromUtf8("Waiting for a clap…"), {}, false},
         {true, "Clap break", "Waiting for a clap"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(countdownLookOf(c.item.get(), 0ms, c.listening), c.look) << c.what;
        EXPECT_EQ(compactBreakLookOf(c.item.get(), 0ms, c.listening), c.compact) << c.what;
    }
    EXPECT_EQ(breakNextTooltip(true), "Fade to next song");
    EXPECT_EQ(breakNextTooltip(false), "Skip break");
    // The limit itself does not open the player: -251 does and -250 doesn't. The sign matters as
    // well as the speed, so 400 is a fling the other way.
    EXPECT_TRUE(flingOpensPlayer(-251));
    EXPECT_FALSE(flingOpensPlayer(-250));
    EXPECT_FALSE(flingOpensPlayer(400));
    EXPECT_FALSE(flingOpensPlayer(std::nullopt)) << "a drag without a velocity counts as 0";
}

} // namespace
} // namespace readout_rules_test
} // namespace fc::screens
