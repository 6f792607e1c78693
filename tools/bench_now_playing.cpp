// Now-playing bar figures, run by hand (never a test):
//   QT_QPA_PLATFORM=offscreen ./build/tools/bench_now_playing [seconds]
//
// A master and a member device (the tests' player devices: real player controllers and sessions,
// fake decks) in a room of the test peer on loopback, in this process. The player's time follows
// the wall clock (a 10 ms pump moves it on by the real time passed), so the decks report positions
// as they would while playing; the bar's animations run on the real animation driver.
//  1. The hero bar at 1600×1000 (console, 1000 wide, 780 high) while an uploaded song of 120 BPM
//     plays on the master, with its waveform: CPU share of one core over the run (the peer, the
//     pump and both devices included, so an upper bound of the bar's own share; the same run with
//     the window hidden gives the rest), and the window's repaints: count, mean and longest against
//     the 16 ms frame, in wall time and in the UI thread's CPU time.
//  2. The scrub row's paint per position tick: the row rendered after each 250 ms of playback.
//  3. The member's shown position against the master's, sampled every 50 ms of the run.
#include "player_fixture.h"

#include "peer/http/http_server.h"
#include "peer/http/one_port_front.h"
#include "screens/nowplaying/now_playing_bar.h"
#include "screens/nowplaying/scrub_row.h"
#include "screens/nowplaying/transport_buttons.h"
#include "services/waveform_peaks.h"
#include "ui/theme/app_style.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/brand.h"
#include "ui/theme/motion.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QNetworkAccessManager>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <vector>

using namespace fc;
using namespace std::chrono_literals;

namespace {

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool waitUntil(const std::function<bool()>& condition, int limitMs = 10'000)
{
    return QTest::qWaitFor(condition, limitMs);
}

// A top-level window that times each of its repaints: wall time, and the UI thread's CPU time (on a
// busy machine the wall time also holds the time other processes had the core).
class TimedWindow final : public QWidget {
public:
    std::vector<double> paintsMs;
    std::vector<double> paintsCpuMs;
    bool recording = false;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::UpdateRequest || !recording)
            return QWidget::event(event);
        QElapsedTimer timer;
        timer.start();
        const double cpu0 = threadCpuMs();
        const bool handled = QWidget::event(event);
        paintsMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        paintsCpuMs.push_back(threadCpuMs() - cpu0);
        return handled;
    }
};

struct Summary {
    double mean = 0, p95 = 0, max = 0;
    static Summary of(std::vector<double> v)
    {
        Summary s;
        if (v.empty())
            return s;
        std::sort(v.begin(), v.end());
        s.mean = std::accumulate(v.begin(), v.end(), 0.0) / double(v.size());
        s.p95 = v[std::size_t(double(v.size() - 1) * 0.95)];
        s.max = v.back();
        return s;
    }
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(2, std::atoi(argv[1])) : 10;
    ui::applyAppTheme(app, ui::buildAppTheme(ui::kBrandSeed), 1.0);

    test::TestPeer peer;
    test::PeerHttpServer http;
    test::OnePortFront front(peer.ws(), http);
    if (!peer.start() || !front.listen()) {
        std::fprintf(stderr, "bench_now_playing: the test peer did not start\n");
        return 1;
    }
    peer.rooms();
    const std::string hash(64, 'c');
    http.addRouteFamily([&hash](const test::PeerHttpRequest& request) -> std::optional<test::PeerHttpAnswer> {
        if (!request.rawPath.endsWith("/peaks") || !request.rawPath.contains(QByteArray::fromStdString(hash)))
            return std::nullopt;
        QByteArray values;
        for (int i = 0; i < 1200; ++i)
            values += (i ? "," : "") + QByteArray::number(30 + (i * 13) % 50 + (i % 90 < 30 ? 20 : 0));
        return test::PeerHttpAnswer::json(200, "{\"peaks\":[" + values + "]}");
    });

