// Frame times while dragging, run by hand (never a test): ./build/tools/bench_dragdrop
//  - a row of a 2,000-row list swept over the rows in view (the gap moving, its animations running),
//    then held at the bottom edge so the list scrolls by itself through the rows;
//  - a tile of a 500-tile grid swept over the tiles in view, then held at the bottom edge.
// One frame = the pointer event, the timers and animation frames that fell due, and the repaint of
// the view. Real time, offscreen, animations on. Goal: every frame under 16 ms.
#include "dragdrop_fixtures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <numeric>
#include <vector>

using namespace fc;
using namespace fc::ui;

namespace {

void mouse(QWidget* viewport, QEvent::Type type, QPointF at)
{
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, viewport->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
}

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Wall time and the UI thread's CPU time of each frame (on a busy machine the wall time also holds
// the time other processes had the core).
struct Figures {
    std::vector<double> wall;
    std::vector<double> cpu;
    void add(std::pair<double, double> frame)
    {
        wall.push_back(frame.first);
        cpu.push_back(frame.second);
    }
    static void line(const char* kind, std::vector<double> v)
    {
        std::sort(v.begin(), v.end());
        const double mean = std::accumulate(v.begin(), v.end(), 0.0) / double(v.size());
        std::printf("    %-4s mean %6.3f ms  p95 %6.3f ms  p99 %6.3f ms  max %6.3f ms  %s\n", kind, mean,
                    v[std::size_t(double(v.size() - 1) * 0.95)], v[std::size_t(double(v.size() - 1) * 0.99)], v.back(),
                    v.back() < 16 ? "every frame under 16 ms" : "some frames over 16 ms");
    }
    void report(const char* what) const
    {
        std::printf("%s (%zu frames)\n", what, wall.size());
        line("wall", wall);
        line("cpu", cpu);
    }
};

// One frame: the event (if any), then whatever fell due, which includes repainting the shown view
// into its backing store.
template <class Event>
std::pair<double, double> frame(QWidget*, Event&& event)
{
    QElapsedTimer timer;
    timer.start();
    const double cpu = threadCpuMs();
    event();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return {double(timer.nsecsElapsed()) / 1e6, threadCpuMs() - cpu};
}

// Waits out the rest of a 16 ms frame so timers (gap animations, edge scroll steps) run at their pace.
void pace(QElapsedTimer& clock, qint64& next)
{
    next += 16;
    while (clock.elapsed() < next)
        QCoreApplication::processEvents(QEventLoop::AllEvents, int(std::max<qint64>(1, next - clock.elapsed())));
}

void benchList(Scheduler& scheduler, AnimationDriver& driver)
{
    test::SongRows rows(test::songTitles(2000));
    ReorderableList list(rows, scheduler, driver);
    list.resize(800, 900);
    list.show();
    QWidget* viewport = list.viewport();
    list.state().onReorder = [](int, int) {};

    QElapsedTimer clock;
    clock.start();
    qint64 next = 0;
    Figures sweep, edge;
    const QPointF start = list.itemRect(2).center();
    frame(viewport, [&] { mouse(viewport, QEvent::MouseButtonPress, start); });
    QPointF at = start;
    for (int i = 0; i < 360; ++i) { // down over the rows in view and back
        at.ry() = start.y() + (i < 180 ? i : 360 - i) * 4.0;
        sweep.add(frame(viewport, [&] { mouse(viewport, QEvent::MouseMove, at); }));
        pace(clock, next);
    }
    at.ry() = viewport->height() - 10.0; // the proxy reaches past the bottom edge
    for (int i = 0; i < 300; ++i) {
        edge.add(frame(viewport, [&] { mouse(viewport, QEvent::MouseMove, at + QPointF(0, i % 2)); }));
        pace(clock, next);
    }
    const double scrolled = list.scrollOffset();
    const int gap = list.state().gapIndex().value_or(-1);
    frame(viewport, [&] { mouse(viewport, QEvent::MouseButtonRelease, at); });
    QCoreApplication::processEvents();
    sweep.report("list of 2,000 rows: sweeping over the rows");
    edge.report("list of 2,000 rows: scrolling at the edge");
    std::printf("  scrolled %.0f px in %zu frames; the gap followed to index %d\n", scrolled, edge.wall.size(), gap);
}

void benchGrid(Scheduler& scheduler, AnimationDriver& driver)
{
    test::SongTiles tiles(test::songTitles(500));
    ReorderableSliverGridView grid(tiles, scheduler, driver);
    GridTileLayout layout;
    layout.extraHeight = 40;
    grid.setTileLayout(layout);
    grid.resize(1200, 900);
    grid.show();
    QWidget* viewport = grid.viewport();
    grid.state().onReorder = [](int, int) {};

    QElapsedTimer clock;
    clock.start();
    qint64 next = 0;
    Figures sweep, edge;
    const QPointF start = grid.tileRect(1).center();
    frame(viewport, [&] { mouse(viewport, QEvent::MouseButtonPress, start); });
    QPointF at = start;
    for (int i = 0; i < 360; ++i) { // across and down over the tiles in view and back
        const double t = (i < 180 ? i : 360 - i) / 180.0;
        at = start + QPointF(t * 800, t * 500);
        sweep.add(frame(viewport, [&] { mouse(viewport, QEvent::MouseMove, at); }));
        pace(clock, next);
    }
    at = QPointF(start.x(), viewport->height() - 10.0);
    for (int i = 0; i < 300; ++i) {
        edge.add(frame(viewport, [&] { mouse(viewport, QEvent::MouseMove, at + QPointF(i % 2, 0)); }));
        pace(clock, next);
    }
    const double scrolled = grid.scrollOffset();
    frame(viewport, [&] { mouse(viewport, QEvent::MouseButtonRelease, at); });
    sweep.report("grid of 500 tiles: sweeping over the tiles");
    edge.report("grid of 500 tiles: scrolling at the edge");
    std::printf("  scrolled %.0f px in %zu frames\n", scrolled, edge.wall.size());
}

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    SystemScheduler scheduler;
    AnimationDriver driver(scheduler);
    benchList(scheduler, driver);
    benchGrid(scheduler, driver);
    return 0;
}
