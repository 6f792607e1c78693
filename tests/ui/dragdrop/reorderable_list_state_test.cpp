// The reorderable list's drag logic without widgets: rows of 60 px registered at their laid-out
// places, pointer moves, hooks, settling in virtual time, edge scrolling and cancellation.
#include "ui/dragdrop/sliver_reorderable_list_state.h"

#include "virtual_time.h"

#include <gtest/gtest.h>

using namespace fc::ui;
using namespace std::chrono_literals;

namespace {

// Plays the part of the owner: it holds the keys and the scroll offset and records what the list
// reports. Reported moves are not applied unless a test does so itself, so one drag after another
// can start from the same order.
struct ListFixture : ::testing::Test {
    explicit ListFixture(int count = 5)
    {
        for (int i = 0; i < count; ++i)
            keys << QStringLiteral("k%1").arg(i);
        // This callback receives the row's final index, whereas the end callback below receives
        // the raw gap. The two differ by one when a row moves down.
        list.onReorder = [this](int from, int to) { reorders.push_back({from, to}); };
        list.onReorderEnd = [this](int gap) { ends.push_back(gap); };
        layout();
    }

    // Registers every row at its place, scrolled by `offset`, as the canvas does on each layout.
    void layout()
    {
        list.itemsChanged(int(keys.size()), [this](int i) { return keys.value(i); });
        // Rows out of view are registered as well, so itemAt() can be asked for any row while the
        // list is scrolled.
        for (int i = 0; i < keys.size(); ++i)
            list.registerItem(i, keys[i], QRectF(0, 60 * i - offset, 300, 60));
    }

    // Grabs row `index` in its middle and moves the pointer by `dy`.
    void drag(int index, double dy)
    {
        const QPointF grab(150, 60 * index + 30 - offset);
        list.startItemDragReorder(index, 1);
        list.dragStart(grab);
        list.dragUpdate({0, dy});
    }

    // These are the places the rows are heading for, not where their animation has got to, so they
    // can be checked without advancing the time.
    std::vector<double> offsets() const
    {
        std::vector<double> result;
        for (int i = 0; i < keys.size(); ++i)
            result.push_back(list.itemAt(i)->targetOffset());
        return result;
    }

    // The clock, the driver and the list are declared in the order they depend on one another, as
    // members are constructed in that order and destroyed in the reverse.
    fc::test::VirtualTime time;
    AnimationDriver driver{time};
    SliverReorderableListState list{time, driver};
    QStringList keys;
    double offset = 0;
    std::vector<std::pair<int, int>> reorders;
    std::vector<int> ends;
};

using ReorderableListStateTest = ListFixture;

} // namespace

