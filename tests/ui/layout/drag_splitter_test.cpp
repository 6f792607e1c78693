// The drag splitter: pointer drags on its strip report deltas (a move without a press reports
// nothing), arrow keys step by 16 or 64 px, a double click resets, and screen readers meet a slider
// with its value (numbers and text) and increase/decrease actions.
#include "ui/layout/drag_splitter.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

using namespace fc::ui;

TEST(DragSplitter, DragsKeysResetAndScreenReaders)
{
    QWidget window;
    window.resize(400, 300);
    std::vector<double> deltas;
    int resets = 0;
    auto* splitter = new DragSplitter({[&](double d) { deltas.push_back(d); }, "Now playing and queue width",
                                       {.current = 42, .minimum = 30, .maximum = 62, .step = 1.6, .text = "42%"}, "44%", "41%",
                                       [&] { ++resets; }},
                                      &window);
    splitter->setGeometry(100, 0, DragSplitter::kZoneWidth, 300);
    window.show();
    QApplication::setActiveWindow(&window);

    // A move with no press changes nothing; outside the strip a mouse press does not start a drag.
    QTest::mouseMove(splitter, QPoint(24, 100));
    QTest::mousePress(splitter, Qt::LeftButton, Qt::NoModifier, QPoint(4, 100));
    QTest::mouseMove(splitter, QPoint(10, 100));
    QTest::mouseRelease(splitter, Qt::LeftButton, Qt::NoModifier, QPoint(10, 100));
    EXPECT_TRUE(deltas.empty());

    QTest::mousePress(splitter, Qt::LeftButton, Qt::NoModifier, QPoint(24, 100));
    EXPECT_TRUE(splitter->isDragging());
    QTest::mouseMove(splitter, QPoint(14, 100));
    QTest::mouseMove(splitter, QPoint(20, 100));
    QTest::mouseRelease(splitter, Qt::LeftButton, Qt::NoModifier, QPoint(20, 100));
    EXPECT_FALSE(splitter->isDragging());
    EXPECT_EQ(deltas, (std::vector<double>{-10, 6}));

    deltas.clear();
    splitter->setFocus();
    QTest::keyClick(splitter, Qt::Key_Left);
    QTest::keyClick(splitter, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(deltas, (std::vector<double>{-16, 64}));

    QTest::mouseDClick(splitter, Qt::LeftButton, Qt::NoModifier, QPoint(24, 100));
    EXPECT_EQ(resets, 1);

    deltas.clear();
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(splitter);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role(), QAccessible::Slider);
    EXPECT_EQ(node->text(QAccessible::Name), "Now playing and queue width");
    EXPECT_EQ(node->text(QAccessible::Value), "42%");
    // The bus carries the numbers as its value and the text as its description; set, the divider
    // moves by the whole steps nearest (two steps of 1.6 % up: the divider 32 px towards the start).
    EXPECT_EQ(node->text(QAccessible::Description), "42%");
    QAccessibleValueInterface* value = node->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_DOUBLE_EQ(value->currentValue().toDouble(), 42);
    EXPECT_DOUBLE_EQ(value->minimumValue().toDouble(), 30);
    EXPECT_DOUBLE_EQ(value->maximumValue().toDouble(), 62);
    value->setCurrentValue(45.4);
    EXPECT_EQ(deltas, (std::vector<double>{-32}));
    deltas.clear();
    QAccessibleActionInterface* actions = node->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(actions->localizedActionDescription(QAccessibleActionInterface::increaseAction()), "44%");
    actions->doAction(QAccessibleActionInterface::increaseAction());
    actions->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_EQ(deltas, (std::vector<double>{-16, 16}));
}
