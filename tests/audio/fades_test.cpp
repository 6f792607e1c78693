// The pure rules of fades and count-ins (the fade-out envelope, where its settings come from, the
// count-in schedule) and the beep player on a fake deck.
#include "audio/breaks/count_in_player.h"
#include "audio/breaks/count_in.h"
#include "audio/rules/fade_envelope.h"

#include "playback_doubles.h"
#include "virtual_time.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

using namespace std::chrono_literals;

namespace fc::audio {
namespace {

// A factory of fake decks that keeps each deck it makes in `decks`, for the test to read its calls.
std::function<std::unique_ptr<AudioDeck>()> keptDecks(test::VirtualTime& time, std::vector<QPointer<test::FakeAudioDeck>>& decks)
{
    return [&time, &decks]() -> std::unique_ptr<AudioDeck> {
        auto deck = std::make_unique<test::FakeAudioDeck>(time);
        decks.emplace_back(deck.get());
        return deck;
    };
}

TEST(FadeEnvelope, FollowsStartDurationAndLength)
{
    struct Case {
        const char* name;
        std::optional<std::int64_t> length;
        std::int64_t duration, start, position;
        std::optional<FadeEnvelope> expected;
    };
    const std::vector<Case> cases{
        {"before the fade", 200'000, 10'000, 170'000, 100'000, FadeEnvelope{false, 80'000, 1.0}},
        {"half way", 200'000, 10'000, 170'000, 175'000, FadeEnvelope{false, 5'000, 0.5}},
        {"at its end", 200'000, 10'000, 170'000, 180'000, FadeEnvelope{true, 0, 0.0}},
        {"past its end", 200'000, 10'000, 170'000, 190'000, FadeEnvelope{true, 0, 0.0}},
        {"ending beyond the song", 100'000, 10'000, 95'000, 100'000, FadeEnvelope{false, 5'000, 0.5}},
        {"start at the length", 200'000, 10'000, 200'000, 199'000, std::nullopt},
        {"start beyond the length", 200'000, 10'000, 250'000, 199'000, std::nullopt},
        {"no duration", 200'000, 0, 170'000, 175'000, std::nullopt},
        {"unknown length", std::nullopt, 10'000, 170'000, 175'000, std::nullopt},
        {"zero length", 0, 10'000, 0, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto envelope = computeFadeEnvelope(c.length, c.duration, c.start, c.position);
        ASSERT_EQ(envelope.has_value(), c.expected.has_value());
        if (!envelope)
            continue;
        EXPECT_EQ(envelope->finished, c.expected->finished);
        EXPECT_EQ(envelope->remainingMs, c.expected->remainingMs);
        EXPECT_DOUBLE_EQ(envelope->volume, c.expected->volume);
    }
}

TEST(FadeEnvelope, EachSettingFallsBackOnTheRoomDefaultsByItself)
{
    const protocol::QueueDefaults defaults({.fadeStartAtMs = 90'000, .fadeDurationMs = 6'000, .defaultSpacerMs = 10'000});
    const auto item = [](std::optional<std::int64_t> start, std::optional<std::int64_t> duration) {
        return protocol::QueueItem({.id = "i", .addedByUserId = "u", .addedAt = 0, .kind = protocol::QueueItemKind::track,
                                    .fadeStartAtMs = start, .fadeDurationMs = duration});
    };
    struct Case {
        std::optional<std::int64_t> start, duration;
        std::int64_t expectedStart, expectedDuration;
    };
    for (const Case& c : {Case{std::nullopt, std::nullopt, 90'000, 6'000}, Case{std::nullopt, 10'000, 90'000, 10'000},
                          Case{30'000, std::nullopt, 30'000, 6'000}, Case{30'000, 0, 30'000, 0}}) {
        const FadeSettings settings = fadeSettingsOf(item(c.start, c.duration), &defaults);
        EXPECT_EQ(settings.startMs, c.expectedStart);
        EXPECT_EQ(settings.durationMs, c.expectedDuration);
    }
}

TEST(CountIn, TheCountOfABreakIsBoundedByWhatFitsIntoIt)
{
    struct Case {
        std::optional<std::int64_t> beeps;
        std::int64_t length;
        std::int64_t played;
    };
    const Case cases[] = {
        {std::nullopt, 10'000, 0}, {-3, 10'000, 0}, {0, 10'000, 0},   {4, 10'000, 4},
        {4, 100, 2},               {4, 49, 0},      {1'000'000'000, 10'000, kMaxCountInBeeps},
        {4, 0, 4},                 {1'000'000'000, 0, kMaxCountInBeepsWithoutLength},
        {4, -60'000, 4},           // a length below 0 is none
        {1'000'000'000, 1'000'000'000'000'000, kMaxCountInBeeps},
    };
    for (const Case& c : cases) {
        const protocol::QueueItemSpacer spacer({.durationMs = c.length, .countInBeeps = c.beeps});
        EXPECT_EQ(countInBeepsOf(&spacer), c.played) << c.beeps.value_or(-99) << " in " << c.length;
    }
    EXPECT_EQ(countInBeepsOf(nullptr), 0);
}

TEST(CountIn, SpacingScheduleAndBeepsAlreadyPast)
{
    struct Case {
        std::int64_t beeps, length, elapsed;
        std::int64_t interval;
        std::vector<std::int64_t> due;
        std::int64_t fired;
    };
    const std::vector<Case> cases{
        {4, 10'000, 0, 800, {6'800, 7'600, 8'400, 9'200}, 0},
        {4, 10'000, 8'000, 800, {6'800, 7'600, 8'400, 9'200}, 2},
        {4, 10'000, 8'400, 800, {6'800, 7'600, 8'400, 9'200}, 3},
        {4, 4'000, 0, 800, {800, 1'600, 2'400, 3'200}, 0},  // just long enough for the full spacing
        {4, 2'000, 0, 400, {400, 800, 1'200, 1'600}, 0},
        {4, 100, 0, 50, {-100, -50, 0, 50}, 3},              // the 50 ms floor: only the fourth is still ahead
        {1, 500, 0, 250, {250}, 0},
        {0, 2'000, 0, 800, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.beeps << " beeps in " << c.length << " ms at " << c.elapsed);
        EXPECT_EQ(countInBeepIntervalMs(c.beeps, c.length), c.interval);
        std::vector<std::int64_t> due;
        for (std::int64_t k = 1; k <= c.beeps; ++k)
            due.push_back(countInBeepDueMs(k, c.beeps, c.length, c.interval));
        EXPECT_EQ(due, c.due);
        EXPECT_EQ(countInBeepsAlreadyFired(c.beeps, c.length, c.elapsed, c.interval), c.fired);
    }
}

TEST(CountInTrack, EachBeepLandsAtItsTimeAndTheFileReadsBackAsWritten)
{
    const PcmSound beep{.rate = 1'000, .channels = 1, .samples = {100, 200, 300}};
    constexpr std::int64_t kFar = 1'000'000'000'000'000; // the end of a break of 10^15 ms
    struct Case {
        std::vector<std::int64_t> offsets;
        std::int64_t lead;
        std::int64_t start;
        std::vector<std::int16_t> samples;
        std::optional<std::int64_t> end = std::nullopt;
    };
    const Case cases[] = {
        {{0, 5}, 0, 0, {100, 200, 300, 0, 0, 100, 200, 300}},
        {{2, 5}, 3, 0, {0, 0, 100, 200, 300, 100, 200, 300}},  // the lead reaches back to 0 at most
        {{-4, 2}, 1, 1, {0, 100, 200, 300}},                   // a beep before 0 is left out
        {{1, 2}, 0, 1, {100, 300, 500, 300}},                  // overlapping beeps add up
        {{kFar - 6, kFar - 2}, 1, kFar - 7, {0, 100, 200, 300, 0, 100, 200, 300}}, // as long as its beeps
        {{}, 0, 0, {}},
        // With an end the sound lasts exactly until then: silent after the last beep, or cut there.
        {{0, 5}, 0, 0, {100, 200, 300, 0, 0, 100, 200, 300, 0, 0}, 10},
        {{0, 5}, 0, 0, {100, 200, 300, 0, 0, 100}, 6},
        {{kFar - 6, kFar - 2}, 1, kFar - 7, {0, 100, 200, 300, 0, 100, 200, 300, 0}, kFar + 2},
        {{}, 0, 0, {}, 800},
    };
    for (const Case& c : cases) {
        const CountInSound track = countInSound(beep, c.offsets, c.lead, c.end);
        EXPECT_EQ(track.startMs, c.start);
        EXPECT_EQ(track.sound.samples, c.samples);
        const auto read = readPcmWav(writePcmWav(track.sound));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->samples, c.samples);
        EXPECT_EQ(read->rate, 1'000);
    }
    EXPECT_EQ(countInSound(beep, {0}, 0, kFar).sound.frames(), kCountInIntervalMs)
        << "an end at most one spacing after the last beep, where the next song starts";
    const PcmSound loud{.rate = 1'000, .channels = 1, .samples = {30'000}};
    EXPECT_EQ(countInSound(loud, {0, 0}).sound.samples, (std::vector<std::int16_t>{32'767})) << "clipped at full scale";
    EXPECT_FALSE(readPcmWav("RIFF....WAVEnope"));
}

TEST(CountInPlayer, PreparesTheCountInOnceAndStartsItWhereItStands)
{
    test::VirtualTime time;
    std::vector<QPointer<test::FakeAudioDeck>> decks;
    std::optional<Millis> openDelay;
    CountInPlayer player(
        [&]() -> std::unique_ptr<AudioDeck> {
            auto deck = std::make_unique<test::FakeAudioDeck>(time);
            deck->openDelay = openDelay;
            decks.emplace_back(deck.get());
            return deck;
        },
        time);
    player.prepare({400, 800});
    player.prepare({400, 800});
    ASSERT_EQ(decks.size(), 1U);
    const QStringList calls = decks.front()->calls;
    ASSERT_EQ(calls.size(), 1);
    ASSERT_TRUE(calls.front().startsWith("openFile ")) << "opened before it is needed";

    // The opened sound is the shipped beep at each time of the schedule.
    QFile opened(calls.front().mid(QStringLiteral("openFile ").size()));
    QFile shipped(CountInPlayer::kBeepAsset);
    ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    const auto track = readPcmWav(opened.readAll());
    const auto beep = readPcmWav(shipped.readAll());
    ASSERT_TRUE(track && beep);
    const auto at = [&](std::int64_t ms) { return static_cast<std::ptrdiff_t>(ms * beep->rate / 1000); };
    EXPECT_EQ(track->frames(), at(800) + beep->frames());
    EXPECT_TRUE(std::equal(beep->samples.begin(), beep->samples.end(), track->samples.begin() + at(400)));
    EXPECT_TRUE(std::all_of(track->samples.begin(), track->samples.begin() + at(400), [](std::int16_t v) { return v == 0; }));

    player.start({400, 800}, 300ms);
    EXPECT_EQ(decks.front()->calls.mid(1), (QStringList{"seek 300", "play"})) << "the same count-in starts at once";

    // Another schedule is opened afresh; a start while it opens begins where it stands by then.
    decks.front()->openDelay = 200ms;
    player.start({100}, 0ms);
    time.advance(200ms);
    EXPECT_EQ(decks.front()->calls.mid(decks.front()->calls.size() - 2), (QStringList{"seek 200", "play"}));
    player.pause();
    EXPECT_FALSE(decks.front()->isPlaying());
}

// The count-in at the end of a break of 10^15 ms: its sound holds its beeps and the lead before them,
// and a start long before it plays it when its beginning comes.
TEST(CountInPlayer, ACountInFarFromItsStartIsAsLongAsItsBeepsAndWaitsForThem)
{
    test::VirtualTime time;
    std::vector<QPointer<test::FakeAudioDeck>> decks;
    CountInPlayer player(keptDecks(time, decks), time);
    constexpr std::int64_t kEnd = 1'000'000'000'000'000;
    const std::vector<std::int64_t> beeps{kEnd - 1'600, kEnd - 800};
    player.start(beeps, Millis(kEnd - 5'000));
    ASSERT_EQ(decks.size(), 1U);
    QFile opened(decks.front()->calls.front().mid(QStringLiteral("openFile ").size()));
    ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
    const auto track = readPcmWav(opened.readAll());
    ASSERT_TRUE(track);
    EXPECT_LE(track->frames(), track->rate * 3) << "the lead and two beeps 800 ms apart";
    EXPECT_FALSE(decks.front()->calls.contains("play")) << "nothing sounds yet";

    // The lead begins 1 s before the first beep: 2.4 s from here.
    time.advance(2'399ms);
    EXPECT_FALSE(decks.front()->calls.contains("play"));
    time.advance(1ms);
    EXPECT_EQ(decks.front()->calls.mid(1), (QStringList{"play"})) << "from the sound's start";
    player.pause();
    player.start(beeps, Millis(kEnd - 1'000));
    EXPECT_EQ(decks.front()->calls.mid(decks.front()->calls.size() - 2), (QStringList{"seek 1600", "play"}));
}

TEST(CountInPlayer, ASoundThatCannotBeReadLeavesTheCountInSilent)
{
    test::VirtualTime time;
    std::vector<QPointer<test::FakeAudioDeck>> decks;
    CountInPlayer player(keptDecks(time, decks), time, QStringLiteral(":/assets/sounds/missing.wav"));
    player.prepare({400});
    player.start({400}, 0ms);
    EXPECT_TRUE(decks.empty());
}

// The song after a count-in waits behind it on the count-in's deck: the deck goes on into it with the
// sound's last sample and at the song's rate, and the deck is then the song's.
TEST(CountInPlayer, TheSongAfterTheCountInTakesOverItsDeckAtItsEnd)
{
    test::VirtualTime time;
    std::vector<QPointer<test::FakeAudioDeck>> decks;
    CountInPlayer player(keptDecks(time, decks), time);
    int followed = 0;
    player.setFollowedCallback([&] { ++followed; });
    const std::vector<std::int64_t> beeps{400, 800};
    player.follow(CountInPlayer::Follower{.source = "song.wav", .isFile = true, .rate = 1.2, .key = "b"});
    player.prepare(beeps, 1'200);
    ASSERT_EQ(decks.size(), 1U);
    test::FakeAudioDeck& deck = *decks.front();
    EXPECT_EQ(deck.calls.mid(1), (QStringList{"queueNext song.wav at 1.2"})) << "queued behind the count-in once it is open";
    EXPECT_EQ(deck.duration(), Millis(1'200)) << "the sound lasts until the song's start";
    EXPECT_FALSE(player.followerComing()) << "not while the count-in waits";
    EXPECT_EQ(player.takeFollowed(), nullptr);

    // The same song again: it stays queued, at the rate it has now.
    player.follow(CountInPlayer::Follower{.source = "song.wav", .isFile = true, .rate = 1.2, .key = "b"});
    player.follow(CountInPlayer::Follower{.source = "song.wav", .isFile = true, .rate = 1.1, .key = "b"});
    player.start(beeps, 0ms, 1'200);
    EXPECT_TRUE(player.followerComing());
    EXPECT_EQ(deck.calls.mid(2), (QStringList{"clearNext", "queueNext song.wav at 1.1", "play"}));

    // Paused and started again, the song still waits behind the count-in.
    time.advance(500ms);
    player.pause();
    player.start(beeps, 500ms, 1'200);
    time.advance(699ms);
    EXPECT_EQ(deck.queued(), QStringLiteral("song.wav"));
    EXPECT_EQ(followed, 0);
    time.advance(27ms); // the count-in's sound reaches its end
    EXPECT_DOUBLE_EQ(deck.speed(), 1.1) << "at the song's rate from its start";
    EXPECT_FALSE(player.followerComing());
    QCoreApplication::processEvents();
    EXPECT_EQ(followed, 1);

    std::unique_ptr<AudioDeck> taken = player.takeFollowed();
    ASSERT_EQ(taken.get(), &deck) << "the deck that plays the song";
    EXPECT_TRUE(deck.isPlaying());
    EXPECT_EQ(deck.position(), Millis(0));
    EXPECT_EQ(player.takeFollowed(), nullptr);

    // The next count-in has a deck of its own, at the beeps' rate.
    player.prepare(beeps, 1'200);
    ASSERT_EQ(decks.size(), 2U);
    EXPECT_EQ(decks.back()->calls.size(), 1) << "a fresh deck: nothing follows, nothing to set back";
}

TEST(CountInPlayer, AnotherFollowerReplacesTheQueuedOneAndOneThatNoLongerFollowsFallsSilent)
{
    test::VirtualTime time;
    std::vector<QPointer<test::FakeAudioDeck>> decks;
    CountInPlayer player(keptDecks(time, decks), time);
    const std::vector<std::int64_t> beeps{400};
    player.start(beeps, 0ms, 800);
    ASSERT_EQ(decks.size(), 1U);
    test::FakeAudioDeck& deck = *decks.front();
    player.follow(CountInPlayer::Follower{.source = "a.wav", .isFile = true, .rate = 1.0, .key = "a"});
    player.follow(CountInPlayer::Follower{.source = "http://server/b", .isFile = false, .rate = 1.2, .key = "b"});
    EXPECT_EQ(deck.calls.mid(deck.calls.indexOf("play") + 1),
              (QStringList{"queueNext a.wav at 1", "clearNext", "queueNextUrl http://server/b at 1.2"}));
    time.advance(833ms);
    ASSERT_DOUBLE_EQ(deck.speed(), 1.2);
    ASSERT_TRUE(deck.isPlaying());

    // The break is sought back into: the count-in opens again, at the beeps' rate, with the song
    // behind it again.
    player.start(beeps, 100ms, 800);
    const QStringList reopened = deck.calls.mid(deck.calls.size() - 5);
    EXPECT_EQ(reopened[0], "speed 1");
    EXPECT_TRUE(reopened[1].startsWith("openFile "));
    EXPECT_EQ(reopened.mid(2), (QStringList{"queueNextUrl http://server/b at 1.2", "seek 100", "play"}));
    time.advance(733ms);
    ASSERT_TRUE(deck.isPlaying());
    // Another song is to follow now: the one that plays stops; nothing is handed over.
    player.follow(std::nullopt);
    EXPECT_FALSE(deck.isPlaying());
    EXPECT_EQ(player.takeFollowed(), nullptr);
}

} // namespace
} // namespace fc::audio
