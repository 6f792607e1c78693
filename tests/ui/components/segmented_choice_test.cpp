// The segmented choice on a real window: what a click, Space, Enter and the arrow keys report, that
// only the owner changes what is shown, that Tab reaches it, and how it presents itself to
// accessibility tools.
#include "ui/components/app_segmented_choice.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <numeric>

using namespace fc::ui;

namespace {

// Drives the control through real Qt events and checks three things: the values it emits, the
// focus and checked state of its segments, and the widths they are given. The fixture puts a line
// edit above a three-segment choice whose shown value is 2, and a lambda appends each value from
// `chosen` to `reported`. Nothing in the fixture answers the signal, so a test that wants a
// different shown value has to call `setSelected` itself. The last test needs no window and calls
// the width function directly.
struct SegmentedChoiceTest : ::testing::Test {
    SegmentedChoiceTest()
    {
        window.resize(480, 120);
        before = new QLineEdit(&window);
        before->setGeometry(10, 10, 200, 30);
        choice = new AppSegmentedChoice({{QStringLiteral("×1"), 1, std::nullopt},
                                         {QStringLiteral("×2"), 2, std::nullopt},
                                         {QStringLiteral("×3"), 3, std::nullopt}},
                                        2, &window);
        choice->setAccessibleName(QStringLiteral("Plays per rotation"));
        choice->setGeometry(10, 50, 301, 48); // an odd width: the shares must still fill it
        QObject::connect(choice, &AppSegmentedChoice::chosen, choice, [this](const QVariant& v) { reported.push_back(v.toInt()); });
        window.show();
        QApplication::setActiveWindow(&window);
    }

