// The drag and drop canvases offscreen with real events: desktop file drops onto the list, a row
// and a tile dragged with the mouse, the rows' accessibility actions, and a remote change during a
// drag. Writes dragdrop-*.png at each window size class for a person to look at.
#include "dragdrop_fixtures.h"

#include "ui/dragdrop/drop_index_rules.h"
#include "ui/dragdrop/os_drop_widgets.h"
#include "ui/layout/app_layout.h"

#include "test_support.h"
#include "virtual_time.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QTemporaryDir>
#include <QUrl>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace fc::ui;
using fc::test::SongRows;
using fc::test::SongTiles;

namespace {

// The result becomes part of a picture's file name. The return after the switch covers a value
// outside the enumerators.
const char* className(WindowClass c)
{
    switch (c) {
    case WindowClass::phone: return "phone";
    case WindowClass::medium: return "medium";
    case WindowClass::expanded: return "expanded";
    case WindowClass::studio: return "studio";
    }
    return "";
}

// A window width of each class.
const std::pair<WindowClass, QSize> kWindows[] = {{WindowClass::phone, {420, 640}},
                                                  {WindowClass::medium, {800, 640}},
                                                  {WindowClass::expanded, {1200, 760}},
                                                  {WindowClass::studio, {1500, 860}}};

// grab() renders the widget into a pixmap, so no screen is needed. The folder is created first
// because saving does not create it.
void savePng(QWidget& widget, const QString& name)
{
    QDir().mkpath(fc::test::outputDir());
    widget.grab().save(fc::test::outputDir() + QStringLiteral("/dragdrop-%1.png").arg(name));
}

void mouse(QWidget* viewport, QEvent::Type type, QPointF at)
{
    // Qt reports the buttons still held after the event, so a release carries none while a press
    // or a move carries the left one.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, viewport->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
}

// Presses at `from`, moves to `to` in small steps (as a hand does), and leaves the button down.
void dragTo(QWidget* viewport, QPointF from, QPointF to)
{
    // sendEvent delivers each event before it returns, so the drag state can be checked right
    // after this call. The last step has i equal to steps and lands exactly on `to`. A caller that
    // wants the drop sends the release itself.
    mouse(viewport, QEvent::MouseButtonPress, from);
    const int steps = 12;
    for (int i = 1; i <= steps; ++i)
        mouse(viewport, QEvent::MouseMove, from + (to - from) * (double(i) / steps));
}

// Gives each test a clock it advances by hand. The animation switch is static and shared by the
// whole process, so it goes off here and back on in the destructor. With it off, gaps and rows
// take their final place at once and can be measured without moving the clock. The clock is
// declared before the driver, which is built from it.
struct Widgets : ::testing::Test {
    Widgets() { AnimationDriver::setAnimationsEnabled(false); }
    ~Widgets() override { AnimationDriver::setAnimationsEnabled(true); }
    fc::test::VirtualTime time;
    AnimationDriver driver{time};
};

// A queue-like page: the list inside a desktop drop region, the insert index resolved from the
// rows' registered rectangles.
struct Page {
    // Wires the page as an owner would: the list and the drop region share one controller, and the
    // registry the list fills is the one the region reads to find the insert index. Showing the
    // window at the end lays the rows out, and until then the registry has no rectangles to give.
    Page(fc::Scheduler& time, AnimationDriver& driver, int rowCount)
        : songs(fc::test::songTitles(rowCount))
    {
        list = new ReorderableList(songs, time, driver);
        list->setOsDropController(&drops);
        list->setRowGeometryRegistry(&geometry);
        list->setPadding(QMarginsF(8, 8, 8, 8));
        // Both indices are positions in the list as QList::move takes them, so `to` is where the
        // row ends up. The titles change before the reload, which reads them again through the
        // delegate.
        list->state().onReorder = [this](int from, int to) {
            reorders.push_back({from, to});
            songs.move(from, to);
            list->reload();
        };
        region = new OsDropRegion(
            &drops,
            [this](QPointF at) {
                // Rows without a rectangle are left out, so the vector can be shorter than the
                // item count. Each entry carries its own index for that reason, and the full count
                // is passed separately so that a pointer below the last row can resolve to the
                // end.
                std::vector<DropRow> rows;
                for (int i = 0; i < songs.itemCount(); ++i)
                    if (const auto rect = geometry.rectFor(songs.itemKey(i)))
                        rows.push_back({i, rect->top(), rect->height(), std::nullopt});
                return OsDropHover{resolveDropInsertIndex(songs.itemCount(), rows, at.y()), std::nullopt};
            },
            [this](const OsDropRelease& release, const QList<fc::DropItem>& files) {
                // Keeps what the region hands over, so that a test can compare the release and the
                // file items after the event.
                releases.push_back(release);
                dropped = files;
            },
            list, &window);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(region);
        window.resize(420, 640);
        window.show();
    }

