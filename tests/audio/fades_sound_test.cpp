// What the floor hears of fades and count-ins, rendered by libmpv.
// - A fade over 2 s of a constant tone falls in loudness as its envelope says. The envelope follows
//   the deck's position as it plays, so this renders in real time: into a null sink of the test
//   suite's sound server, recorded from its monitor (ao=pcm writes faster than real time, long before
//   the position events that drive the fade arrive). Skipped where there is no sound server.
// - The count-in, rendered through ao=pcm, sounds every beep in full and audibly at its time in the
//   break, within 15 ms; the song after it, rendered on with it, starts one spacing after the last
//   beep at the sample, at normal speed and at 1.2x.
#include "audio/decks/mpv_audio_deck.h"
#include "player_fixture.h"
#include "recorded_sink.h"
#include "services/task_probe.h"
#include "wav_fixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>


#include <algorithm>
#include <cmath>

using namespace std::chrono_literals;

namespace fc {
namespace {

// The first and the last frame louder than `threshold`: where a recording sounds.
std::pair<std::optional<std::size_t>, std::optional<std::size_t>> soundingSpan(const std::vector<double>& frames, double threshold)
{
    std::optional<std::size_t> onset, end;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (std::abs(frames[i]) > threshold) {
            onset = onset.value_or(i);
            end = i;
        }
    }
    return {onset, end};
}

// Raw 16-bit mono samples as −1..1.
std::vector<double> readRaw(const QString& path)
{
    QFile file(path);
    std::vector<double> frames;
    if (!file.open(QIODevice::ReadOnly))
        return frames;
    const QByteArray bytes = file.readAll();
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        frames.push_back(qFromLittleEndian<qint16>(bytes.constData() + i) / 32768.0);
    return frames;
}

double rms(const std::vector<double>& frames, std::size_t from, std::size_t to)
{
    double sum = 0;
    for (std::size_t i = from; i < to; ++i)
        sum += frames[i] * frames[i];
    return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
}

using test::RecordedSink;

class FadesSoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(peer.start());
        peer.rooms();
    }

    bool enterRoom(const std::function<void(test::PeerRoomModel::RoomData&)>& change)
    {
        if (!master->signIn(QStringLiteral("Ana")))
            return false;
        master->connection->createRoom("Floor");
        if (!QTest::qWaitFor([&] { return master->room.value() != nullptr; }, test::kNetworkWaitMs))
            return false;
        const std::string roomId = master->room.value()->id();
        peer.rooms().edit(roomId, change);
        const auto revision = peer.rooms().room(roomId)->revision;
        return QTest::qWaitFor([&] { return master->room.value()->revision() == revision; }, test::kNetworkWaitMs);
    }

    QTemporaryDir dir;
    test::TestPeer peer;
    test::VirtualTime time;
    std::unique_ptr<test::PlayerDevice> master;
};