    QWidget window;
    // Both children are owned by `window` through the parent given at construction, so the fixture
    // never deletes them.
    QLineEdit* before;
    AppSegmentedChoice* choice;
    std::vector<int> reported;
};

TEST_F(SegmentedChoiceTest, ClicksAndKeysReportAChoiceThatOnlyTheOwnerShows)
{
    enum class Do { click, key };
    struct Case {
        const char* name;
        Do action;
        int segment; // clicked, or focused before the key
        Qt::Key key;
        Qt::LayoutDirection direction;
        // Values, not indices: segment 0 carries 1, segment 1 carries 2 and segment 2 carries 3.
        // An empty list means the action must emit nothing.
        std::vector<int> reported;
        int focusAfter; // -1: not checked (a click)
    };
    // Arrows start from the focused segment, not the shown one. Down on segment 0 moves the focus
    // to segment 1 and reports 2. At either end the focus stays put and nothing is reported, so
    // there is no wrapping. Right to left, Left moves on to the next index: from segment 1 to
    // segment 2, reporting 3.
    const Case cases[] = {
        {"click another", Do::click, 0, Qt::Key_unknown, Qt::LeftToRight, {1}, -1},
        {"click the shown one", Do::click, 1, Qt::Key_unknown, Qt::LeftToRight, {2}, -1},
        {"space", Do::key, 2, Qt::Key_Space, Qt::LeftToRight, {3}, 2},
        {"enter", Do::key, 0, Qt::Key_Enter, Qt::LeftToRight, {1}, 0},
        {"return", Do::key, 0, Qt::Key_Return, Qt::LeftToRight, {1}, 0},
        {"right", Do::key, 1, Qt::Key_Right, Qt::LeftToRight, {3}, 2},
        {"left", Do::key, 1, Qt::Key_Left, Qt::LeftToRight, {1}, 0},
        {"down", Do::key, 0, Qt::Key_Down, Qt::LeftToRight, {2}, 1},
        {"up", Do::key, 2, Qt::Key_Up, Qt::LeftToRight, {2}, 1},
        {"left at the start", Do::key, 0, Qt::Key_Left, Qt::LeftToRight, {}, 0},
        {"right at the end", Do::key, 2, Qt::Key_Right, Qt::LeftToRight, {}, 2},
        {"left, right to left", Do::key, 1, Qt::Key_Left, Qt::RightToLeft, {3}, 2},
        {"right, right to left", Do::key, 1, Qt::Key_Right, Qt::RightToLeft, {1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The window is shared by all cases, so the list has to be emptied or values from the
        // previous case would be compared too.
        reported.clear();
        choice->setLayoutDirection(c.direction);
        QAbstractButton* target = choice->segment(c.segment);
        if (c.action == Do::click) {
            QTest::mouseClick(target, Qt::LeftButton);
        } else {
            // The previous case may have left the focus on another segment, and the arrows depend
            // on where it is.
            target->setFocus(Qt::TabFocusReason);
            QTest::keyClick(target, c.key);
        }
        EXPECT_EQ(reported, c.reported);
        if (c.focusAfter >= 0) {
            EXPECT_TRUE(choice->segment(c.focusAfter)->hasFocus());
        }
        // The owner has not answered: the shown choice stays.
        EXPECT_EQ(choice->selected(), QVariant(2));
        // Value 2 sits at index 1, so that segment alone stays checked, even right after a click
        // on a neighbour.
        for (int i = 0; i < choice->count(); ++i)
            EXPECT_EQ(choice->segment(i)->isChecked(), i == 1) << i;
    }

    choice->setSelected(3);
    EXPECT_TRUE(choice->segment(2)->isChecked());
    EXPECT_FALSE(choice->segment(1)->isChecked());
    choice->setSelected(7); // no segment has it
    // An unknown value clears the choice: neither the 7 nor the earlier 3 is kept, and
    // `selected()` returns an invalid QVariant.
    EXPECT_FALSE(choice->selected().isValid());
    for (int i = 0; i < choice->count(); ++i)
        EXPECT_FALSE(choice->segment(i)->isChecked());

    // Segments share the width without gaps, mirrored right to left.
    for (Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        choice->setLayoutDirection(direction);
        int covered = 0;
        for (int i = 0; i < choice->count(); ++i) {
            // 301 pixels over three segments is 100 each with one left over, so a width is either
            // 100 or 101 and the sum must come back to 301.
            EXPECT_GE(choice->segment(i)->width(), 100);
            EXPECT_LE(choice->segment(i)->width(), 101);
            covered += choice->segment(i)->width();
        }
        EXPECT_EQ(covered, 301);
        const bool firstOnLeft = choice->segment(0)->x() < choice->segment(2)->x();
        EXPECT_EQ(firstOnLeft, direction == Qt::LeftToRight);
    }

    // A disabled control reports nothing.
    reported.clear();
    // This comes last because the control stays disabled from here on. The list is cleared first
    // since the final table case left a 1 in it.
    choice->setEnabled(false);
    QTest::mouseClick(choice->segment(0), Qt::LeftButton);
    EXPECT_TRUE(reported.empty());
}

TEST_F(SegmentedChoiceTest, TabReachesItAndEachSegmentIsANamedCheckableButton)
{
    before->setFocus(Qt::TabFocusReason);
    QTest::keyClick(before, Qt::Key_Tab);
    // Tab lands on the first segment although the second is the shown one. The Right key below
    // then moves to segment 1 and reports 2, even though 2 is already shown.
    EXPECT_TRUE(choice->segment(0)->hasFocus());
    QTest::keyClick(choice->segment(0), Qt::Key_Right);
    EXPECT_TRUE(choice->segment(1)->hasFocus());
    EXPECT_EQ(reported, (std::vector<int>{2}));

    QAccessibleInterface* group = QAccessible::queryAccessibleInterface(choice);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->role(), QAccessible::Grouping);
    EXPECT_EQ(group->text(QAccessible::Name), QStringLiteral("Plays per rotation"));
    ASSERT_EQ(group->childCount(), 3);
    const char* names[] = {"×1", "×2", "×3"};
    for (int i = 0; i < 3; ++i) {
        QAccessibleInterface* segment = QAccessible::queryAccessibleInterface(choice->segment(i));
        ASSERT_NE(segment, nullptr);
        EXPECT_EQ(segment->role(), QAccessible::RadioButton) << i << ": one choice of several";
        EXPECT_EQ(segment->text(QAccessible::Name), QString::fromUtf8(names[i]));
        EXPECT_TRUE(segment->state().checkable);
        // The accessibility state keeps its flags as bit-fields, so the cast gives a plain bool to
        // compare with. Segment 1 is still the checked one because nobody called `setSelected`.
        EXPECT_EQ(bool(segment->state().checked), i == 1) << i;
        EXPECT_TRUE(segment->state().focusable);
    }
    // A screen reader's press chooses like a click.
    reported.clear();
    QAccessibleInterface* third = QAccessible::queryAccessibleInterface(choice->segment(2));
    ASSERT_NE(third->actionInterface(), nullptr);
    third->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(reported, (std::vector<int>{3}));
}

TEST(AppSegmentWidths, EqualWhenThereIsRoomElseTheNarrowGrowFirst)
{
    struct Case {
        const char* name;
        QList<int> natural;
        int width;
        QList<int> expected;
    };
    // Equal shares are used when the widest natural width fits in one: 330 / 3 = 110 covers 100.
    // With 342 the share of 114 is below 135, so 135 stays and the other two split the remaining
    // 207 as 104 and 103. Below the natural total everything shrinks in proportion: 200 of 400
    // halves each width.
    const Case cases[] = {
        {"room for equal widths", {60, 100, 80}, 330, {110, 110, 110}},
        {"equal widths, the odd pixels spread", {48, 48, 48}, 301, {100, 101, 100}},
        {"the narrow grow to a common width", {95, 135, 85}, 342, {104, 135, 103}},
        {"only the narrowest grows", {50, 100, 100}, 260, {60, 100, 100}},
        {"exactly the natural widths", {95, 135, 85}, 315, {95, 135, 85}},
        {"too narrow: shares of the natural widths", {100, 200, 100}, 200, {50, 100, 50}},
        {"one segment", {80}, 300, {300}},
        {"none", {}, 300, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<int> widths = appSegmentWidths(c.natural, c.width);
        EXPECT_EQ(widths, c.expected);
        // With no segments the sum is 0 whatever the width, so the check that the widths fill it
        // cannot apply.
        if (!c.natural.isEmpty()) {
            EXPECT_EQ(std::accumulate(widths.begin(), widths.end(), 0), c.width);
        }
    }
}

} // namespace