    // A desktop drag event at a window position, delivered to the widget under it (the list's
    // viewport) as the window system does; the application passes it up to the widget that takes drops.
    template <class Event>
    void send(QPointF at, const QMimeData& mime)
    {
        // childAt gives null where no child lies, so the position has to be over the page's
        // content. The event position is relative to the widget found, hence the mapping from
        // window coordinates.
        QWidget* under = window.childAt(at.toPoint());
        Event event(under->mapFrom(&window, at.toPoint()), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(under, &event);
    }

    // The rectangle must exist: value() throws for a row that is not laid out.
    QPointF windowCentreOf(int row) const { return geometry.rectFor(songs.itemKey(row)).value().center(); }

    // Members are destroyed in reverse order, so the window and the widgets in it go first, while
    // the songs, the controller and the registry they refer to are still alive.
    SongRows songs;
    OsDropController drops;
    RowGeometryRegistry geometry;
    QWidget window;
    ReorderableList* list = nullptr;
    OsDropRegion* region = nullptr;
    std::vector<std::pair<int, int>> reorders;
    std::vector<OsDropRelease> releases;
    QList<fc::DropItem> dropped;
};

// The order of the bases matters: Widgets is built first, so its clock and driver exist when Page
// passes them to the list.
struct QueuePage : Widgets, Page {
    QueuePage()
        : Page(time, driver, 12)
    {
    }
};

using OsDropListTest = QueuePage;
using ReorderableListWidgetTest = QueuePage;

// The caller owns the result and must keep it alive while events refer to it. The names become
// local file URLs under the folder, whether or not such files exist.
QMimeData* fileDrag(const QTemporaryDir& dir, const QStringList& names)
{
    auto* mime = new QMimeData;
    QList<QUrl> urls;
    for (const QString& name : names)
        urls << QUrl::fromLocalFile(dir.filePath(name));
    mime->setUrls(urls);
    return mime;
}

} // namespace

TEST_F(OsDropListTest, DesktopFilesLandAtTheComputedIndex)
{
    QTemporaryDir dir;
    // The folder is really created because the hover items are expected to tell it from the files,
    // and the name alone does not show that.
    QDir(dir.path()).mkpath(QStringLiteral("Ballroom Night"));
    for (const char* name : {"Moon River.mp3", "Fly Me.flac", "Sway.m4a", "Perfect.mp3"})
        QFile(dir.filePath(QString::fromLatin1(name))).open(QIODevice::WriteOnly);
    const std::unique_ptr<QMimeData> mime(
        fileDrag(dir, {QStringLiteral("Ballroom Night"), QStringLiteral("Moon River.mp3"), QStringLiteral("Fly Me.flac"),
                       QStringLiteral("Sway.m4a"), QStringLiteral("Perfect.mp3")}));

    const QRectF row3 = geometry.rectFor(songs.itemKey(3)).value();
    ASSERT_EQ(window.childAt(row3.center().toPoint()), list->viewport()); // events start at the list
    // Rows are 56 high, so 5 below the top is well above the middle at 28 and the insert index is
    // the row's own.
    send<QDragEnterEvent>({row3.center().x(), row3.top() + 5}, *mime); // upper half of row 3
    ASSERT_EQ(drops.hover().insertIndex, 3);
    ASSERT_EQ(drops.hoverItems().size(), 5);
    EXPECT_EQ(drops.hoverItems()[0], (OsDropItem{true, QStringLiteral("Ballroom Night")}));
    EXPECT_EQ(drops.hoverItems()[1], (OsDropItem{false, QStringLiteral("Moon River")}));
    ASSERT_NE(list->insertGap(3), nullptr);
    EXPECT_GT(list->insertGap(3)->currentHeight(), 3 * kOsDropItemRowHeight); // three rows and "+2 more"
    // Rows after the gap moved down by its height; rows before it did not.
    EXPECT_EQ(geometry.rectFor(songs.itemKey(2)).value().bottom(), row3.top());
    EXPECT_EQ(geometry.rectFor(songs.itemKey(3)).value().top(), row3.top() + list->insertGap(3)->currentHeight());
    savePng(window, QStringLiteral("list-hover-phone"));

    // Over the lower half of (shifted) row 4: the gap moves before row 5.
    const QRectF row4 = geometry.rectFor(songs.itemKey(4)).value();
    // The rectangle was read again after the gap opened. The pointer is 51 into a 56 high row,
    // past its middle at 28, so the index is the one after row 4.
    send<QDragMoveEvent>({row4.center().x(), row4.bottom() - 5}, *mime);
    EXPECT_EQ(drops.hover().insertIndex, 5);
    EXPECT_EQ(list->insertGap(3), nullptr); // closed (no animations here)
    ASSERT_NE(list->insertGap(5), nullptr);

    // Closing the gap at 3 and opening one at 5 moved the rows again, so row 5 is measured afresh.
    // Its upper half keeps the index at 5, and the drop must report that same index.
    const QRectF row5 = geometry.rectFor(songs.itemKey(5)).value();
    send<QDragMoveEvent>({row5.center().x(), row5.top() + 5}, *mime);
    send<QDropEvent>({row5.center().x(), row5.top() + 5}, *mime);
    ASSERT_EQ(releases.size(), 1u);
    EXPECT_EQ(releases[0].insertIndex, 5);
    EXPECT_EQ(releases[0].items.size(), 5);
    ASSERT_EQ(dropped.size(), 5);
    EXPECT_EQ(dropped[0].path, dir.filePath(QStringLiteral("Ballroom Night")));
    EXPECT_EQ(dropped[0].name, QStringLiteral("Ballroom Night"));
    EXPECT_TRUE(drops.hover().isEmpty());

    // The owner starts uploading: the gap stays as pending placeholders, faded, until rows arrive.
    const int generation = drops.beginPending(*releases[0].insertIndex, releases[0].items.mid(1));
    ASSERT_NE(list->insertGap(5), nullptr);
    EXPECT_TRUE(list->insertGap(5)->gap().pending);
    savePng(window, QStringLiteral("list-pending-phone"));
    // One arrival takes the place in front of the remaining placeholders, so the gap moves from 5
    // to 6. Clearing the batch then closes it, although placeholders were still waiting.
    drops.consumeArrivals(1);
    EXPECT_NE(list->insertGap(6), nullptr);
    drops.clearPending(generation);
    EXPECT_EQ(list->insertGap(6), nullptr);
}

TEST_F(OsDropListTest, GapsOpenAndCloseInVirtualTime)
{
    // The fixture switched animations off. They have to run here because heights are measured part
    // of the way through.
    AnimationDriver::setAnimationsEnabled(true);
    window.setProperty("reduceMotion", false);
    QTemporaryDir dir;
    // These files are not created: the drag needs their URLs, and two items give a gap of two
    // rows.
    const std::unique_ptr<QMimeData> mime(fileDrag(dir, {QStringLiteral("a.mp3"), QStringLiteral("b.mp3")}));
    send<QDragEnterEvent>(geometry.rectFor(songs.itemKey(2)).value().topLeft() + QPointF(10, 5), *mime);
    // A QPointer turns null when its widget is destroyed, which later shows that the closed gap
    // was really deleted and not just hidden.
    QPointer<OsDropInsertGap> first = list->insertGap(2);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->currentHeight(), 0); // opens from nothing, anchored at the top
    // Opening to two item rows at an even speed would give exactly one row at half time, so a
    // height above one row shows the easing.
    time.advance(kOsDropGapResize / 2);
    const double half = first->currentHeight();
    EXPECT_GT(half, kOsDropItemRowHeight); // ease-out: more than half way at half time
    EXPECT_EQ(geometry.rectFor(songs.itemKey(2)).value().top() - geometry.rectFor(songs.itemKey(1)).value().bottom(), half);
    time.advance(kOsDropGapResize);
    EXPECT_EQ(first->currentHeight(), 2 * kOsDropItemRowHeight);

