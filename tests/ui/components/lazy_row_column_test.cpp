// The lazily made column of row widgets in a scroll area: 500 rows, of which only those in view and
// a view's height around it are made; scrolling makes the others; a new row list keeps the rows made
// by key and drops those gone; Home and End (with Ctrl too) from a row reach the ends of the list;
// a row that grows moves the rows under it; rows are made once the column shows and are measured
// only at the width they are shown at, the view's scroll bar already allowed for.
#include "ui/components/deferred/lazy_row_column.h"

#include <QApplication>
#include <QLabel>
#include <QSet>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using fc::ui::LazyRowColumn;

namespace {

// Fixture with a 300 by 400 scroll area over a column of 500 rows, 40 pixels tall each, already
// laid out when a test body starts. The row callbacks reach `names` and `made` through `this`, so
// `names` has to match the count given to the column.
struct LazyRowColumnTest : ::testing::Test {
    LazyRowColumnTest()
    {
        area.resize(300, 400);
        area.setWidgetResizable(true);
        auto* content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        layout->setContentsMargins(0, 0, 0, 0);
        column = new LazyRowColumn(content);
        layout->addWidget(column);
        // The stretch takes spare height when the rows are shorter than the view, so the column is
        // not pulled taller than its rows.
        layout->addStretch(1);
        area.setWidget(content);
        area.show();
        setNames(500, QStringLiteral("row"));
        // The scroll bar gets its range only once events have run: 20000 pixels of rows against a
        // view of 400. A constructor cannot use ASSERT, so a timeout is noted as a failure and the
        // test body still runs.
        EXPECT_TRUE(QTest::qWaitFor([this] { return area.verticalScrollBar()->maximum() > 0; }, 2000));
    }

    void setNames(int count, const QString& prefix)
    {
        // `names` is refilled before setRows, because the callbacks index into it. Prefix plus
        // index makes every key unique.
        names.clear();
        for (int i = 0; i < count; ++i)
            names << prefix + QString::number(i);
        column->setRows({.count = count,
                         .key = [this](int i) { return names[i]; },
                         .make = [this](int i) -> QWidget* {
                             // Counts creations and does not go down when a row is dropped, so a
                             // test that wants the new rows takes a difference.
                             ++made;
                             auto* row = new QPushButton(names[i], column);
                             row->setFixedHeight(40);
                             return row;
                         },
                         .update = [this](QWidget* row, int i) { static_cast<QPushButton*>(row)->setText(names[i]); }});
    }

    QString textOf(int index) const
    {
        auto* row = qobject_cast<QPushButton*>(column->row(index));
        // A row not made yet gives an empty string, so a comparison with its expected text fails
        // instead of dereferencing null.
        return row ? row->text() : QString();
    }

    QScrollArea area;
    LazyRowColumn* column = nullptr;
    QStringList names;
    int made = 0;
};

TEST_F(LazyRowColumnTest, OnlyTheRowsNearTheViewAreMadeAndScrollingMakesTheOthers)
{
    EXPECT_EQ(column->height(), 500 * 40) << "the rows not made count as tall as the made ones";
    EXPECT_EQ(textOf(0), QStringLiteral("row0"));
    EXPECT_GE(made, 10);
    // The view holds 400 / 40 = 10 rows and the height below it 10 more; 40 leaves slack without
    // letting the whole list through.
    EXPECT_LE(made, 40) << "the view and a view's height below it, not 500 rows";
    EXPECT_EQ(column->row(300), nullptr);
    EXPECT_EQ(column->row(0)->geometry(), QRect(0, 0, column->width(), 40));

    // 300 * 40 = 12000 puts row 300 at the top of the view, so row 305, at 12200, lies inside it.
    area.verticalScrollBar()->setValue(300 * 40);
    ASSERT_EQ(textOf(305), QStringLiteral("row305"));
    EXPECT_EQ(column->row(305)->y(), 305 * 40);
    EXPECT_LE(made, 100);
    const QList<QWidget*> rows = column->madeRows();
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); }));
}

