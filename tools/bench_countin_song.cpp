// The song after a count-in, as the floor hears it, run by hand (never a test):
//   ./build/tools/bench_countin_song [runs] [one-way network delay in ms, 20 unless given]
//
// Needs a PulseAudio sound server (PULSE_SERVER; scripts/test.sh shows how to start one). A master
// (the player controller over libmpv decks and the real audio cache) and a second device play
// together against the test peer, which serves the songs from its blob store by byte range, over a
// link that delays every byte by the network delay each way (a floor's server is not in the same
// room). The master's player runs on the system's time; its decks play into a null sink of the
// bench's own, whose monitor is recorded in real time.
//
// Each run is the floor's sequence in "play_all": song A (1.5 s), a silent break of 4 s with four
// count-in beeps 800 ms apart (75 BPM: beeps at 0.8, 1.6, 2.4 and 3.2 s, the next song at 4 s), then
// song B, played from the second device. Two ways into the break:
// - played out: A plays to its end;
// - skipped: 0.7 s into A the second device asks for the next item; A fades out under the break on
//   its own deck, so the song deck is a new one.
// Every run has songs of its own, new to the master (B is fetched into the cache while the break
// runs, as on a floor). The runs go with B at normal speed and with the room's speed for B at 1.2×.
// Measured in the recording: the last beep's first sample → B's first sample, against one beat
// (800 ms), and how far the beeps stray from their 800 ms grid (A's fade may hide the first beep).
// A sound is found where it first passes 5 % of full scale; the beep's 5 ms rising edge gets there
// about 1 ms after its first sample, the tone at once, and the figures are taken back by the beep's
// own delay, read from the beep's file.
// Printed for each way and speed: every run's offset, then the median and worst error and the runs
// within ±15 ms of the beat.
#include "audio/breaks/count_in_player.h"
#include "audio/cache/audio_cache.h"
#include "audio/cache/disk_blob_store.h"
#include "audio/player_fixture.h"
#include "delayed_link.h"
#include "peer/store/blob_store.h"
#include "peer/http/http_server.h"
#include "peer/http/one_port_front.h"
#include "real_time.h"
#include "wall_driven_time.h"
#include "recorded_sink.h"
#include "services/task_probe.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QEventLoop>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

using namespace fc;
using namespace std::chrono_literals;

namespace {

constexpr double kBeatMs = 800.0;
constexpr std::int64_t kBreakMs = 4'000;
constexpr std::int64_t kBeeps = 4;
constexpr double kWithinMs = 15.0;
constexpr double kLevel = 0.05; // where a sound is heard

// How long after its first sample a sound first passes kLevel.
double risesAfterMs(const QByteArray& wav)
{
    const std::optional<audio::PcmSound> sound = audio::readPcmWav(wav);
    if (!sound || sound->rate <= 0)
        return 0;
    for (std::size_t i = 0; i < sound->samples.size(); ++i) {
        if (std::abs(sound->samples[i] / 32768.0) > kLevel)
            return 1000.0 * static_cast<double>(i / static_cast<std::size_t>(sound->channels)) / sound->rate;
    }
    return 0;
}

struct Run {
    double beepToSongMs = NAN; // the last beep's first sample → the song's first sample
    double gridErrorMs = NAN;  // the beeps' worst distance from their 800 ms grid
};

class Bench : public bench::WallDrivenTime {
public:
    Bench(test::VirtualTime& time, test::TestPeer& peer, test::PlayerDevice& master, test::PlayerDevice& member,
          test::RecordedSink& sink, double beepRiseMs)
        : WallDrivenTime(time)
        , m_peer(peer)
        , m_master(master)
        , m_member(member)
        , m_sink(sink)
        , m_beepRise(beepRiseMs)
    {
    }

