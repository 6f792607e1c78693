// The reorderable grid's drag logic without widgets: a grid of 3 columns of 100 × 100 tiles.
#include "ui/dragdrop/reorderable_grid_state.h"

#include "virtual_time.h"

#include <gtest/gtest.h>

using namespace fc::ui;
using namespace std::chrono_literals;

namespace {

// Plays the part of the canvas: it owns the keys and the scroll offset, registers the tiles in
// view and records the reported moves. It does not apply those moves, so the keys keep their order
// between drags.
struct GridFixture : ::testing::Test {
    explicit GridFixture(int count = 9)
    {
        for (int i = 0; i < count; ++i)
            keys << QStringLiteral("t%1").arg(i);
        // Slots are places in the content and know nothing of scrolling: index 5 is column 2, row
        // 1, so (200, 100).
        grid.slotPosition = [](int i) { return QPointF(100 * (i % 3), 100 * (i / 3)); };
        grid.onReorder = [this](int from, int to) { reorders.push_back({from, to}); };
        layout();
    }

    void layout()
    {
        grid.itemsChanged(int(keys.size()), [this](int i) { return keys.value(i); });
        for (int i = 0; i < keys.size(); ++i) {
            // Registered rectangles are in view coordinates, the slot less the scroll offset.
            // Tiles that merely touch the edge of the 300 px view are left out: at offset 0 tile 9
            // starts at 300 and is unregistered.
            const QRectF rect(grid.slotPosition(i) - QPointF(0, offset), QSizeF(100, 100));
            if (rect.bottom() > 0 && rect.top() < 300)
                grid.registerItem(i, keys[i], rect);
            else
                grid.unRegisterItem(i, keys[i]);
        }
    }

    // Grabs tile `index` in its centre and moves the pointer by `delta`.
    void drag(int index, QPointF delta)
    {
        grid.startDragRecognizer(index, 1);
        // The pointer is in view coordinates too, hence the offset is taken off. The deltas that
        // follow add up from this point.
        grid.dragStart(grid.slotPosition(index) + QPointF(50, 50 - offset));
        grid.dragUpdate(delta);
    }

    // The declaration order matters: the driver is built from the clock and the grid from both, so
    // each must be constructed before, and destroyed after, whatever refers to it.
    fc::test::VirtualTime time;
    AnimationDriver driver{time};
    ReorderableGridStateMixin grid{time, driver};
    QStringList keys;
    double offset = 0;
    std::vector<std::pair<int, int>> reorders;
};

using ReorderableGridStateTest = GridFixture;

} // namespace