    send<QDragMoveEvent>(geometry.rectFor(songs.itemKey(6)).value().topLeft() + QPointF(10, 5), *mime);
    ASSERT_NE(list->insertGap(6), nullptr);
    EXPECT_EQ(list->insertGap(2), first.data()); // closing while the new one opens
    time.advance(kOsDropGapResize);
    // Advancing the virtual clock finishes the closing but runs no event loop. Deferred deletions
    // have to be delivered by hand, or the pointer would still hold the old gap.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);
    EXPECT_EQ(list->insertGap(2), nullptr);

    QDragLeaveEvent leave;
    // A leave event has no position to look a widget up by, so it goes straight to the region.
    QApplication::sendEvent(region, &leave);
    time.advance(kOsDropGapResize);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(list->insertGap(6), nullptr);
    EXPECT_EQ(list->itemRect(3).top() - list->itemRect(2).bottom(), 0);
}

// A disabled region must leave no trace of either event: no hover state while the files are over
// it, and no release when they are dropped.
TEST_F(OsDropListTest, DisabledRegionSwallowsDrops)
{
    QTemporaryDir dir;
    const std::unique_ptr<QMimeData> mime(fileDrag(dir, {QStringLiteral("a.mp3")}));
    region->setEnabledForDrops(false);
    send<QDragEnterEvent>(windowCentreOf(2), *mime);
    send<QDropEvent>(windowCentreOf(2), *mime);
    EXPECT_TRUE(drops.hover().isEmpty());
    EXPECT_TRUE(releases.empty());
}