TEST_F(LazyRowColumnTest, ANewListKeepsTheMadeRowsByKeyAndDropsTheRowsGone)
{
    // A QPointer turns null when its widget is destroyed, which lets the end of the test tell a
    // hidden row from a deleted one.
    QPointer<QWidget> second = column->row(2);
    QPointer<QWidget> third = column->row(3);
    ASSERT_TRUE(second && third);
    // "row2" leaves; the others move up one place.
    names.removeAt(2);
    const int before = made;
    // This update adds " again" to the text, so a row that was kept and updated can be told from
    // one freshly made, which has the bare name.
    column->setRows({.count = int(names.size()),
                     .key = [this](int i) { return names[i]; },
                     .make = [this](int i) -> QWidget* {
                         ++made;
                         return new QPushButton(names[i], column);
                     },
                     .update = [this](QWidget* row, int i) { static_cast<QPushButton*>(row)->setText(names[i] + QStringLiteral(" again")); }});
    EXPECT_EQ(column->row(2), third.data()) << "kept by its key";
    EXPECT_EQ(textOf(2), QStringLiteral("row3 again"));
    // The row moved from index 3 to index 2, so from y 120 to y 80.
    EXPECT_EQ(third->y(), 2 * 40);
    EXPECT_LE(made - before, 2) << "only what came into view is new";
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->isHidden());
    // Deferred deletions wait for the event loop, which does not run here, so they are delivered
    // by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(second) << "a row gone is deleted when control returns";
}

TEST_F(LazyRowColumnTest, HomeAndEndFromARowReachTheEndsOfTheList)
{
    for (const Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ControlModifier)}) {
        column->row(1)->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, modifiers);
        // Row 499 is far outside the rows made at first, so End has to make it before it can focus
        // it.
        ASSERT_NE(column->row(499), nullptr);
        EXPECT_TRUE(column->row(499)->hasFocus());
        EXPECT_EQ(area.verticalScrollBar()->value(), area.verticalScrollBar()->maximum());
        // Without this, value and maximum could agree at 0 in a list that does not scroll at all.
        EXPECT_GT(area.verticalScrollBar()->maximum(), 0);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home, modifiers);
        EXPECT_TRUE(column->row(0)->hasFocus());
        EXPECT_EQ(area.verticalScrollBar()->value(), 0);
    }
}

TEST_F(LazyRowColumnTest, ARowThatGrowsMovesTheRowsUnderIt)
{
    column->row(0)->setFixedHeight(100);
    // The row's new height reaches the column through posted events, so these are delivered before
    // any position is read.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(column->row(1)->y(), 100);
    // 100 + 19960 = 20060: the other rows still count 40 each, made or not.
    EXPECT_EQ(column->height(), 100 + 499 * 40);
}

// A wrapped text row that notes every width it was measured at.
class WidthNotingRow final : public QLabel {
public:
    WidthNotingRow(const QString& text, QWidget* parent)
        : QLabel(text, parent)
    {
        setWordWrap(true);
    }
    int heightForWidth(int width) const override
    {
        widths.insert(width);
        return QLabel::heightForWidth(width);
    }
    // A set, so measuring again at the same width changes nothing, while one pass at another width
    // stays on record. It is mutable because heightForWidth is const.
    mutable QSet<int> widths;
};

TEST(LazyRowColumnShown, RowsAreMadeOnceShownAndMeasuredOnlyAtTheWidthTheyAreShownAt)
{
    // Long texts that wrap: a row's height depends on its width, and the 300 rows need a scroll bar.
    QScrollArea area;
    area.resize(320, 400);
    area.setWidgetResizable(true);
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* column = new LazyRowColumn(content);
    layout->addWidget(column);
    layout->addStretch(1);
    area.setWidget(content);
    QList<WidthNotingRow*> rows;
    // The rows are given before the area is shown, the reverse of the fixture's order, so making
    // them has to wait for the show.
    column->setRows({.count = 300,
                     .key = [](int i) { return QString::number(i); },
                     .make = [&](int i) -> QWidget* {
                         auto* row = new WidthNotingRow(QStringLiteral("Dance %1, with a summary long enough to wrap onto more than one line").arg(i), column);
                         rows << row;
                         return row;
                     },
                     .update = [](QWidget*, int) {}});
    EXPECT_TRUE(rows.isEmpty()) << "nothing is made before the column is shown";

    area.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rows.isEmpty() && area.verticalScrollBar()->isVisible(); }, 2000));
    // Lets pending layout passes finish, so a late measurement at another width would be in the
    // sets too.
    QCoreApplication::processEvents();
    EXPECT_EQ(column->width(), area.viewport()->width()) << "the column's width leaves room for the scroll bar";
    for (WidthNotingRow* row : std::as_const(rows)) {
        EXPECT_EQ(row->widths, QSet<int>{column->width()}) << row->text().toStdString();
        // Asks QLabel's own version directly, so the check adds no width to the row's set.
        EXPECT_EQ(row->height(), row->QLabel::heightForWidth(column->width())) << "its text fits: " << row->text().toStdString();
        EXPECT_GT(row->height(), row->fontMetrics().height()) << "wrapped at that width";
    }
}

} // namespace