    // The player's time follows the wall clock; the bar's animations run on real time.
    test::VirtualTime time;
    SystemScheduler realTime;
    ui::AnimationDriver driver(realTime);
    QElapsedTimer wall;
    wall.start();
    qint64 pumped = 0;
    QTimer pump;
    QObject::connect(&pump, &QTimer::timeout, [&] {
        const qint64 now = wall.elapsed();
        time.advance(Millis(now - pumped));
        pumped = now;
    });
    pump.start(10);

    auto device = [&](const QString& id) {
        auto d = std::make_unique<test::PlayerDevice>(time, front.wsUrl(), id);
        d->blobs->cached[QString::fromStdString(hash)] = QStringLiteral("/cache/song.mp3");
        return d;
    };
    auto master = device(QStringLiteral("device-A"));
    if (!master->signIn(QStringLiteral("Ana"))) {
        std::fprintf(stderr, "bench_now_playing: no sign-in\n");
        return 1;
    }
    master->connection->createRoom("Floor");
    if (!waitUntil([&] { return master->room.value() != nullptr; }))
        return 1;
    const std::string roomId = master->room.value()->id();
    test::PeerRoomModel::ItemData song{"item-1", "song-1", 240'000};
    song.blobSha = hash;
    song.title = "Moon River";
    song.artist = "Henry Mancini";
    song.detectedBpm = 120;
    song.folderName = "Waltz";
    peer.rooms().edit(roomId, [&](test::PeerRoomModel::RoomData& r) {
        r.queue = {song};
        r.activeItemId = "item-1";
        r.playing = true;
    });
    if (!waitUntil([&] { return master->state().item() && !master->state().loading() && master->state().playing(); })) {
        std::fprintf(stderr, "bench_now_playing: the master did not start the song\n");
        return 1;
    }
    for (auto& deck : master->decks)
        if (deck)
            deck->defaultLength = 240'000ms;

    QNetworkAccessManager network;
    WaveformPeaksStore peaks(realTime, &network);
    PlaybackClockModeNotifier clockMode(master->store);
    NowPlayingHintDismissedNotifier dismissed(master->store, prefkey::nowPlayingHintDismissed);
    SettableHolder<bool> isMaster(true);
    TimedWindow window;
    window.setProperty("reduceMotion", false); // the cover pulses, as on a desktop with animations on
    window.resize(1600, 1000);
    auto* bar = new screens::NowPlayingBar({.player = *master->player,
                                            .scheduler = realTime,
                                            .driver = driver,
                                            .serverUrl = master->serverUrl,
                                            .clockMode = clockMode,
                                            .peaks = peaks,
                                            .statuses = {.room = master->room, .isMaster = isMaster}},
                                           dismissed, &window);
    bar->setInputs({.wide = true, .search = false, .maxHeight = 780});
    bar->setGeometry(18, 40, 1000, 780);
    window.show();
    auto* row = bar->activeLayout() ? bar->activeLayout()->scrubRow()->row() : nullptr;
    if (bar->content() != screens::BarContent::hero || !row || !waitUntil([&] { return row->showsWaveform(); })) {
        std::fprintf(stderr, "bench_now_playing: no hero bar with its waveform\n");
        return 1;
    }

    // The member joins before the measured run, so its mirror runs throughout.
    auto member = device(QStringLiteral("device-B"));
    if (!member->signIn(QStringLiteral("Ben")))
        return 1;
    member->connection->joinRoom(roomId);
    if (!waitUntil([&] { return member->state().item() && member->state().playing(); })) {
        std::fprintf(stderr, "bench_now_playing: the member does not mirror the song\n");
        return 1;
    }
    runFor(2'000); // first paints and the peaks settle

    // 1 and 3: the measured run.
    // Sampled every 50 ms (what a glance at both screens sees), and at each step of the member's
    // position (its mirror moves on every 250 ms between reports).
    std::vector<double> offsets, atSteps;
    bool measuring = false;
    auto offsetNow = [&] { return double(std::abs((member->state().position() - master->state().position()).count())); };
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] { offsets.push_back(offsetNow()); });
    Millis lastMemberPosition = member->state().position();
    QObject::connect(member->player.get(), &StateHolder::changed, [&] {
        if (!measuring || member->state().position() == lastMemberPosition)
            return;
        lastMemberPosition = member->state().position();
        atSteps.push_back(offsetNow());
    });
    window.recording = true;
    const double cpu0 = cpuSeconds();
    QElapsedTimer run;
    run.start();
    sampler.start(50);
    measuring = true;
    runFor(seconds * 1000);
    measuring = false;
    sampler.stop();
    const double cpu = cpuSeconds() - cpu0;
    const double elapsed = double(run.elapsed()) / 1000;
    window.recording = false;
    const Summary paints = Summary::of(window.paintsMs);
    std::printf("hero bar 1600x1000, uploaded song at 120 BPM playing, %.1f s:\n", elapsed);
    std::printf("  CPU %.3f s = %.2f %% of one core (process: bar, peer, pump, master and member)\n", cpu, 100 * cpu / elapsed);
    std::printf("  window repaints %zu (%.1f/s): mean %.3f ms, p95 %.3f ms, longest %.3f ms  %s\n", window.paintsMs.size(),
                double(window.paintsMs.size()) / elapsed, paints.mean, paints.p95, paints.max,
                paints.max < 16 ? "no frame over 16 ms" : "SOME FRAMES OVER 16 ms");
    const Summary paintsCpu = Summary::of(window.paintsCpuMs);
    std::printf("  the same repaints in UI-thread CPU time: mean %.3f ms, p95 %.3f ms, longest %.3f ms  %s\n", paintsCpu.mean,
                paintsCpu.p95, paintsCpu.max, paintsCpu.max < 16 ? "no frame over 16 ms" : "SOME FRAMES OVER 16 ms");
    const Summary offset = Summary::of(offsets);
    std::printf("member's shown position against the master's, every 50 ms (%zu samples): mean %.0f ms, p95 %.0f ms, max %.0f ms  %s\n",
                offsets.size(), offset.mean, offset.p95, offset.max, offset.max < 150 ? "under 150 ms" : "OVER 150 ms at times");
    const Summary steps = Summary::of(atSteps);
    std::printf("  at each step of the member's position (%zu steps): mean %.0f ms, p95 %.0f ms, max %.0f ms\n", atSteps.size(),
                steps.mean, steps.p95, steps.max);

