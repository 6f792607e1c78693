// A master playing uploaded songs, run by hand (never a test): ./build/tools/bench_master [seconds]
//
// The client's composition root and root view (AppContext and FloorcastApp, offscreen) sign in to
// the test peer on loopback, create a room, queue five uploaded songs of 30 s (one WAV served from
// the peer's blob route) and play them through libmpv on the default sound output, one after the
// other. After a 20 s warm-up the process's CPU time is taken over the rest of the run; printed at
// the end: resident memory (now and peak), threads, the CPU share of one core, how many songs
// started, and whether the web engine was mapped. The peer runs in the same process; its share is
// part of the figures (a room update a second and the blob's first fetch).
#include "app/app_context.h"
#include "app/floorcast_app.h"
#include "peer/http/http_server.h"
#include "peer/http/one_port_front.h"
#include "peer/test_peer.h"
#include "real_time.h"
#include "room_session.h"
#include "services/signin/user_profile.h"
#include "util/detached_task.h"
#include "util/store/in_memory_secure_store.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>

#include <malloc.h>
#include <sys/resource.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <functional>
#include <set>

using namespace fc;

namespace {

using bench::residentSplit;
using bench::runFor;
using bench::toneWav;
using bench::waitFor;

long statusKb(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(static_cast<qsizetype>(std::strlen(key))).trimmed().split(' ').front().toLong();
    }
    return -1;
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

bool webEngineMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
}

} // namespace

int main(int argc, char** argv)
{
    mallopt(M_ARENA_MAX, 2); // as the executable starts
    mallopt(M_MXFAST, 0);
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(30, std::atoi(argv[1])) : 120;
    constexpr int kWarmUp = 20;

    test::TestPeer peer;
    if (!peer.start()) {
        std::fprintf(stderr, "bench_master: the test peer did not start\n");
        return 1;
    }
    peer.rooms();
    test::PeerHttpServer http;
    test::OnePortFront front(peer.ws(), http);
    if (!front.listen()) {
        std::fprintf(stderr, "bench_master: the peer's port did not open\n");
        return 1;
    }
    http.setAnswer("GET", "/api/blobs/" + QByteArray(64, 'a'),
                   {.status = 200, .body = toneWav(30.0), .headers = {{"Content-Type", "audio/wav"}}});

    QTemporaryDir home;
    qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    AppContext context(std::make_unique<SystemScheduler>(), std::make_unique<InMemorySecureStore>());
    context.serverUrl().update(front.wsUrl().toString());
    app::FloorcastApp root(context);
    root.resize(1280, 800);
    root.show();

    if (!bench::signInAndMakeARoom(context, "bench_master"))
        return 1;
    for (const char* id : {"song-a", "song-b", "song-c", "song-d", "song-e"})
        context.connection().addToQueue(id);
    waitFor([&] { return context.room().value() && context.room().value()->queue().size() == 5; }, 10'000);
    context.connection().setPlaying(true);

    std::set<std::string> started;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const auto& state = context.player().value();
        if (state.playing() && !state.loading() && context.room().value() && context.room().value()->activeItemId())
            started.insert(*context.room().value()->activeItemId());
    });
    watch.start(1'000);

    runFor(kWarmUp * 1000);
    const double cpuFrom = cpuSeconds();
    runFor((seconds - kWarmUp) * 1000);
    const double cpu = cpuSeconds() - cpuFrom;

    std::printf("master playing uploaded songs for %d s (CPU over the last %d s)\n", seconds, seconds - kWarmUp);
    std::printf("  resident memory  %6.1f MB (peak %.1f MB)\n", statusKb("VmRSS:") / 1024.0, statusKb("VmHWM:") / 1024.0);
    const auto [files, anonymous] = residentSplit();
    std::printf("    of which files %6.1f MB (libraries), anonymous %.1f MB\n", files / 1024.0, anonymous / 1024.0);
    std::printf("  threads          %6ld\n", statusKb("Threads:"));
    std::printf("  CPU              %6.2f %% of one core\n", 100.0 * cpu / (seconds - kWarmUp));
    std::printf("  songs started    %6zu\n", started.size());
    std::printf("  web engine       %s\n", webEngineMapped() ? "mapped" : "not mapped");
    return 0;
}
