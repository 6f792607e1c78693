// Frame times while dragging, run by hand (never a test): ./build/tools/bench_dragdrop
//  - a row of a 2,000-row list swept over the rows in view (the gap moving, its animations running),
//    then held at the bottom edge so the list scrolls by itself through the rows;
//  - a tile of a 500-tile grid swept over the tiles in view, then held at the bottom edge.
//  - in the library screen (Ada on the test peer, 300 folders and 5,000 songs at the top level): a
//    folder dragged over the 300 folder tiles of the grid (1280 wide), and a song dragged over the
//    5,000 rows (600 wide) up onto the folder rows, the drag engine resolving the target under the
//    pointer (trash, crumbs, avatars, every folder) on every move.
// One frame = the pointer event, the timers and animation frames that fell due, and the repaint of
// the view. Real time, offscreen, animations on (the library part runs on virtual time, 16 ms per
// frame, animations off). Goal: every frame under 16 ms.
#include "app/app_context.h"
#include "app/library_page.h"
#include "dragdrop_fixtures.h"
#include "frame_figures.h"
#include "peer_session.h"
#include "screens/library/browse/library_browse_view.h"
#include "screens/library/library_drag.h"
#include "screens/library/library_screen.h"
#include "util/detached_task.h"

#include <QTest>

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

// One drag in the library's browse view from `from` through `path` (viewport points), each move a
// frame of 16 ms virtual time; the release is not measured.
Figures libraryDrag(test::VirtualTime& time, screens::LibraryBrowseView& view, QPointF from, const std::vector<QPointF>& path)
{
    QWidget* viewport = view.viewport();
    Figures figures;
    frame([&] { mouse(viewport, QEvent::MouseButtonPress, from); });
    for (const QPointF& at : path)
        figures.add(frame([&] {
            mouse(viewport, QEvent::MouseMove, at);
            time.advance(Millis{16});
            viewport->repaint();
        }));
    frame([&] { mouse(viewport, QEvent::MouseButtonRelease, QPointF(-1000, -1000)); });
    time.advance(Millis{400});
    QCoreApplication::processEvents();
    return figures;
}

int benchLibrary()
{
    AnimationDriver::setAnimationsEnabled(false);
    PeerSession session;
    if (!session.signIn())
        return 1;
    auto& [peer, http, libraries, front, time, context, ada] = session;
    libraries.batch([&] {
        for (int i = 0; i < 300; ++i)
            libraries.addFolder(ada, "Folder " + std::to_string(i + 1));
        for (int i = 0; i < 5000; ++i)
            libraries.addTrack(ada, "Song " + std::to_string(i + 1));
    });
    if (!session.wait([&] { return context.library().value() && context.library().value()->tracks().size() == 5000; }))
        return std::printf("the library did not arrive\n"), 1;

    QWidget window;
    window.resize(1280, 800);
    window.show();
    AnimationDriver driver(context.scheduler());
    auto* screen = app::makeLibraryScreen(context, driver, false, &window);
    screen->setGeometry(window.rect());
    screen->show();
    const auto view = [&] { return screen->findChild<screens::LibraryBrowseView*>(); };
    if (!session.wait([&] { return view() && view()->isVisible() && view()->items().size() >= 5300; }))
        return std::printf("no browse view\n"), 1;
    int steps = 0;
    std::vector<QPointF> path;

    // A folder over the 300 tiles: its grip, then across and down the tiles in view, scrolling.
    {
        screens::LibraryBrowseView& v = *view();
        const QPointF from = v.controlRect(0, screens::LibraryBrowseView::Control::grip).center();
        const QRectF port = QRectF(v.viewport()->rect());
        for (int i = 0; i < 480; ++i) {
            const double x = port.left() + 40 + std::fmod(i * 37.0, port.width() - 80);
            const double y = i < 360 ? port.top() + 60 + (i % 180) * 3.5 : port.bottom() - 8 + (i % 2);
            path.emplace_back(x, y);
        }
        const Figures figures = libraryDrag(*time, v, from, path);
        figures.report("library grid: a folder over 300 folder tiles, targets resolved on every move");
        steps += int(figures.wall.size());
    }

    // A song over the 5,000 rows at 600 wide: from the first song up across the folder rows.
    window.resize(600, 900);
    screen->setGeometry(window.rect());
    if (!session.wait([&] { return view() && !view()->usesGrid(); }))
        return std::printf("no rows\n"), 1;
    {
        screens::LibraryBrowseView& v = *view();
        v.scrollToOffset(v.items()[300].rect.top() - 400);
        QCoreApplication::processEvents();
        const QPointF from = v.controlRect(300, screens::LibraryBrowseView::Control::handle).center();
        path.clear();
        for (int i = 0; i < 480; ++i) // up to the top edge (the list scrolls up over the folders) and back
            path.emplace_back(from.x() + 40, i < 240 ? std::max(4.0, from.y() - i * 3.0) : 4.0 + (i % 2));
        const Figures figures = libraryDrag(*time, v, from, path);
        figures.report("library rows: a song over 5,000 rows and the folder rows, targets resolved on every move");
        steps += int(figures.wall.size());
    }
    std::printf("  %d moves resolved\n", steps);
    delete screen;
    return 0;
}

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    SystemScheduler scheduler;
    AnimationDriver driver(scheduler);
    benchList(scheduler, driver);
    benchGrid(scheduler, driver);
    return benchLibrary();
}
