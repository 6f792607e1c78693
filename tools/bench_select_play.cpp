// Select-then-play to the first sample at the output, run by hand (never a test):
//   ./build/tools/bench_select_play [runs]
//
// Needs a PulseAudio sound server (PULSE_SERVER; scripts/test.sh shows how to start one). A master
// (the player controller over libmpv decks and the real audio cache) and a second device play
// together against the test peer on loopback, which serves the songs from its blob store by byte
// range. The master's decks play into a null sink of the bench's own whose monitor is recorded in
// real time; the first sounding sample after a command is the moment it is heard.
//
// Each run is the floor's sequence: the room plays song A (from its start) for a while, the second
// device pauses, adds song B, selects it and, 4 ms later without waiting for the answer, plays.
// Measured: from the select to B's first sample, and, as the reference, a plain play of the same
// song B in the same run (pause, then play) from the play to its first sample.
// - uncached: A and B are new to the master (each run has songs of its own), so B opens from the
//   server while the cache fetches it;
// - cached: the same pairs again, now in the audio cache.
// Printed for each: the median and the worst over the runs, beside the reference's.
// The recorder's own latency (10 ms asked for) is part of every figure alike.
#include "audio/cache/audio_cache.h"
#include "audio/cache/disk_blob_store.h"
#include "audio/decks/mpv_audio_deck.h"
#include "audio/player_fixture.h"
#include "peer/store/blob_store.h"
#include "peer/http/http_server.h"
#include "peer/http/one_port_front.h"
#include "real_time.h"
#include "wall_driven_time.h"
#include "recorded_sink.h"
#include "services/task_probe.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

using namespace fc;
using namespace std::chrono_literals;

namespace {

struct Figures {
    std::vector<double> selectPlay;
    std::vector<double> plainPlay;
    int silent = 0;
};

void print(const char* name, Figures figures)
{
    const auto line = [](const char* what, std::vector<double> values) {
        std::sort(values.begin(), values.end());
        const double median = values.empty() ? NAN : values[values.size() / 2];
        const double worst = values.empty() ? NAN : values.back();
        std::printf("  %-34s median %7.1f ms, worst %7.1f ms\n", what, median, worst);
    };
    std::printf("%s (%zu runs, %d never sounded within 5 s)\n", name, figures.selectPlay.size(), figures.silent);
    line("select, then play 4 ms later", std::move(figures.selectPlay));
    line("reference: plain play of the song", std::move(figures.plainPlay));
}

class Bench : public bench::WallDrivenTime {
public:
    Bench(test::VirtualTime& time, test::PlayerDevice& master, test::PlayerDevice& member, test::RecordedSink& sink)
        : WallDrivenTime(time)
        , m_master(master)
        , m_member(member)
        , m_sink(sink)
    {
    }

