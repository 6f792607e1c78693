// Player sheet figures, run by hand (never a test):
//   QT_QPA_PLATFORM=offscreen ./build/tools/bench_player_sheet [entrances]
//
// A master device (the tests' player device: a real player controller and session, fake decks) in
// a room of the test peer on loopback, in this process, playing an uploaded song of 120 BPM. The
// window is a root view with its route stack on the real animation driver, and the now-playing bar
// in its mini tier at the bottom. Each entrance opens the player sheet from the mini bar, so the
// cover flies, and runs until the sheet is in place; then the sheet is closed and left to go.
// At 390×844 and at 800×1000 it reports:
//  - the sheet's build (the push, up to the first frame);
//  - every repaint of the window during the entrances: count, mean, p95 and longest, in wall time
//    and in the UI thread's CPU time, against the 16 ms frame;
//  - the gaps between successive frames of an entrance (what the eye sees as stutter);
//  - the reference: a plain translucent overlay of the window's size moved up the same way (the
//    sheet's duration and curve), its frames timed alike.
#include "player_fixture.h"

#include "screens/nowplaying/cover_flight.h"
#include "screens/nowplaying/now_playing_bar.h"
#include "screens/nowplaying/phone_mini.h"
#include "screens/nowplaying/player_sheet.h"
#include "services/waveform_peaks.h"
#include "ui/components/theme_scope.h"
#include "ui/navigation/route_stack.h"
#include "ui/theme/app_style.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/motion.h"
#include "ui/theme/theme_tokens.h"
#include "util/detached_task.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPainter>
#include <QTimer>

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

// A top-level window that times each of its repaints and when they happen.
class TimedWindow final : public QWidget {
public:
    std::vector<double> paintsMs, paintsCpuMs, frameAtMs;
    bool recording = false;
    QElapsedTimer clock;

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
        frameAtMs.push_back(double(clock.nsecsElapsed()) / 1e6);
        return handled;
    }
};