TEST_F(ReorderableListWidgetTest, RowDraggedWithTheMouseReorders)
{
    QWidget* viewport = list->viewport();
    const QPointF from = list->itemRect(1).center();
    // The middle of a row is at 28, so 20 more puts the pointer 48 into row 3, past its middle but
    // still inside the row.
    const QPointF to = list->itemRect(3).center() + QPointF(0, 20); // past the middle of row 3
    dragTo(viewport, from, to);
    ASSERT_TRUE(list->state().isDragging());
    // The gap index counts slots with the dragged row still in the list: 4 is the slot after row
    // 3. Taking row 1 out moves the later rows up by one, so the release reports 4 - 1 = 3 as the
    // target.
    EXPECT_EQ(list->state().gapIndex(), 4);
    // Row 2 has moved up by one row height to fill the place that row 1 left.
    EXPECT_EQ(list->state().itemAt(2)->offset(), -fc::test::kSongRowHeight);
    mouse(viewport, QEvent::MouseButtonRelease, to);
    EXPECT_EQ(reorders, (std::vector<std::pair<int, int>>{{1, 3}}));
    EXPECT_EQ(songs.titles.mid(0, 4), (QStringList{QStringLiteral("Waltz 1"), QStringLiteral("Foxtrot 3"),
                                                   QStringLiteral("Quickstep 4"), QStringLiteral("Tango 2")}));
    EXPECT_FALSE(list->state().isDragging());
}

