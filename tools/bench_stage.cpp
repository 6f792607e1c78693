// Stage view figures, run by hand (never a test):
//   QT_QPA_PLATFORM=offscreen ./build/tools/bench_stage [seconds]
//  - CPU share of one core of the stage at 1920×1080 while a song plays: a master's player
//    controller (fake decks) in a room of the test peer on loopback, its clock advanced in real time
//    every 16 ms so the position arrives as often as it does in the application; the same loop
//    without the stage gives the share of everything else, and the difference is the stage's own;
//  - the time of one full repaint of the stage at 1920×1080 (rendered into an image): the first (cold
//    caches), then median and worst of 200, against the 16 ms frame; and of the clock's repaint
//    after a position tick.
#include "player_fixture.h"

#include "screens/stage/stage_view.h"
#include "ui/theme/app_style.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/motion.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace fc;
using namespace std::chrono_literals;

namespace {

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

bool waitFor(const std::function<bool()>& condition, int ms = 10'000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Runs the event loop for `seconds` with the virtual clock following the real one; returns the
// process's CPU seconds over the run.
double runPlaying(test::VirtualTime& time, double seconds)
{
    QElapsedTimer wall;
    wall.start();
    qint64 last = 0;
    QTimer tick;
    tick.setInterval(16);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = wall.elapsed();
        time.advance(Millis(now - last));
        last = now;
    });
    const double before = cpuSeconds();
    tick.start();
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
    tick.stop();
    return cpuSeconds() - before;
}

struct Figures {
    double median = 0, p95 = 0, worst = 0;
};

Figures timeOf(int runs, const std::function<void()>& work)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        work();
        ms.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[ms.size() * 95 / 100], ms.back()};
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const double seconds = argc > 1 ? std::max(2.0, std::atof(argv[1])) : 10.0;
    ui::applyAppTheme(app, ui::buildAppTheme(ui::kBrandSeed), 1.0);

    test::TestPeer peer;
    if (!peer.start()) {
        std::fprintf(stderr, "the test peer did not start\n");
        return 1;
    }
    peer.rooms().reset();
    test::VirtualTime time;
    ui::AnimationDriver driver(time);
    test::PlayerDevice master(time, peer.wsUrl(), QStringLiteral("device-A"));
    master.blobs->cached[QString(64, QLatin1Char('a'))] = QStringLiteral("/cache/a.mp3");
    if (!master.signIn(QStringLiteral("Ana"))) {
        std::fprintf(stderr, "no sign-in\n");
        return 1;
    }
    master.connection->createRoom("Floor");
    if (!waitFor([&] { return master.room.value() != nullptr; })) {
        std::fprintf(stderr, "no room\n");
        return 1;
    }
    const std::string roomId = master.room.value()->id();
    peer.rooms().edit(roomId, [](test::PeerRoomModel::RoomData& r) {
        test::PeerRoomModel::ItemData now{"item-1", "song-1", 600'000};
        now.title = "Moon River";
        now.artist = "Henry Mancini";
        now.detectedBpm = 120;
        now.folderName = "Waltz";
        test::PeerRoomModel::ItemData next{"item-2", "song-2", 200'000};
        next.title = "Por una cabeza";
        next.folderName = "Tango";
        test::PeerRoomModel::ItemData third{"item-3", "song-3", 200'000};
        third.title = "Libertango";
        third.folderName = "Tango";
        r.queue = {now, next, third};
        r.activeItemId = "item-1";
        r.playing = true;
    });
    if (!waitFor([&] { return master.state().item() && master.state().playing() && !master.state().loading(); })) {
        std::fprintf(stderr, "nothing plays\n");
        return 1;
    }

    DerivedValue<bool> isMaster(
        [&] {
            const auto& room = master.room.value();
            const auto& connId = master.connection->value().connId();
            return room && connId && room->masterConnId() == *connId;
        },
        {&master.room, master.connection.get()});
    SettableHolder<audio::YouTubeDriverState> youtube{audio::YouTubeDriverState{}};
    AsyncValue<std::optional<QString>> lanOrigin{[]() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }};
    struct Backend final : audio::KeepAwakeBackend {
        void setAwake(bool) override {}
    } backend;
    audio::KeepAwakeController keepAwake(backend);

    // Everything but the stage: the player, the session and the peer.
    const double baseCpu = runPlaying(time, seconds);

    auto stage = std::make_unique<screens::StageView>(screens::StageViewInputs{.player = *master.player,
                                                                               .room = master.room,
                                                                               .connection = *master.connection,
                                                                               .isMaster = isMaster,
                                                                               .roomPlayback = master.roomPlayback,
                                                                               .youtube = &youtube,
                                                                               .serverUrl = master.serverUrl,
                                                                               .lanOrigin = lanOrigin,
                                                                               .keepAwake = keepAwake,
                                                                               .animations = driver,
                                                                               .onClose = [] {}});
    stage->resize(1920, 1080);
    stage->show();
    waitFor([] { return false; }, 500);
    const double stageCpu = runPlaying(time, seconds);

    QImage image(stage->size(), QImage::Format_ARGB32_Premultiplied);
    // The first paint at this size fills the glyph and shadow caches.
    const Figures first = timeOf(1, [&] { stage->render(&image); });
    const Figures full = timeOf(200, [&] { stage->render(&image); });
    auto* clock = stage->body()->text()->clock();
    QImage clockImage(clock->size(), QImage::Format_ARGB32_Premultiplied);
    const Figures clockPaint = timeOf(200, [&] {
        time.advance(1s);
        clock->render(&clockImage);
    });

    std::printf("stage view at 1920x1080, a song playing, %.0f s each\n", seconds);
    std::printf("  CPU share without the stage: %.2f %% of one core\n", 100 * baseCpu / seconds);
    std::printf("  CPU share with the stage:    %.2f %% of one core\n", 100 * stageCpu / seconds);
    std::printf("  the stage's own share:       %.2f %% of one core (goal < 5 %%)\n", 100 * (stageCpu - baseCpu) / seconds);
    std::printf("  first full paint: %.2f ms\n", first.median);
    std::printf("  full repaint:  median %.2f ms, 95th percentile %.2f ms, worst %.2f ms (goal < 16 ms)\n", full.median, full.p95,
                full.worst);
    std::printf("  clock repaint after a tick: median %.3f ms, worst %.3f ms\n", clockPaint.median, clockPaint.worst);
    std::printf("  clock repaints during the run: %d\n", clock->repaints());
    stage.reset();
    return 0;
}
