// What the floor hears of a break's count-in, rendered by libmpv through ao=pcm: each shipped beep
// plays in full and audibly, starting as soon as it is played, at its time in the break.
#include "audio/mpv_audio_deck.h"
#include "player_fixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <cmath>

using namespace std::chrono_literals;

namespace fc {
namespace {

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

TEST_F(FadesSoundTest, CountInBeepsSoundAtTheirTimes)
{
    const QString rendered = dir.filePath(QStringLiteral("beeps.wav"));
    master = std::make_unique<test::PlayerDevice>(time, peer.wsUrl(), QStringLiteral("device-A"));
    QPointer<audio::AudioDeck> beepDeck;
    std::vector<Millis> playedAt;
    master->deckFactory = [&]() -> std::unique_ptr<audio::AudioDeck> {
        // Every beep opens the sound afresh, and with it the output: appended raw, the file keeps them all.
        auto deck = audio::mpvDeckFactory({.audioOutput = "pcm",
                                           .options = {{"ao-pcm-file", rendered.toUtf8()},
                                                       {"ao-pcm-append", "yes"},
                                                       {"ao-pcm-waveheader", "no"},
                                                       {"audio-format", "s16"},
                                                       {"audio-channels", "mono"},
                                                       {"audio-samplerate", "44100"}},
                                           .loadLimit = 15'000ms})();
        beepDeck = deck.get();
        // The deck unloads a source that has ended, so each beep opens it again.
        QObject::connect(deck.get(), &audio::AudioDeck::processingStateChanged, deck.get(),
                         [&](audio::AudioDeck::ProcessingState state) {
                             if (state == audio::AudioDeck::ProcessingState::loading)
                                 playedAt.push_back(time.now());
                         });
        return deck;
    };
    ASSERT_TRUE(enterRoom([](auto& r) {
        r.queue.push_back({.id = "item-1", .trackId = std::nullopt, .durationMs = 2'000});
        r.queue[0].countInBeeps = 4;
        r.activeItemId = "item-1";
        r.playing = true;
    }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return master->state().playing(); }, test::kNetworkWaitMs));
    const Millis start = time.now();
    // The break runs in virtual time; each beep renders in full before the clock moves on.
    while (time.now() - start < 2'100ms) {
        time.advance(100ms);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !beepDeck || beepDeck->processingState() == audio::AudioDeck::ProcessingState::completed; }, 5'000));
    }
    master.reset();

    // ao=pcm writes only what plays, so the file holds the beeps one after another: laid out at the
    // times they started, they make the count-in the floor hears.
    const std::vector<double> frames = readRaw(rendered);
    constexpr int kRate = 44'100;
    ASSERT_EQ(playedAt.size(), 4U);
    // The output holds the beeps one after another (ao=pcm writes only what plays): split it where it
    // falls quiet for more than a few zero crossings of the tone.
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
    ASSERT_EQ(runs.size(), playedAt.size());
    EXPECT_LT(1000.0 * static_cast<double>(runs.front().first) / kRate, 5.0) << "a beep sounds as soon as it plays";
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(playedAt[i] - start, Millis(400 * static_cast<std::int64_t>(i + 1))) << "on the beat";
        EXPECT_NEAR(static_cast<double>(runs[i].last - runs[i].first) / kRate, 0.118, 0.004) << "the whole beep";
        EXPECT_GT(rms(frames, runs[i].first, runs[i].first + kRate / 20), 0.3) << "audible";
    }
}

} // namespace
} // namespace fc