    // One run: A (played out, or skipped into the break), the break with its count-in, B at `speed`
    // (which passes kLevel `songRiseMs` after its first sample); none when the floor did not get there.
    std::optional<Run> run(int index, bool skipA, double speed, const std::string& blobA, const std::string& blobB,
                           double songRiseMs)
    {
        const std::string roomId = m_master.room.value()->id();
        const std::string a = "a-" + std::to_string(index), gap = "break-" + std::to_string(index),
                          b = "b-" + std::to_string(index);
        m_peer.rooms().edit(roomId, [&](test::PeerRoomModel::RoomData& room) {
            room.queue.clear();
            room.activeItemId.reset();
            room.playing = false;
            room.queue.push_back({.id = a, .trackId = "song-" + a, .durationMs = 1'500, .blobSha = blobA});
            room.queue.push_back({.id = gap, .trackId = std::nullopt, .durationMs = kBreakMs, .spacerMode = "silent",
                                  .countInBeeps = kBeeps});
            room.queue.push_back({.id = b, .trackId = "song-" + b, .durationMs = 6'000, .blobSha = blobB,
                                  .speedMultiplier = speed == 1.0 ? std::nullopt : std::optional(speed)});
        });
        const auto revision = m_peer.rooms().room(roomId)->revision;
        if (!pumpUntil([&] { return m_master.room.value()->revision() == revision && m_member.room.value()->revision() == revision; },
                       5'000))
            return std::nullopt;
        pump(300);

        m_sink.mark();
        m_member.connection->selectQueueItem(a);
        pump(4);
        m_member.connection->setPlaying(true);
        if (skipA) {
            pump(700);
            m_member.connection->playbackNext();
        }
        const bool heard = pumpUntil(
            [&] {
                const audio::PlayerState& s = m_master.state();
                return s.item() && s.item()->id() == b && s.playing() && !s.loading() && s.position() > 1'000ms;
            },
            15'000);
        const std::vector<double> frames = m_sink.take();
        m_member.connection->setPlaying(false);
        pumpUntil([&] { return !m_master.state().playing(); }, 5'000);
        pump(300);
        if (!heard)
            return std::nullopt;

        // A, the beeps, then B, which sounds on to the end of the recording: B is the last onset, the
        // beeps the ones within the break before it.
        const std::vector<double> onsets = test::onsetsMs(frames, kLevel);
        if (onsets.size() < 2)
            return std::nullopt;
        const double song = onsets.back() - songRiseMs;
        std::vector<double> beeps;
        for (const double at : onsets) {
            if (at > song - static_cast<double>(kBreakMs) + 400.0 && at < song - 100.0)
                beeps.push_back(at);
        }
        if (beeps.empty())
            return std::nullopt;
        Run result;
        result.beepToSongMs = song - (beeps.back() - m_beepRise);
        result.gridErrorMs = 0;
        for (std::size_t k = 1; k < beeps.size(); ++k)
            result.gridErrorMs = std::max(result.gridErrorMs, std::abs(beeps[k] - beeps[0] - kBeatMs * static_cast<double>(k)));
        return result;
    }

private:
    test::TestPeer& m_peer;
    test::PlayerDevice& m_master;
    test::PlayerDevice& m_member;
    test::RecordedSink& m_sink;
    double m_beepRise = 0;
};

void print(const char* way, double speed, const std::vector<Run>& runs, int failed)
{
    std::printf("%s, room speed %.1fx: %zu runs recorded, %d did not get through\n", way, speed, runs.size(), failed);
    std::printf("  last beep -> song (ms):");
    std::vector<double> errors;
    double grid = 0;
    int within = 0;
    for (const Run& run : runs) {
        std::printf(" %.1f", run.beepToSongMs);
        const double error = run.beepToSongMs - kBeatMs;
        errors.push_back(std::abs(error));
        within += std::abs(error) <= kWithinMs ? 1 : 0;
        grid = std::max(grid, run.gridErrorMs);
    }
    std::printf("\n");
    std::sort(errors.begin(), errors.end());
    const double median = errors.empty() ? NAN : errors[errors.size() / 2];
    const double worst = errors.empty() ? NAN : errors.back();
    std::printf("  error against one beat (800 ms): median %.1f ms, worst %.1f ms; within +/-%.0f ms: %d of %zu\n", median,
                worst, kWithinMs, within, runs.size());
    std::printf("  beeps against their 800 ms grid: worst %.1f ms\n", grid);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const auto oneWay = Millis(argc > 2 ? std::max(0, std::atoi(argv[2])) : 20);
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER")) {
        std::fprintf(stderr, "bench_countin_song: no PULSE_SERVER\n");
        return 1;
    }
    QTemporaryDir dir;
    test::TestPeer peer;
    if (!peer.start()) {
        std::fprintf(stderr, "bench_countin_song: the test peer did not start\n");
        return 1;
    }
    peer.rooms(); // the peer keeps rooms from now on
    test::PeerHttpServer http;
    test::PeerBlobStore blobs;
    blobs.serveOver(http);
    test::OnePortFront front(peer.ws(), http);
    if (!front.listen()) {
        std::fprintf(stderr, "bench_countin_song: the peer's port did not open\n");
        return 1;
    }
    bench::DelayedLink link(front.address(), front.port(), oneWay);
    if (!link.listen()) {
        std::fprintf(stderr, "bench_countin_song: the link's port did not open\n");
        return 1;
    }
    test::RecordedSink sink(QStringLiteral("fc_bench_countin_song"));
    if (!sink.ready()) {
        std::fprintf(stderr, "bench_countin_song: the sound server took no sink\n");
        return 1;
    }
    const auto cache = test::finish(audio::AudioCache::forDirectory(dir.filePath(QStringLiteral("cache"))));
    if (!cache->value || !*cache->value) {
        std::fprintf(stderr, "bench_countin_song: no audio cache\n");
        return 1;
    }

    test::VirtualTime time;
    test::PlayerDevice master(time, link.wsUrl(), QStringLiteral("device-A"));
    master.deckFactory = sink.deckFactory();
    master.deckFactory().reset(); // the audio back end loads once per process; not part of the figures
    // The player runs on the system's time, as on a floor: a UI thread held up by a deck holds its
    // clock up with it. The sessions and the peer keep the fixture's virtual time, which follows.
    SystemScheduler systemTime;
    master.rebuildPlayer(std::make_shared<audio::DiskBlobStore>(**cache->value), &systemTime);
    test::PlayerDevice member(time, link.wsUrl(), QStringLiteral("device-B"));
    if (!master.signIn(QStringLiteral("Ana")) || !member.signIn(QStringLiteral("Ben"))) {
        std::fprintf(stderr, "bench_countin_song: no session\n");
        return 1;
    }
    QFile beepFile(audio::CountInPlayer::kBeepAsset);
    if (!beepFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "bench_countin_song: no beep\n");
        return 1;
    }
    Bench bench(time, peer, master, member, sink, risesAfterMs(beepFile.readAll()));
    master.connection->createRoom("Floor");
    if (!bench.pumpUntil([&] { return master.room.value() != nullptr; }, 5'000)) {
        std::fprintf(stderr, "bench_countin_song: no room\n");
        return 1;
    }
    member.connection->joinRoom(master.room.value()->id());
    if (!bench.pumpUntil([&] { return member.room.value() != nullptr; }, 5'000)) {
        std::fprintf(stderr, "bench_countin_song: the second device did not join\n");
        return 1;
    }

    std::printf("last beep of a count-in -> first sample of the next song, recorded from the sound server; "
                "server %lld ms away each way\n",
                static_cast<long long>(oneWay.count()));
    int index = 0;
    for (const bool skipA : {false, true}) {
        for (const double speed : {1.0, 1.2}) {
            std::vector<Run> recorded;
            int failed = 0;
            for (int run = 0; run < runs; ++run, ++index) {
                // Songs of its own for every run: A a low tone, B a higher one.
                const std::string blobA = *blobs.put(bench::toneWav(1.5, 300.0 + index, 22'050));
                const QByteArray songB = bench::toneWav(6.0, 600.0 + index, 22'050);
                const std::string blobB = *blobs.put(songB);
                if (const std::optional<Run> result = bench.run(index, skipA, speed, blobA, blobB, risesAfterMs(songB)))
                    recorded.push_back(*result);
                else
                    ++failed;
            }
            print(skipA ? "skipped into the break" : "played out", speed, recorded, failed);
        }
    }
    return 0;
}