TEST_F(ReorderableListWidgetTest, RemoteChangeDuringADragCancelsIt)
{
    QWidget* viewport = list->viewport();
    const QPointF to = list->itemRect(3).center() + QPointF(0, 20);
    dragTo(viewport, list->itemRect(1).center(), to);
    ASSERT_EQ(list->state().gapIndex(), 4);
    // Inserting at the front turns every index known to the drag into that of another song: Tango
    // 2 goes from 1 to 2. Finishing the drag with the old indices would move the wrong row, so the
    // reload has to cancel it and the later release must report nothing.
    songs.titles.insert(0, QStringLiteral("Added by another member")); // a row added elsewhere
    list->reload();
    EXPECT_FALSE(list->state().isDragging());
    mouse(viewport, QEvent::MouseButtonRelease, to);
    EXPECT_TRUE(reorders.empty());
    EXPECT_EQ(songs.titles[2], QStringLiteral("Tango 2")); // nothing moved
    // The loop ends at the first index without an item object. A zero offset shows that the rows
    // which had made room are back in place.
    for (int i = 0; i < songs.itemCount() && list->state().itemAt(i); ++i)
        EXPECT_EQ(list->state().itemAt(i)->offset(), 0);
}

TEST_F(ReorderableListWidgetTest, AccessibilityActionsMoveRows)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(list);
    ASSERT_NE(iface, nullptr);
    // One accessible child is expected for each row, twelve on this page.
    ASSERT_EQ(iface->childCount(), 12);
    QAccessibleInterface* row2 = iface->child(2);
    ASSERT_NE(row2, nullptr);
    EXPECT_EQ(row2->text(QAccessible::Name), QStringLiteral("Foxtrot 3"));
    ASSERT_NE(row2->actionInterface(), nullptr);
    EXPECT_EQ(row2->actionInterface()->actionNames(), (QStringList{QStringLiteral("Move to the start"), QStringLiteral("Move up"),
                                                                   QStringLiteral("Move down"), QStringLiteral("Move to the end")}));
    row2->actionInterface()->doAction(QStringLiteral("Move down"));
    EXPECT_EQ(reorders, (std::vector<std::pair<int, int>>{{2, 3}}));
    // The first action went through onReorder, which reloaded the list, so the interface is looked
    // up again. Row 2 is now the song that was row 3, and the end of twelve rows is index 11.
    iface = QAccessible::queryAccessibleInterface(list);
    iface->child(2)->actionInterface()->doAction(QStringLiteral("Move to the end"));
    EXPECT_EQ(reorders.back(), (std::pair{2, 11}));
    // The last row has nowhere further down to go, so the two actions that lead there must be
    // missing.
    const QStringList last = iface->child(11)->actionInterface()->actionNames();
    EXPECT_FALSE(last.contains(QStringLiteral("Move down")));
    EXPECT_FALSE(last.contains(QStringLiteral("Move to the end")));
}

TEST_F(Widgets, PicturesMidDragAtEachWindowClass)
{
    // Each size class gets a fresh page and a fresh grid, so no drag state passes from one picture
    // to the next.
    for (const auto& [windowClass, size] : kWindows) {
        const QString name = QString::fromLatin1(className(windowClass));
        { // a list with a hovering file drag, and a row lifted mid-drag
            Page page(time, driver, 30);
            page.window.resize(size);
            QTemporaryDir dir;
            const std::unique_ptr<QMimeData> mime(fileDrag(dir, {QStringLiteral("Ballroom Night/"), QStringLiteral("Moon River.mp3"),
                                                                 QStringLiteral("Fly Me.flac"), QStringLiteral("Sway.m4a"),
                                                                 QStringLiteral("Perfect.mp3")}));
            // Nothing is created on disk here, so a folder cannot be recognised by looking it up.
            // The trailing slash in the name marks it instead, and this replaces the region's way
            // of capturing the items.
            page.region->captureItems = [](const QStringList& paths) {
                return captureOsDropHoverItems(paths, [](const QString& p) { return p.endsWith(QLatin1Char('/')); });
            };
            const QRectF row2 = page.geometry.rectFor(page.songs.itemKey(2)).value();
            page.send<QDragEnterEvent>({row2.center().x(), row2.top() + 4}, *mime);
            savePng(page.window, QStringLiteral("list-hover-%1").arg(name));
            // The hover has to end before the row drag, or the row positions read below would
            // include the gap. Animations are off, so the gap is gone at once.
            QDragLeaveEvent leave;
            QApplication::sendEvent(page.region, &leave);
            EXPECT_EQ(page.list->insertGap(2), nullptr);

            // The button stays down, which keeps the row lifted while the picture is taken.
            dragTo(page.list->viewport(), page.list->itemRect(1).center(), page.list->itemRect(4).center() + QPointF(30, 6));
            ASSERT_TRUE(page.list->state().isDragging());
            savePng(page.window, QStringLiteral("list-drag-%1").arg(name));
        }
        { // a grid mid-drag: tile 2 over tile 6
            SongTiles tiles(fc::test::songTitles(24));
            ReorderableSliverGridView grid(tiles, time, driver);
            GridTileLayout layout;
            layout.extraHeight = 40;
            grid.setTileLayout(layout);
            grid.resize(size);
            grid.show();
            // The number of columns depends on the width, so the target is worked out as the tile
            // right below tile 2: tile 5 with three columns, tile 6 with four.
            const int columns = layout.columns(grid.viewport()->width());
            dragTo(grid.viewport(), grid.tileRect(2).center(), grid.tileRect(2 + columns).center() + QPointF(20, 10));
            ASSERT_TRUE(grid.state().isDragging());
            EXPECT_EQ(grid.state().dropIndex(), 2 + columns);
            savePng(grid, QStringLiteral("grid-drag-%1").arg(name));
        }
    }
}

