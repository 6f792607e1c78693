// Retiring a widget: off the screen and out of the layout at once, deleted when the event loop turns.
#include "ui/layout/retire_widget.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace fc::ui;

TEST(RetireWidget, ASubtreeRetiredInPlaceLeavesTheLayoutNowActsNoMoreAndGoesWhenTheLoopTurns)
{
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* old = new QWidget(&window);
    auto* inside = new QPushButton(QStringLiteral("Play"), old);
    auto* kept = new QWidget(&window);
    column->addWidget(old);
    column->addWidget(kept);
    window.show();
    EXPECT_FALSE(isRetired(inside));

    // Retired from inside its own child's handler, as a rebuild caused by a button is.
    QPointer<QWidget> gone(old);
    QObject::connect(inside, &QPushButton::clicked, &window, [&] { retireInPlace(old); });
    inside->click();
    EXPECT_TRUE(gone) << "not deleted under the running handler";
    EXPECT_FALSE(old->isVisible());
    EXPECT_EQ(column->indexOf(old), -1);
    EXPECT_TRUE(isRetired(inside)) << "its parts know";
    EXPECT_FALSE(isRetired(kept));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(gone);

    // The plain retirement also takes the widget out of its parent at once.
    auto* other = new QWidget(&window);
    column->addWidget(other);
    QPointer<QWidget> otherGone(other);
    retireWidget(other);
    EXPECT_EQ(other->parentWidget(), nullptr);
    EXPECT_EQ(column->indexOf(other), -1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(otherGone);
}