TEST_F(ReorderableGridStateTest, TilesGlideAndReleaseReportsTheMove)
{
    struct Case {
        const char* what;
        int tile;
        QPointF delta;
        int drop;
        // Offsets from a tile's own slot to the one it glides to. With tile 2 dropped on 5, tile 3
        // goes from (0, 100) to slot 2 at (200, 0), which is {200, -100}. Tiles not listed must
        // stay put.
        std::map<int, QPointF> shifted;
    } cases[] = {
        {"tile 2 onto tile 5", 2, {0, 100}, 5, {{3, {200, -100}}, {4, {-100, 0}}, {5, {-100, 0}}}},
        {"tile 5 onto tile 2", 5, {0, -100}, 2, {{2, {-200, 100}}, {3, {100, 0}}, {4, {100, 0}}}},
        {"tile 4 without crossing another", 4, {30, 30}, 4, {}},
        {"tile 4 to the border of 4 and 5", 4, {50, 0}, 4, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reorders.clear();
        drag(c.tile, c.delta);
        EXPECT_EQ(grid.dropIndex(), c.drop);
        EXPECT_TRUE(grid.itemAt(c.tile)->dragging);
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(grid.itemAt(i)->targetOffset(), c.shifted.count(i) ? c.shifted.at(i) : QPointF()) << i;
        time.advance(kGridGapDuration);
        grid.dragEnd();
        // The grid reports a release in the tile's own slot as well, as {4, 4}; the owner has to
        // accept a move that changes nothing.
        EXPECT_EQ(reorders, (std::vector<std::pair<int, int>>{{c.tile, c.drop}}));
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(grid.itemAt(i)->offset(), QPointF());
    }
}

TEST_F(ReorderableGridStateTest, BorderKeepsThePreviousDropIndex)
{
    drag(2, {0, 100}); // onto tile 5
    // The centre of tile 2 starts at (250, 50) and is now at (200, 150), an edge shared by two
    // tiles. Keeping the previous index there stops the gap from flickering, and one more pixel
    // gives it to tile 4.
    grid.dragUpdate({-50, 0}); // centre on the border of tiles 4 and 5
    EXPECT_EQ(grid.dropIndex(), 5);
    grid.dragUpdate({-1, 0});
    EXPECT_EQ(grid.dropIndex(), 4);
}

TEST_F(ReorderableGridStateTest, HooksSteerTheDropIndex)
{
    bool deferred = true;
    std::optional<int> override;
    bool overrideCurrent = false;
    grid.gapDeferred = [&] { return deferred; };
    // The second argument is the present gap index, so returning it freezes the gap, while
    // returning none leaves the choice to the pointer.
    grid.gapIndexOverride = [&](int, int current) { return overrideCurrent ? std::optional(current) : override; };
    drag(2, {0, 100});
    EXPECT_EQ(grid.dropIndex(), 2);
    EXPECT_EQ(grid.itemAt(5)->targetOffset(), QPointF());

    deferred = false;
    overrideCurrent = true;
    // The hooks are asked again on a pointer move, so each change of them in this test is followed
    // by a move of one pixel.
    grid.dragUpdate({0, 1});
    EXPECT_EQ(grid.dropIndex(), 2); // the override holds the gap
    overrideCurrent = false;
    grid.dragUpdate({0, -1});
    EXPECT_EQ(grid.dropIndex(), 5); // none: the pointer decides
    override = 99;
    grid.dragUpdate({0, 1});
    EXPECT_EQ(grid.dropIndex(), 8); // kept inside the grid
    grid.dragEnd();
    EXPECT_EQ(reorders, (std::vector<std::pair<int, int>>{{2, 8}}));
}

TEST_F(ReorderableGridStateTest, NewDragOrChangedItemsResetWithoutAMove)
{
    drag(2, {0, 100});
    drag(0, {0, 0}); // a new drag before the release
    EXPECT_EQ(grid.dragIndex(), 0);
    EXPECT_FALSE(grid.itemAt(2)->dragging);
    EXPECT_EQ(grid.itemAt(5)->targetOffset(), QPointF());

    grid.dragUpdate({0, 100});
    keys.insert(1, QStringLiteral("remote")); // a tile added elsewhere
    // Tile 0 keeps both its index and its key here, yet the changed item count alone cancels the
    // drag.
    layout();
    EXPECT_FALSE(grid.isDragging());
    grid.dragEnd();
    EXPECT_TRUE(reorders.empty());
}

TEST(GridAutoScrollStepTest, OvershootUpToFivePixels)
{
    // The port holds the offset, its lowest and highest value, and the two edges of the view. A
    // bottom at 303 is 3 past 300, so 50 becomes 53; an overshoot of 20 is cut to 5. Half a pixel
    // gives no step, whether it is the overshoot or the way left to the end.
    struct Case {
        double top, bottom;
        ScrollPort port;
        std::optional<double> expected;
    } cases[] = {
        {203, 303, {50, 0, 600, 0, 300}, 53},         {220, 320, {50, 0, 600, 0, 300}, 55},
        {-3, 97, {50, 0, 600, 0, 300}, 47},            {-20, 80, {50, 0, 600, 0, 300}, 45},
        {200.5, 300.5, {50, 0, 600, 0, 300}, std::nullopt}, {220, 320, {600, 0, 600, 0, 300}, std::nullopt},
        {220, 320, {598, 0, 600, 0, 300}, 600},        {220, 320, {599.5, 0, 600, 0, 300}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gridAutoScrollStep(c.port, c.top, c.bottom), c.expected) << c.top;
}

namespace {
struct ScrollingGrid : GridFixture {
    ScrollingGrid()
        : GridFixture(30)
    {
        // Thirty tiles make ten rows, 1000 px in all; less the 300 px view, the offset can reach
        // 700.
        grid.scrollPort = [this] { return ScrollPort{offset, 0, 700, 0, 300}; };
        // The tiles must be laid out again within the call, because their registered rectangles
        // are only right for the offset they were made with.
        grid.scrollTo = [this](double to) {
            steps.push_back(to - offset);
            offset = to;
            layout();
        };
    }
    std::vector<double> steps;
};
using ReorderableGridScrollTest = ScrollingGrid;
} // namespace

TEST_F(ReorderableGridScrollTest, ScrollsInStepsWhileTheProxyOvershoots)
{
    drag(7, {0, 3}); // tile 7 spans 200..300: its proxy bottom is 3 past the view
    time.advance(kGridAutoScrollStep * 2);
    // The first step comes with the drag itself and two follow in time. The proxy rests with the
    // pointer while the content moves, so the overshoot stays 3.
    EXPECT_EQ(steps, (std::vector<double>{3, 3, 3}));
    grid.dragUpdate({0, 17});
    time.advance(kGridAutoScrollStep);
    EXPECT_EQ(steps.back(), 5);
    time.advance(10s);
    EXPECT_EQ(offset, 700);
    EXPECT_TRUE(grid.containsByIndex(27)); // scrolled into view
    EXPECT_FALSE(grid.containsByIndex(7));
    EXPECT_FALSE(grid.isAutoScrolling());

    grid.dragUpdate({0, -400}); // back up to the top edge and beyond
    time.advance(10s);
    EXPECT_EQ(offset, 0);
    EXPECT_TRUE(grid.itemAt(7)->dragging); // scrolled out and back: still the empty slot
}