TEST_F(Widgets, PlaceholderPicture)
{
    // Tile placeholders (three items; one anonymous pending file) and an anonymous row.
    QWidget page;
    // A plain widget leaves its background unpainted by default. Filling it with the theme's
    // surface colour shows the placeholders against the colour they are meant for.
    page.setAutoFillBackground(true);
    QPalette palette = page.palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(themeOf(&page).colors.surface));
    page.setPalette(palette);
    auto* column = new QVBoxLayout(&page);
    auto* tiles = new QHBoxLayout;
    tiles->addWidget(new OsDropTileSkeleton(
        160, {{true, QStringLiteral("Ballroom Night")}, {false, QStringLiteral("a")}, {false, QStringLiteral("b")}}, false, driver));
    auto* pending = new OsDropTileSkeleton(160, {}, true, driver);
    tiles->addWidget(pending);
    tiles->addStretch();
    column->addLayout(tiles);
    column->addWidget(new OsDropItemRow({}, driver));
    column->addStretch();
    page.resize(420, 420);
    page.show();
    EXPECT_EQ(pending->sizeHint().width(), 161);
    savePng(page, QStringLiteral("placeholders"));
}

TEST_F(Widgets, TileDraggedWithTheMouseReorders)
{
    SongTiles tiles(fc::test::songTitles(12));
    ReorderableSliverGridView grid(tiles, time, driver);
    GridTileLayout layout;
    // Without padding or spacing, a 450 wide grid divides into exactly three tiles of 150, so
    // tiles 2 and 5 share a column.
    layout.maxTileWidth = 150;
    layout.padding = {};
    layout.spacing = 0;
    grid.setTileLayout(layout);
    grid.resize(450, 600); // three columns of 150
    grid.show();
    std::vector<std::pair<int, int>> moves;
    // The move is recorded but not applied, so each case starts from the same order.
    grid.state().onReorder = [&](int from, int to) { moves.push_back({from, to}); };
    const struct {
        // The cases cover a move forward, a move back and a drop on the tile's own place. The last
        // is still expected to report a move, from 4 to 4. Unlike the list's gap index, the target
        // here is simply the tile under the pointer, in both directions.
        int from, onto;
    } cases[] = {{2, 5}, {5, 2}, {4, 4}};
    for (const auto& c : cases) {
        moves.clear();
        // The target is measured before the drag starts, while no tile has moved aside. The shift
        // off the centre also gives the 4 to 4 case some distance to travel.
        const QPointF onto = grid.tileRect(c.onto).center() + QPointF(20, 10);
        dragTo(grid.viewport(), grid.tileRect(c.from).center(), onto);
        mouse(grid.viewport(), QEvent::MouseButtonRelease, onto);
        EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{c.from, c.onto}}));
    }
}