TEST_F(FadesSoundTest, AFadeOverTwoSecondsFallsInLoudnessAsItsEnvelopeSays)
{
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        GTEST_SKIP() << "no sound server (the test suite's script starts one)";
    RecordedSink sink(QStringLiteral("fc_fade"));
    if (!sink.ready())
        GTEST_SKIP() << "the sound server takes no sink";
    constexpr int kRate = RecordedSink::kRate;

    const QString tone = dir.filePath(QStringLiteral("tone.wav"));
    ASSERT_TRUE(test::writeSineWav(tone, 3.0));
    master = std::make_unique<test::PlayerDevice>(time, peer.wsUrl(), QStringLiteral("device-A"));
    master->deckFactory = sink.deckFactory();
    master->blobs->cached[QString(64, QLatin1Char('a'))] = tone;
    bool handedOver = false;
    master->player->setAdvanceObserver([&] { handedOver = true; });
    ASSERT_TRUE(enterRoom([](auto& r) {
        r.queue.push_back({.id = "item-1", .trackId = "song-a", .durationMs = 3'000});
        r.queue[0].fadeStartAtMs = 500;
        r.queue[0].fadeDurationMs = 2'000;
        r.activeItemId = "item-1";
        r.playing = true;
    }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return handedOver; }, 20'000)) << master->state().error().value_or(QString()).toStdString();
    EXPECT_FALSE(master->player->deck()->isPlaying()) << "paused where the fade ends";

    // What the sink played, from the tone's first sound on; the sink stays quiet once the song pauses.
    std::optional<std::size_t> onset;
    std::vector<double> frames;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            frames = sink.take();
            for (std::size_t i = 0; !onset && i < frames.size(); ++i) {
                if (std::abs(frames[i]) > 0.01)
                    onset = i;
            }
            return onset && frames.size() >= *onset + 3 * kRate;
        },
        10'000));
    sink.stop();
    master.reset();

    // The loudness of 100 ms windows against the tone's: full until the fade starts, then a straight
    // fall to silence over 2 s. The fall may begin late by the output's latency (a volume change
    // meets the audio the server already holds), so it is located first.
    const double full = 0.5 / std::sqrt(2.0);
    const auto window = static_cast<std::size_t>(kRate / 10);
    std::vector<double> level;
    for (std::size_t from = *onset; from + window <= *onset + 3 * kRate; from += window)
        level.push_back(rms(frames, from, from + window) / full);
    EXPECT_NEAR(level.front(), 1.0, 0.02);
    EXPECT_NEAR(level[3], 1.0, 0.02);
    // Where the straight line through the half-way window meets full volume: the audible fade start.
    const auto half = static_cast<std::size_t>(std::find_if(level.begin(), level.end(), [](double v) { return v < 0.5; }) - level.begin());
    ASSERT_LT(half, level.size());
    const double halfAt = 0.1 * static_cast<double>(half) + 0.05 + (level[half] - 0.5) * 2.0;
    const double start = halfAt - 1.0;
    EXPECT_NEAR(start, 0.5, 0.2) << "the fade starts at 0:00.5, give or take the output's latency";
    for (std::size_t k = 0; k < level.size(); ++k) {
        const double t = 0.1 * static_cast<double>(k) + 0.05;
        const double expected = std::clamp(1.0 - (t - start) / 2.0, 0.0, 1.0);
        if (std::abs(t - start) < 0.1 || std::abs(t - start - 2.0) < 0.1)
            continue; // a window across a corner of the envelope
        SCOPED_TRACE(t);
        EXPECT_NEAR(level[k], expected, 0.04);
    }
}

TEST_F(FadesSoundTest, CountInBeepsSoundAtTheirTimes)
{
    const QString rendered = dir.filePath(QStringLiteral("beeps.raw"));
    master = std::make_unique<test::PlayerDevice>(time, peer.wsUrl(), QStringLiteral("device-A"));
    QPointer<audio::AudioDeck> countInDeck;
    master->deckFactory = [&]() -> std::unique_ptr<audio::AudioDeck> {
        auto deck = audio::mpvDeckFactory({.audioOutput = "pcm",
                                           .options = {{"ao-pcm-file", rendered.toUtf8()},
                                                       {"ao-pcm-waveheader", "no"},
                                                       {"audio-format", "s16"},
                                                       {"audio-channels", "mono"},
                                                       {"audio-samplerate", "44100"}},
                                           .loadLimit = 15'000ms})();
        countInDeck = deck.get();
        return deck;
    };
    ASSERT_TRUE(enterRoom([](auto& r) {
        r.queue.push_back({.id = "item-1", .trackId = std::nullopt, .durationMs = 2'000});
        r.queue[0].countInBeeps = 4;
        r.activeItemId = "item-1";
        r.playing = true;
    }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return master->state().playing(); }, test::kNetworkWaitMs));
    // The count-in plays as one sound from the break's start: ao=pcm writes it as fast as it
    // renders, so the file is the count-in as the floor hears it, on the audio clock.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return countInDeck && countInDeck->processingState() == audio::AudioDeck::ProcessingState::completed; }, 10'000));
    master.reset();

    const std::vector<double> frames = readRaw(rendered);
    constexpr int kRate = 44'100;
    struct Run {
        std::size_t first, last;
    };
    std::vector<Run> runs;
    for (std::size_t j = 0; j < frames.size(); ++j) {
        if (std::abs(frames[j]) <= 0.05)
            continue;
        if (runs.empty() || j - runs.back().last > 30)
            runs.push_back({j, j});
        else
            runs.back().last = j;
    }
    ASSERT_EQ(runs.size(), 4U) << "every beep sounds";
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(i);
        const double onsetMs = 1000.0 * static_cast<double>(runs[i].first) / kRate;
        EXPECT_NEAR(onsetMs, 400.0 * static_cast<double>(i + 1), 15.0) << "on its schedule";
        EXPECT_NEAR(static_cast<double>(runs[i].last - runs[i].first) / kRate, 0.118, 0.004) << "the whole beep";
        EXPECT_GT(rms(frames, runs[i].first, runs[i].first + kRate / 20), 0.3) << "audible";
    }
}

// The song after a break goes on from the count-in's sound on the same deck: ao=pcm writes both into
// one file as they follow each other on the output, so the file holds the beeps and the song as the
// floor hears them, whatever the output's latency.
TEST_F(FadesSoundTest, TheSongAfterACountInStartsOneSpacingAfterTheLastBeep)
{
    constexpr int kRate = 44'100;
    const QString song = dir.filePath(QStringLiteral("song.wav"));
    ASSERT_TRUE(test::writeSineWav(song, 1.0, 0.5, kRate, 300.0));
    for (const std::optional<double> speed : {std::optional<double>(), std::optional<double>(1.2)}) {
        SCOPED_TRACE(speed.value_or(1.0));
        const QString rendered = dir.filePath(QStringLiteral("count-in-and-song.raw"));
        QFile::remove(rendered);
        master = std::make_unique<test::PlayerDevice>(time, peer.wsUrl(), QStringLiteral("device-A"));
        master->blobs->cached[QString(64, QLatin1Char('b'))] = song;
        std::vector<QPointer<audio::AudioDeck>> decks;
        master->deckFactory = [&]() -> std::unique_ptr<audio::AudioDeck> {
            auto deck = audio::mpvDeckFactory({.audioOutput = "pcm",
                                               .options = {{"ao-pcm-file", rendered.toUtf8()},
                                                           {"ao-pcm-waveheader", "no"},
                                                           {"audio-format", "s16"},
                                                           {"audio-channels", "mono"},
                                                           {"audio-samplerate", "44100"}},
                                               .loadLimit = 15'000ms})();
            decks.emplace_back(deck.get());
            return deck;
        };
        ASSERT_TRUE(enterRoom([&](auto& r) {
            r.queue.push_back({.id = "break", .trackId = std::nullopt, .durationMs = 2'000, .spacerMode = "silent", .countInBeeps = 4});
            r.queue.push_back({.id = "song", .trackId = "song-b", .blobSha = std::string(64, 'b'), .speedMultiplier = speed});
            r.activeItemId = "break";
            r.playing = true;
        }));
        // The count-in's deck renders the beeps and goes on into the song, to its end.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !decks.empty() && decks.front() && decks.front()->processingState() == audio::AudioDeck::ProcessingState::completed; },
            10'000));
        EXPECT_EQ(decks.size(), 1U) << "nothing else has played";
        master.reset();

        // Beeps are 1 kHz; the song's first sample is the first sound after the last beep.
        const std::vector<double> frames = readRaw(rendered);
        std::vector<std::size_t> onsets;
        for (std::size_t j = 0, last = 0; j < frames.size(); ++j) {
            if (std::abs(frames[j]) <= 0.05)
                continue;
            if (onsets.empty() || j - last > 30)
                onsets.push_back(j);
            last = j;
        }
        ASSERT_EQ(onsets.size(), 5U) << "four beeps, then the song";
        const auto ms = [](std::size_t frame) { return 1000.0 * static_cast<double>(frame) / kRate; };
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(ms(onsets[i]), 400.0 * static_cast<double>(i + 1), 1.5) << "beep " << i;
        // The beep passes the level about 1 ms after its first sample, the tone at once; time
        // stretching at 1.2x starts its output a few ms later.
        EXPECT_NEAR(ms(onsets[4]) - ms(onsets[3]), 400.0, speed ? 5.0 : 1.5) << "the song one spacing after the last beep";
        EXPECT_NEAR(ms(onsets[4]), 2'000.0, speed ? 5.0 : 1.5) << "where the break ends";
        qInfo("[audio] at %.1fx the song starts at %.2f ms, %.2f ms after the last beep", speed.value_or(1.0), ms(onsets[4]),
              ms(onsets[4]) - ms(onsets[3]));
        // ao=pcm renders faster than real time, sooner than a rate set as the song starts can reach
        // it: the song's rate is heard in real time below.
        if (!speed) {
            EXPECT_NEAR(ms(frames.size()) - ms(onsets[4]), 1'000.0, 1.5) << "the whole song";
        }
    }
}

// A song queued with a rate plays at that rate from its first sample: recorded in real time, as the
// floor hears it. The first song is quieter, so the second is found by its loudness.
TEST_F(FadesSoundTest, AQueuedSongPlaysAtItsOwnRateFromItsFirstSample)
{
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        GTEST_SKIP() << "no sound server (the test suite's script starts one)";
    RecordedSink sink(QStringLiteral("fc_rate"));
    if (!sink.ready())
        GTEST_SKIP() << "the sound server takes no sink";
    constexpr int kRate = RecordedSink::kRate;
    const QString first = dir.filePath(QStringLiteral("a.wav")), second = dir.filePath(QStringLiteral("b.wav"));
    ASSERT_TRUE(test::writeSineWav(first, 0.3, 0.2, kRate, 440.0));
    ASSERT_TRUE(test::writeSineWav(second, 2.4, 0.5, kRate, 660.0));
    std::unique_ptr<audio::AudioDeck> deck = sink.deckFactory()();
    bool opened = false;
    test::startTask([](audio::AudioDeck& d, QString path, bool& done) -> QCoro::Task<> {
        QCoro::Task<> opening = d.openFile(path, std::nullopt);
        co_await std::move(opening);
        done = true;
    }(*deck, first, opened));
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened; }, test::kNetworkWaitMs));
    ASSERT_TRUE(deck->queueNext(second, true, 1.2));
    bool switched = false;
    QObject::connect(deck.get(), &audio::AudioDeck::nextStarted, deck.get(), [&] { switched = true; });
    test::startTask(deck->play());
    ASSERT_TRUE(QTest::qWaitFor([&] { return switched && deck->processingState() == audio::AudioDeck::ProcessingState::completed; }, 10'000));
    QTest::qWait(300); // what the sound server still holds
    const std::vector<double> frames = sink.take();
    sink.stop();
    deck.reset();

    const auto [onset, end] = soundingSpan(frames, 0.3);
    ASSERT_TRUE(onset && end);
    const double spanMs = 1000.0 * static_cast<double>(*end - *onset) / kRate;
    qInfo("[audio] 2.4 s queued at 1.2x sound for %.1f ms", spanMs);
    EXPECT_NEAR(spanMs, 2'400.0 / 1.2, 40.0) << "at 1.2x throughout, not at 1x (2,400 ms)";
}

TEST_F(FadesSoundTest, ASongFollowsTheOneThatEndsWithoutAGap)
{
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        GTEST_SKIP() << "no sound server (the test suite's script starts one)";
    RecordedSink sink(QStringLiteral("fc_gap"));
    if (!sink.ready())
        GTEST_SKIP() << "the sound server takes no sink";
    constexpr int kRate = RecordedSink::kRate;

    // Two songs of one second each: together they sound for two seconds when the second follows the
    // first without a gap and without overlap.
    const QString first = dir.filePath(QStringLiteral("a.wav")), second = dir.filePath(QStringLiteral("b.wav"));
    ASSERT_TRUE(test::writeSineWav(first, 1.0, 0.5, kRate, 440.0));
    ASSERT_TRUE(test::writeSineWav(second, 1.0, 0.5, kRate, 660.0));
    master = std::make_unique<test::PlayerDevice>(time, peer.wsUrl(), QStringLiteral("device-A"));
    master->deckFactory = sink.deckFactory();
    master->blobs->cached[QString(64, QLatin1Char('a'))] = first;
    master->blobs->cached[QString(64, QLatin1Char('b'))] = second;
    ASSERT_TRUE(enterRoom([](auto& r) {
        r.queue.push_back({.id = "item-1", .trackId = "song-a", .durationMs = 1'000});
        r.queue.push_back({.id = "item-2", .trackId = "song-b", .durationMs = 1'000});
        r.queue[0].blobSha = std::string(64, 'a');
        r.queue[1].blobSha = std::string(64, 'b');
        r.playbackMode = "play_all";
        r.activeItemId = "item-1";
        r.playing = true;
    }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return master->state().item() && master->state().item()->id() == "item-2"; }, 20'000));
    // Song B ends the queue: it rewinds and stops.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !master->state().playing(); }, 20'000))
        << master->state().item()->id() << " loading " << master->state().loading() << " pos " << master->state().position().count();
    QTest::qWait(300); // what the sound server still holds
    const std::vector<double> frames = sink.take();
    sink.stop();
    master.reset();

    const auto [onset, end] = soundingSpan(frames, 0.1);
    ASSERT_TRUE(onset && end);
    // The longest quiet stretch between them (2 ms windows without sound).
    const std::size_t window = kRate / 500;
    std::size_t quiet = 0, longestQuiet = 0;
    for (std::size_t from = *onset; from + window <= *end; from += window) {
        quiet = rms(frames, from, from + window) < 0.02 ? quiet + window : 0;
        longestQuiet = std::max(longestQuiet, quiet);
    }
    const double spanMs = 1000.0 * static_cast<double>(*end - *onset) / kRate;
    const double quietMs = 1000.0 * static_cast<double>(longestQuiet) / kRate;
    qInfo("[audio] two one-second songs sound for %.1f ms, the longest silence between them %.1f ms", spanMs, quietMs);
    EXPECT_LT(quietMs, 30.0) << "no gap";
    EXPECT_NEAR(spanMs, 2'000.0, 30.0) << "no gap and no overlap";
}

} // namespace
} // namespace fc
