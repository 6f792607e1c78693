// Now tab figures, run by hand (never a test):
//   QT_QPA_PLATFORM=offscreen ./build/tools/bench_now_tab [seconds]
//  - frame times at 800×1000 during the 3 s wash: each 16 ms frame of the animation driver (the
//    wash and glow tweens with the repaints they cause) followed by a full render of the tab into an
//    image, against the 16 ms frame;
//  - while a song plays: the tab's CPU share of one core (a master's player controller over fake
//    decks in a room of the test peer, its clock following the real one every 16 ms; the same loop
//    without the tab gives the share of everything else), and the time of a full repaint and of the
//    clock's repaint after a position tick.
#include "player_fixture.h"

#include "screens/nowplaying/now_tab/now_tab.h"
#include "ui/components/theme_scope.h"
#include "ui/theme/app_style.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/motion.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QLabel>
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
        now.roundInstanceId = "r1";
        now.roundName = "Bronze";
        test::PeerRoomModel::ItemData next = now;
        next.id = "item-2";
        next.trackId = "song-2";
        next.title = "Por una cabeza";
        next.folderName = "Tango";
        r.queue = {now, next};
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
    RoomDestinationNotifier destination{RoomDestination::now};
    struct Backend final : audio::KeepAwakeBackend {
        void setAwake(bool) override {}
    } backend;
    audio::KeepAwakeController keepAwake(backend);
    auto inputs = [&] {
        return screens::NowTabInputs{.player = *master.player,
                                     .room = master.room,
                                     .connection = *master.connection,
                                     .isMaster = isMaster,
                                     .roomPlayback = master.roomPlayback,
                                     .youtube = &youtube,
                                     .serverUrl = master.serverUrl,
                                     .socials = master.socials,
                                     .destination = destination,
                                     .keepAwake = keepAwake,
                                     .scheduler = time,
                                     .animations = driver,
                                     .danceChips = [](screens::DanceChipMode, QWidget* parent) -> QWidget* {
                                         auto* chips = new QLabel(QStringLiteral("Break · Waltz · Tango · Foxtrot"), parent);
                                         chips->setMinimumHeight(48);
                                         return chips;
                                     }};
    };

    // The wash: 3 s of frames, each followed by a full render.
    ui::AnimationDriver::setAnimationsEnabled(true);
    auto tab = std::make_unique<screens::NowTab>(inputs());
    tab->resize(800, 1000);
    tab->show();
    QImage image(tab->size(), QImage::Format_ARGB32_Premultiplied);
    std::vector<double> washFrames;
    const double washCpuBefore = cpuSeconds();
    for (int frame = 0; frame < 3000 / 16 + 2; ++frame) {
        QElapsedTimer clock;
        clock.start();
        time.advance(16ms);
        QCoreApplication::processEvents();
        tab->render(&image);
        washFrames.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    const double washCpu = cpuSeconds() - washCpuBefore;
    // The first frame lays the tab out and fills the glyph caches; the rest are the wash itself.
    const double firstWashFrame = washFrames.front();
    std::vector<double> sortedWash(washFrames.begin() + 1, washFrames.end());
    std::sort(sortedWash.begin(), sortedWash.end());
    tab.reset();

    // Everything but the tab: the player, the session and the peer.
    const double baseCpu = runPlaying(time, seconds);
    tab = std::make_unique<screens::NowTab>(inputs());
    tab->resize(800, 1000);
    tab->show();
    waitFor([] { return false; }, 500);
    const double tabCpu = runPlaying(time, seconds);

    const Figures first = timeOf(1, [&] { tab->render(&image); });
    const Figures full = timeOf(200, [&] { tab->render(&image); });
    auto* clockView = tab->body()->clock();
    QImage clockImage(clockView->size(), QImage::Format_ARGB32_Premultiplied);
    const Figures clockPaint = timeOf(200, [&] {
        time.advance(1s);
        clockView->render(&clockImage);
    });

    std::printf("now tab at 800x1000\n");
    std::printf("  the wash's first frame (layout and caches): %.2f ms\n", firstWashFrame);
    std::printf("  the 3 s wash: %zu frames, median %.2f ms, 95th percentile %.2f ms, worst %.2f ms (goal < 16 ms); CPU %.2f s\n",
                sortedWash.size(), sortedWash[sortedWash.size() / 2], sortedWash[sortedWash.size() * 95 / 100], sortedWash.back(),
                washCpu);
    std::printf("  a song playing, %.0f s each:\n", seconds);
    std::printf("  CPU share without the tab: %.2f %% of one core\n", 100 * baseCpu / seconds);
    std::printf("  CPU share with the tab:    %.2f %% of one core\n", 100 * tabCpu / seconds);
    std::printf("  the tab's own share:       %.2f %% of one core (goal < 5 %%)\n", 100 * (tabCpu - baseCpu) / seconds);
    std::printf("  first full paint: %.2f ms\n", first.median);
    std::printf("  full repaint:  median %.2f ms, 95th percentile %.2f ms, worst %.2f ms (goal < 16 ms)\n", full.median, full.p95,
                full.worst);
    std::printf("  clock repaint after a tick: median %.3f ms, worst %.3f ms\n", clockPaint.median, clockPaint.worst);
    std::printf("  clock repaints during the run: %d, body rebuilds: %d\n", clockView->repaints(), tab->body()->rebuilds());
    tab.reset();
    return 0;
}