// The reference: nothing but a translucent fill of the given size.
class PlainOverlay final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(32, 32, 48, 200));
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
    const int entrances = argc > 1 ? std::max(3, std::atoi(argv[1])) : 20;
    ui::applyAppTheme(app, ui::buildAppTheme(ui::kBrandSeed), 1.0);

    test::TestPeer peer;
    if (!peer.start()) {
        std::fprintf(stderr, "bench_player_sheet: the test peer did not start\n");
        return 1;
    }
    peer.rooms();

    // The player's time follows the wall clock; the animations run on real time.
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

    test::PlayerDevice master(time, peer.wsUrl(), QStringLiteral("device-A"));
    master.blobs->cached[QString(64, QLatin1Char('a'))] = QStringLiteral("/cache/song.mp3");
    if (!master.signIn(QStringLiteral("Ana"))) {
        std::fprintf(stderr, "bench_player_sheet: no sign-in\n");
        return 1;
    }
    master.connection->createRoom("Floor");
    if (!waitUntil([&] { return master.room.value() != nullptr; }))
        return 1;
    const std::string roomId = master.room.value()->id();
    test::PeerRoomModel::ItemData song{"item-1", "song-1", 240'000};
    song.title = "Moon River";
    song.artist = "Henry Mancini";
    song.detectedBpm = 120;
    song.roundLabel = "Waltz";
    song.roundInstanceId = "round-1";
    peer.rooms().edit(roomId, [&](test::PeerRoomModel::RoomData& r) {
        r.queue = {song};
        r.activeItemId = "item-1";
        r.playing = true;
    });
    if (!waitUntil([&] { return master.state().item() && !master.state().loading() && master.state().playing(); })) {
        std::fprintf(stderr, "bench_player_sheet: the master did not start the song\n");
        return 1;
    }

    WaveformPeaksStore peaks(realTime);
    PlaybackClockModeNotifier clockMode(master.store);
    NowPlayingHintDismissedNotifier dismissed(master.store, prefkey::nowPlayingHintDismissed);
    SettableHolder<bool> isMaster(true);

    for (const QSize size : {QSize(390, 844), QSize(800, 1000)}) {
        TimedWindow window;
        window.setProperty("reduceMotion", false); // the flight runs, as on a desktop with animations on
        window.resize(size);
        ui::setAnimationScope(&window, &driver);
        auto* stack = new ui::RouteStack(&window, &driver);
        auto* bar = new screens::NowPlayingBar({.player = *master.player,
                                                .scheduler = realTime,
                                                .driver = driver,
                                                .serverUrl = master.serverUrl,
                                                .clockMode = clockMode,
                                                .peaks = peaks,
                                                .statuses = {.room = master.room, .isMaster = isMaster}},
                                               dismissed, &window);
        std::vector<double> builds;
        bar->setOnOpenPlayer([bar, &builds](std::optional<QRectF> coverFrom) {
            QElapsedTimer build;
            build.start();
            startDetached(screens::showExpandedPlayerSheet(bar, bar->services(), coverFrom), QStringLiteral("bench"));
            builds.push_back(double(build.nsecsElapsed()) / 1e6);
        });
        bar->setInputs({.wide = false, .search = false, .maxHeight = 280});
        window.show();
        runFor(200);
        const int barWidth = size.width() < 600 ? size.width() : 543; // a medium window's bar in its mini tier
        const int barHeight = std::max(bar->sizeHint().height(), bar->minimumSizeHint().height());
        bar->setGeometry(0, size.height() - barHeight, barWidth, barHeight);
        runFor(500); // first paints: the mini cover reports its place
        if (bar->content() != screens::BarContent::mini || !screens::miniCoverSpot().rect()) {
            std::fprintf(stderr, "bench_player_sheet: no painted mini bar at %dx%d\n", size.width(), size.height());
            return 1;
        }

        std::vector<double> gaps, firstCpu, laterCpu;
        int flights = 0;
        window.clock.start();
        for (int i = 0; i < entrances; ++i) {
            window.frameAtMs.clear();
            const std::size_t before = window.paintsCpuMs.size();
            window.recording = true;
            emit bar->miniLayout()->tapArea()->click();
            bool flew = false;
            waitUntil([&] {
                flew = flew || window.findChild<screens::FlightLayer*>() != nullptr;
                return stack->top() && stack->top()->animationStatus() == ui::RouteAnimationStatus::completed;
            });
            runFor(50); // the landing frame
            window.recording = false;
            flights += flew ? 1 : 0;
            for (std::size_t f = 1; f < window.frameAtMs.size(); ++f)
                gaps.push_back(window.frameAtMs[f] - window.frameAtMs[f - 1]);
            for (std::size_t f = before; f < window.paintsCpuMs.size(); ++f)
                (f == before ? firstCpu : laterCpu).push_back(window.paintsCpuMs[f]);
            stack->pop();
            runFor(300);
        }
        const Summary build = Summary::of(builds);
        const Summary paints = Summary::of(window.paintsMs);
        const Summary cpu = Summary::of(window.paintsCpuMs);
        const Summary gap = Summary::of(gaps);
        std::printf("player sheet entrance with the cover flight, %dx%d, %d entrances (%d flew):\n", size.width(), size.height(),
                    entrances, flights);
        std::printf("  build (push up to the first frame): mean %.2f ms, p95 %.2f ms, longest %.2f ms\n", build.mean, build.p95,
                    build.max);
        std::printf("  frames %zu (%.1f per entrance): mean %.3f ms, p95 %.3f ms, longest %.3f ms  %s\n", window.paintsMs.size(),
                    double(window.paintsMs.size()) / entrances, paints.mean, paints.p95, paints.max,
                    paints.max < 16 ? "every frame under 16 ms" : "SOME FRAMES OVER 16 ms");
        std::printf("  the same frames in UI-thread CPU time: mean %.3f ms, p95 %.3f ms, longest %.3f ms  %s\n", cpu.mean, cpu.p95,
                    cpu.max, cpu.max < 16 ? "every frame under 16 ms" : "SOME FRAMES OVER 16 ms");
        const Summary first = Summary::of(firstCpu);
        const Summary later = Summary::of(laterCpu);
        std::printf("  first frame of each entrance (lays out and paints the new sheet), CPU: mean %.3f ms, p95 %.3f ms, "
                    "longest %.3f ms\n",
                    first.mean, first.p95, first.max);
        std::printf("  the frames after it (the sheet rising, the cover flying), CPU: mean %.3f ms, p95 %.3f ms, longest %.3f ms  %s\n",
                    later.mean, later.p95, later.max, later.max < 16 ? "every frame under 16 ms" : "SOME FRAMES OVER 16 ms");
        std::printf("  gaps between frames: mean %.2f ms, p95 %.2f ms, longest %.2f ms\n", gap.mean, gap.p95, gap.max);

        // The reference, in the same window over the same bar.
        window.paintsMs.clear();
        window.paintsCpuMs.clear();
        for (int i = 0; i < entrances; ++i) {
            auto* overlay = new PlainOverlay(&window);
            overlay->setGeometry(0, size.height(), size.width(), size.height());
            overlay->show();
            window.recording = true;
            bool done = false;
            const auto rise = driver.animate(ui::tokens::kRouteSheetInDuration, ui::Easing::easeOutCubic, [&](double t) {
                overlay->move(0, qRound(size.height() * (1.0 - t)));
                done = t >= 1.0;
            });
            waitUntil([&] { return done; });
            runFor(50);
            window.recording = false;
            delete overlay;
            runFor(300);
        }
        const Summary refWall = Summary::of(window.paintsMs);
        const Summary refCpu = Summary::of(window.paintsCpuMs);
        std::printf("  reference (a plain translucent overlay moved the same way), %zu frames: wall mean %.3f ms, p95 %.3f ms, "
                    "longest %.3f ms; CPU mean %.3f ms, p95 %.3f ms, longest %.3f ms\n",
                    window.paintsMs.size(), refWall.mean, refWall.p95, refWall.max, refCpu.mean, refCpu.p95, refCpu.max);
    }
    return 0;
}