TEST_F(ReorderableListStateTest, PointerRuleMovesTheGapAndReleaseReportsTheMove)
{
    // A gap is counted with the dragged row still in place. Row 1 spans 60..120, and moved by 100
    // its proxy spans 160..220, with its bottom past the middle of row 3 at 210. The gap is 4, and
    // as row 1 itself leaves, the reported index is 3. Upwards nothing is taken off: gap 0 is
    // index 0. For row 2 both gap 2 and gap 3 mean its own place, so neither shifts a row or
    // reports a move.
    struct Case {
        const char* what;
        int row;
        double dy;
        int gap;
        std::vector<double> offsets;
        std::vector<std::pair<int, int>> reorders;
    } cases[] = {
        {"row 1 past the middle of row 3", 1, 100, 4, {0, 0, -60, -60, 0}, {{1, 3}}},
        {"row 3 to the top half of row 0", 3, -170, 0, {60, 60, 60, 0, 0}, {{3, 0}}},
        {"row 2 a little: its own place", 2, 10, 2, {0, 0, 0, 0, 0}, {}},
        {"row 2 onto row 3's upper half: still its own place", 2, 60, 3, {0, 0, 0, 0, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reorders.clear();
        ends.clear();
        drag(c.row, c.dy);
        EXPECT_EQ(list.gapIndex(), c.gap);
        EXPECT_EQ(offsets(), c.offsets);
        EXPECT_TRUE(list.itemAt(c.row)->dragging);
        time.advance(kReorderLiftDuration); // lifted
        list.dragEnd();
        // The end of the drag is reported at the release, even when the row stays in its place.
        // The move itself follows only after the proxy has settled, so the rows do not change
        // under it.
        EXPECT_EQ(ends, std::vector<int>{c.gap});
        EXPECT_TRUE(reorders.empty()); // the proxy settles first
        EXPECT_TRUE(list.isSettling());
        time.advance(kReorderLiftDuration);
        EXPECT_EQ(reorders, c.reorders);
        EXPECT_FALSE(list.dragIndex());
        // The offsets fall back to zero together with the report. They stood in for the new order,
        // and keeping them once the owner applies the move would shift the rows twice.
        EXPECT_EQ(offsets(), std::vector<double>(5, 0.0));
        EXPECT_FALSE(list.itemAt(c.row)->dragging);
    }
}

TEST_F(ReorderableListStateTest, ProxySettlesIntoTheGap)
{
    drag(1, 100);
    time.advance(kReorderLiftDuration); // fully lifted
    // Row 1 starts at 60 and has moved by 100. Its rectangle keeps the full width and height while
    // lifted.
    EXPECT_EQ(list.proxyRect(), QRectF(0, 160, 300, 60));
    list.dragEnd();
    time.advance(kReorderLiftDuration / 2);
    // Only bounds are checked for the halfway place, so the test does not depend on the easing
    // curve.
    const double halfway = list.proxyRect().top();
    EXPECT_GT(halfway, 160);
    EXPECT_LT(halfway, 180); // the open place after rows 2 and 3 moved up is at 180
    time.advance(kReorderLiftDuration / 2);
    EXPECT_EQ(reorders, (std::vector<std::pair<int, int>>{{1, 3}}));
}

TEST_F(ReorderableListStateTest, HooksSteerTheGap)
{
    bool deferred = true;
    std::optional<int> override;
    list.gapDeferred = [&] { return deferred; };
    list.gapIndexOverride = [&](int, int) { return override; };
    drag(1, 100);
    // The pointer alone would open gap 4, but a deferred gap stays at the row's own place.
    EXPECT_EQ(list.gapIndex(), 1);
    EXPECT_EQ(offsets(), std::vector<double>(5, 0.0));

    deferred = false;
    override = 99;
    list.dragUpdate({0, 1});
    EXPECT_EQ(list.gapIndex(), 5); // clamped to the item count
    // Rows 2 to 4 lie between the dragged row and the gap past the end, so each moves up by one
    // row height.
    EXPECT_EQ(offsets(), (std::vector<double>{0, 0, -60, -60, -60}));

    override = 0;
    list.dragUpdate({0, -1});
    EXPECT_EQ(list.gapIndex(), 0);
    // Above the dragged row the shift is the other way: row 0 makes room by moving down 60, and
    // the rows below row 1 stay.
    EXPECT_EQ(offsets(), (std::vector<double>{60, 0, 0, 0, 0}));

    override.reset();
    list.dragUpdate({0, 1});
    EXPECT_EQ(list.gapIndex(), 4); // none: the pointer rule decides

    // A consumed drop has no place for the proxy to settle into. The move is reported within
    // dragEnd(), without any time passing.
    list.dropConsumed = [] { return true; };
    list.dragEnd();
    EXPECT_FALSE(list.isDragging()); // vanished at once
    EXPECT_EQ(reorders, (std::vector<std::pair<int, int>>{{1, 3}}));
}

TEST_F(ReorderableListStateTest, ChangesUnderTheDragCancelIt)
{
    // The first two changes alter the item count. The third keeps the count but puts another key
    // at the dragged index, so comparing counts would not notice it.
    struct Case {
        const char* what;
        std::function<void(QStringList&)> change;
    } cases[] = {
        {"a row added elsewhere", [](QStringList& k) { k.append(QStringLiteral("new")); }},
        {"a row removed elsewhere", [](QStringList& k) { k.removeLast(); }},
        {"the dragged row moved by someone else", [](QStringList& k) { k.swapItemsAt(1, 4); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case alters the keys, so the five rows are put back and laid out before the next
        // drag.
        keys = {QStringLiteral("k0"), QStringLiteral("k1"), QStringLiteral("k2"), QStringLiteral("k3"), QStringLiteral("k4")};
        layout();
        drag(1, 100);
        ASSERT_EQ(list.gapIndex(), 4);
        c.change(keys);
        layout();
        EXPECT_FALSE(list.isDragging());
        list.dragEnd();
        // Gives a settling animation time to finish, had one been started: neither callback may
        // come late from a cancelled drag.
        time.advance(1s);
        EXPECT_TRUE(reorders.empty());
        EXPECT_TRUE(ends.empty());
        for (int i = 0; i < keys.size(); ++i)
            EXPECT_EQ(list.itemAt(i)->offset(), 0);
    }
}

TEST_F(ReorderableListStateTest, RowStateBelongsToItsKey)
{
    // Compared by address later on, to show that the state is the same object and not merely an
    // equal one.
    const ReorderableItemState* moved = list.itemFor(QStringLiteral("k1"));
    drag(1, 100);
    time.advance(kReorderLiftDuration);
    list.dragEnd();
    time.advance(kReorderLiftDuration);
    ASSERT_EQ(reorders, (std::vector<std::pair<int, int>>{{1, 3}}));
    // The order is now k0, k2, k3, k1, k4. The state of k1 is found at index 3, and k2 brought its
    // own to index 1; states bound to indexes would have stayed behind.
    keys.move(1, 3); // the owner applies the move
    layout();
    EXPECT_EQ(list.itemFor(QStringLiteral("k1")), moved);
    EXPECT_EQ(list.itemAt(3), moved);
    EXPECT_EQ(list.itemAt(1), list.itemFor(QStringLiteral("k2")));
}

TEST_F(ReorderableListStateTest, StartingOnAnUnregisteredRowFails)
{
    try {
        // Only rows 0 to 4 are registered, so there is no rectangle to lift a proxy from.
        list.startItemDragReorder(7, 1);
        FAIL();
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Attempting to start a drag on a non-visible item");
    }
    // A second start while dragging resets the first without a move.
    drag(1, 100);
    drag(3, 0);
    EXPECT_EQ(list.dragIndex(), 3);
    EXPECT_EQ(list.gapIndex(), 3);
    EXPECT_EQ(offsets(), std::vector<double>(5, 0.0));
    EXPECT_TRUE(reorders.empty());
}

TEST_F(ReorderableListStateTest, GrabbingAgainWhileADropSettlesKeepsThatDrop)
{
    drag(1, 100);
    time.advance(kReorderLiftDuration);
    list.dragEnd();
    time.advance(kReorderLiftDuration / 2);
    ASSERT_TRUE(list.isSettling());
    // A new grab must not lose the drop still under way. Its move is reported at once, with no
    // time advanced, before the new row takes over as the dragged one.
    list.startItemDragReorder(0, 1);
    EXPECT_EQ(reorders, (std::vector<std::pair<int, int>>{{1, 3}}));
    // Only the recogniser has started, without a dragStart(), so the row is armed and already
    // counts as the drag index.
    EXPECT_TRUE(list.isArmed());
    EXPECT_EQ(list.dragIndex(), 0);
}

TEST(ReorderActionsTest, RowsOfferTheMovesTheirPlaceAllows)
{
    using Actions = QVector<ReorderAction>;
    // The targets are gaps, as in a drag: moving row 2 down one place means the gap at 4, below
    // row 3, and the end of five rows is 5.
    EXPECT_EQ(reorderActions(2, 5), (Actions{{QStringLiteral("Move to the start"), 2, 0},
                                             {QStringLiteral("Move up"), 2, 1},
                                             {QStringLiteral("Move down"), 2, 4},
                                             {QStringLiteral("Move to the end"), 2, 5}}));
    EXPECT_EQ(reorderActions(4, 5).size(), 2);
    EXPECT_EQ(reorderActions(0, 5).front().label, QStringLiteral("Move down"));
    // The actions run from start to end whatever the direction. From right to left the start is on
    // the right, so the second action, one place nearer the start, is the one labelled "Move
    // right".
    EXPECT_EQ(reorderActions(1, 3, ReorderAxis::horizontal, Qt::RightToLeft)[1].label, QStringLiteral("Move right"));
    EXPECT_EQ(reorderActions(1, 3, ReorderAxis::horizontal, Qt::LeftToRight)[2].label, QStringLiteral("Move right"));

    fc::test::VirtualTime time;
    AnimationDriver driver{time};
    SliverReorderableListState list{time, driver};
    std::vector<std::pair<int, int>> reported;
    list.onReorder = [&](int from, int to) { reported.push_back({from, to}); };
    for (const ReorderAction& a : reorderActions(2, 5))
        list.handleReorderItem(a.from, a.to);
    // The handler turns gaps into final indexes: 4 and 5 lie below row 2 and lose one, while 0 and
    // 1 stay. No row needs to be registered for this.
    EXPECT_EQ(reported, (std::vector<std::pair<int, int>>{{2, 0}, {2, 1}, {2, 3}, {2, 4}}));
}

TEST(ListAutoScrollStepTest, StepsByTheOverlapWithinTheRange)
{
    // The overlap is the whole step here, without the grid's limit of 5: a row end at 340 is 40
    // past the view, so 100 becomes 140. From 490 the same overlap stops at the end, 500, and
    // where the offset cannot change there is no step.
    const ScrollPort port{100, 0, 500, 0, 300};
    struct Case {
        double start, end;
        ScrollPort port;
        std::optional<double> expected;
    } cases[] = {
        {250, 310, port, 110},      {250, 340, port, 140},           {-20, 40, port, 80},
        {100, 160, port, std::nullopt}, {250, 340, {490, 0, 500, 0, 300}, 500},
        {250, 340, {500, 0, 500, 0, 300}, std::nullopt}, {-5, 55, {0, 0, 500, 0, 300}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(listAutoScrollStep(c.port, c.start, c.end), c.expected) << c.start << ".." << c.end;
}

namespace {
struct ScrollingList : ListFixture {
    ScrollingList()
        : ListFixture(20)
    {
        // Twenty rows of 60 less the 300 px view let the offset run from 0 to 900.
        list.scrollPort = [this] { return ScrollPort{offset, 0, 20 * 60 - 300, 0, 300}; };
        list.scrollTo = [this](double to) {
            offsets.push_back(to);
            offset = to;
            layout();
        };
    }
    // Holds each offset scrolled to, not the differences. The name hides the base fixture's
    // offsets() function in these tests.
    std::vector<double> offsets;
};
using ReorderableListScrollTest = ScrollingList;
} // namespace

TEST_F(ReorderableListScrollTest, ProxyAtTheEdgeScrollsAndTheGapFollows)
{
    // Row 4 spans 240..300, so its proxy spans 260..320. The first step is taken within the drag
    // and has the size of the overlap, 20.
    drag(4, 20); // the proxy reaches 20 past the bottom edge
    EXPECT_EQ(offsets, std::vector<double>{20});
    time.advance(40ms);
    EXPECT_EQ(offsets, (std::vector<double>{20, 40, 60}));
    // At offset 60 the resting proxy covers 320..380 of the content. The gap has to be worked out
    // again after each scroll step, not just on pointer moves.
    EXPECT_GE(list.gapIndex().value(), 6); // rows passed under the resting pointer

    list.gapDeferred = [] { return true; }; // a held gap still scrolls
    const int held = list.gapIndex().value();
    time.advance(20ms);
    EXPECT_EQ(offsets.back(), 80);
    EXPECT_EQ(list.gapIndex(), held);

    time.advance(10s); // to the end of the content, then it stops
    EXPECT_EQ(offsets.back(), 900);
    EXPECT_FALSE(list.isAutoScrolling());
    list.dragEnd();
    EXPECT_FALSE(list.isAutoScrolling());
}