    // One run of the sequence on the songs `a` and `b`; false when the floor did not get there.
    bool run(const std::string& a, const std::string& b, Figures& figures)
    {
        ConnectionController& to = *m_member.connection;
        to.clearQueue();
        if (!pumpUntil([&] { return queue().empty(); }, 5'000))
            return false;
        to.addToQueue(a);
        if (!pumpUntil([&] { return queue().size() == 1; }, 5'000))
            return false;
        to.setPlaying(true);
        if (!pumpUntil([&] { return sounding(queue()[0]->id(), 800ms); }, 10'000))
            return false;
        to.setPlaying(false);
        if (!pumpUntil([&] { return !m_master.state().playing() && !m_master.player->deck()->isPlaying(); }, 5'000))
            return false;
        to.addToQueue(b);
        if (!pumpUntil([&] { return queue().size() == 2; }, 5'000))
            return false;
        const std::string itemB = queue()[1]->id();
        pump(300); // the deck queues B behind A meanwhile, as on a floor

        m_sink.mark();
        to.selectQueueItem(itemB);
        pump(4);
        to.setPlaying(true);
        if (!measure(figures.selectPlay, figures))
            return true;
        pump(500);

        to.setPlaying(false);
        if (!pumpUntil([&] { return !m_master.state().playing() && !m_master.player->deck()->isPlaying(); }, 5'000))
            return false;
        pump(300); // the pause's fade has gone quiet
        m_sink.mark();
        to.setPlaying(true);
        measure(figures.plainPlay, figures);
        pump(300);
        return true;
    }

private:
    bool measure(std::vector<double>& into, Figures& figures)
    {
        std::optional<double> heard;
        pumpUntil([&] { return (heard = m_sink.firstSound()).has_value(); }, 5'000);
        if (!heard) {
            ++figures.silent;
            return false;
        }
        into.push_back(*heard);
        return true;
    }

    const std::vector<protocol::Ptr<protocol::QueueItem>>& queue() const { return m_master.room.value()->queue(); }

    bool sounding(const std::string& itemId, Millis beyond) const
    {
        const audio::PlayerState& s = m_master.state();
        return s.item() && s.item()->id() == itemId && s.playing() && !s.loading() && m_master.player->deck()
               && m_master.player->deck()->isPlaying() && s.position() > beyond;
    }

    test::PlayerDevice& m_master;
    test::PlayerDevice& m_member;
    test::RecordedSink& m_sink;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER")) {
        std::fprintf(stderr, "bench_select_play: no PULSE_SERVER\n");
        return 1;
    }
    QTemporaryDir dir;
    test::TestPeer peer;
    if (!peer.start()) {
        std::fprintf(stderr, "bench_select_play: the test peer did not start\n");
        return 1;
    }
    test::PeerHttpServer http;
    test::PeerBlobStore blobs;
    blobs.serveOver(http);
    test::OnePortFront front(peer.ws(), http);
    if (!front.listen()) {
        std::fprintf(stderr, "bench_select_play: the peer's port did not open\n");
        return 1;
    }
    // Two songs of 20 s for every run, each new to the master.
    std::vector<std::pair<std::string, std::string>> pairs;
    for (int run = 0; run < runs; ++run) {
        std::pair<std::string, std::string> pair{"song-a" + std::to_string(run), "song-b" + std::to_string(run)};
        peer.rooms().setTrackBlob(pair.first, *blobs.put(bench::toneWav(20.0, 300.0 + run, 22'050)));
        peer.rooms().setTrackBlob(pair.second, *blobs.put(bench::toneWav(20.0, 700.0 + run, 22'050)));
        pairs.push_back(pair);
    }
    test::RecordedSink sink(QStringLiteral("fc_bench_select_play"));
    if (!sink.ready()) {
        std::fprintf(stderr, "bench_select_play: the sound server took no sink\n");
        return 1;
    }
    const auto cache = test::finish(audio::AudioCache::forDirectory(dir.filePath(QStringLiteral("cache"))));
    if (!cache->value || !*cache->value) {
        std::fprintf(stderr, "bench_select_play: no audio cache\n");
        return 1;
    }

    test::VirtualTime time;
    test::PlayerDevice master(time, front.wsUrl(), QStringLiteral("device-A"));
    master.deckFactory = sink.deckFactory();
    master.deckFactory().reset(); // the audio back end loads once per process; not part of the figures
    master.rebuildPlayer(std::make_shared<audio::DiskBlobStore>(**cache->value));
    test::PlayerDevice member(time, front.wsUrl(), QStringLiteral("device-B"));
    if (!master.signIn(QStringLiteral("Ana")) || !member.signIn(QStringLiteral("Ben"))) {
        std::fprintf(stderr, "bench_select_play: no session\n");
        return 1;
    }
    Bench bench(time, master, member, sink);
    master.connection->createRoom("Floor");
    if (!bench.pumpUntil([&] { return master.room.value() != nullptr; }, 5'000))
        return 1;
    member.connection->joinRoom(master.room.value()->id());
    if (!bench.pumpUntil([&] { return member.room.value() != nullptr; }, 5'000))
        return 1;
    member.connection->setPlaybackMode(protocol::PlaybackMode::play_all);
    if (!bench.pumpUntil([&] { return master.room.value()->playbackMode() == protocol::PlaybackMode::play_all; }, 5'000))
        return 1;

    Figures uncached, cached;
    for (const auto& [a, b] : pairs) {
        if (!bench.run(a, b, uncached)) {
            std::fprintf(stderr, "bench_select_play: a run did not get through its sequence\n");
            return 1;
        }
    }
    for (const auto& [a, b] : pairs) {
        if (!bench.run(a, b, cached)) {
            std::fprintf(stderr, "bench_select_play: a run did not get through its sequence\n");
            return 1;
        }
    }
    std::printf("select-then-play to the first sample at the output, recorded from the sound server\n");
    print("uncached", std::move(uncached));
    print("cached", std::move(cached));
    return 0;
}
