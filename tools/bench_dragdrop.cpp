// Frame times while dragging, run by hand (never a test): ./build/tools/bench_dragdrop
//  - a row of a 2,000-row list swept over the rows in view (the gap moving, its animations running),
//    then held at the bottom edge so the list scrolls by itself through the rows;
//  - a tile of a 500-tile grid swept over the tiles in view, then held at the bottom edge.
// One frame = the pointer event, the timers and animation frames that fell due, and the repaint of
// the view. Real time, offscreen, animations on. Goal: every frame under 16 ms.
#include "dragdrop_fixtures.h"
#include "frame_figures.h"

using namespace fc;
using namespace fc::ui;
using namespace fc::bench;

namespace {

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
    frame([&] { mouse(viewport, QEvent::MouseButtonPress, start); });
    QPointF at = start;
    for (int i = 0; i < 360; ++i) { // down over the rows in view and back
        at.ry() = start.y() + (i < 180 ? i : 360 - i) * 4.0;
        sweep.add(frame([&] { mouse(viewport, QEvent::MouseMove, at); }));
        pace(clock, next);
    }
    at.ry() = viewport->height() - 10.0; // the proxy reaches past the bottom edge
    for (int i = 0; i < 300; ++i) {
        edge.add(frame([&] { mouse(viewport, QEvent::MouseMove, at + QPointF(0, i % 2)); }));
        pace(clock, next);
    }
    const double scrolled = list.scrollOffset();
    const int gap = list.state().gapIndex().value_or(-1);
    frame([&] { mouse(viewport, QEvent::MouseButtonRelease, at); });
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
    frame([&] { mouse(viewport, QEvent::MouseButtonPress, start); });
    QPointF at = start;
    for (int i = 0; i < 360; ++i) { // across and down over the tiles in view and back
        const double t = (i < 180 ? i : 360 - i) / 180.0;
        at = start + QPointF(t * 800, t * 500);
        sweep.add(frame([&] { mouse(viewport, QEvent::MouseMove, at); }));
        pace(clock, next);
    }
    at = QPointF(start.x(), viewport->height() - 10.0);
    for (int i = 0; i < 300; ++i) {
        edge.add(frame([&] { mouse(viewport, QEvent::MouseMove, at + QPointF(i % 2, 0)); }));
        pace(clock, next);
    }
    const double scrolled = grid.scrollOffset();
    frame([&] { mouse(viewport, QEvent::MouseButtonRelease, at); });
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