    // The same run with the window hidden: what the rest of the process costs without the bar on
    // screen (the bar's watchers still run, its paints do not).
    window.hide();
    const double hidden0 = cpuSeconds();
    run.restart();
    runFor(seconds * 1000);
    const double hiddenShare = 100 * (cpuSeconds() - hidden0) / (double(run.elapsed()) / 1000);
    std::printf("  same run with the window hidden: %.2f %% of one core, so the bar on screen adds %.2f %%\n", hiddenShare,
                100 * cpu / elapsed - hiddenShare);
    window.show();
    runFor(500);

    // 2: the scrub row painted after each position tick.
    pump.stop();
    std::vector<double> rowPaints;
    QImage image(row->size() * window.devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(window.devicePixelRatio());
    for (int i = 0; i < 400; ++i) {
        time.advance(250ms);
        QCoreApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        image.fill(Qt::transparent);
        row->render(&image);
        rowPaints.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    const Summary rows = Summary::of(rowPaints);
    std::printf("scrub row %dx%d with its waveform, painted per 250 ms position tick (%zu ticks): mean %.3f ms, p95 %.3f ms, "
                "longest %.3f ms\n",
                row->width(), row->height(), rowPaints.size(), rows.mean, rows.p95, rows.max);
    return 0;
}
