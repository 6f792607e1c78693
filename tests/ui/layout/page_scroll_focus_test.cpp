// A scrolling page of text only is a Tab stop a keyboard can scroll (with a ring and a name); a page
// of controls is none, and a page that turns from one into the other follows.
#include "ui/layout/page_scroll_focus.h"
#include "ui/theme/app_style.h"
#include "ui/theme/app_theme.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace fc::ui;

namespace {

QString longText()
{
    QStringList lines{QStringLiteral("About the practice rooms")};
    for (int i = 1; i <= 60; ++i)
        lines << QStringLiteral("Line %1 of the text that explains what the rooms are for.").arg(i);
    return lines.join(QLatin1Char('\n'));
}

QScrollArea* scrollingPage(QWidget* parent, const QString& text, QVBoxLayout* column)
{
    auto* area = new QScrollArea(parent);
    area->setWidgetResizable(true);
    area->setFixedHeight(120);
    auto* page = new QWidget;
    auto* inner = new QVBoxLayout(page);
    inner->addWidget(new QLabel(text, page));
    area->setWidget(page);
    column->addWidget(area);
    return area;
}

} // namespace

TEST(PageScrollFocus, TabReachesATextPageThatKeysScrollAndPassesOverAPageOfControls)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    applyAppTheme(*app, buildAppTheme(kBrandSeed), 1.0);

    QWidget window;
    window.resize(360, 520);
    auto* column = new QVBoxLayout(&window);
    auto* before = new QPushButton(QStringLiteral("Before"), &window);
    column->addWidget(before);
    QScrollArea* text = scrollingPage(&window, longText(), column);
    QScrollArea* controls = scrollingPage(&window, longText(), column);
    controls->widget()->layout()->addWidget(new QPushButton(QStringLiteral("Inside"), controls->widget()));
    QScrollArea* shortText = scrollingPage(&window, QStringLiteral("Fits"), column);
    auto* after = new QPushButton(QStringLiteral("After"), &window);
    column->addWidget(after);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QApplication::processEvents();

    // Tab: the button, the text page, the control inside the other page, the last button; the page
    // that fits is no stop.
    before->setFocus(Qt::TabFocusReason);
    QStringList walk;
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* at = QApplication::focusWidget();
        walk << (at == text ? QStringLiteral("text page") : at ? QAccessible::queryAccessibleInterface(at)->text(QAccessible::Name) : QString());
    }
    EXPECT_EQ(walk, (QStringList{"text page", "Inside", "After", "Before"}));
    EXPECT_EQ(controls->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(shortText->focusPolicy(), Qt::NoFocus);

    // On the text page: named from its first line, ringed, and the keys scroll it.
    text->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(text)->text(QAccessible::Name), QStringLiteral("About the practice rooms"));
    auto* ring = text->findChild<QWidget*>(QStringLiteral("fcPageFocusRing"));
    ASSERT_NE(ring, nullptr);
    EXPECT_TRUE(ring->isVisible());
    EXPECT_EQ(ring->geometry(), text->rect());
    QScrollBar* bar = text->verticalScrollBar();
    ASSERT_GT(bar->maximum(), bar->pageStep());
    QTest::keyClick(text, Qt::Key_PageDown);
    EXPECT_EQ(bar->value(), bar->pageStep());
    QTest::keyClick(text, Qt::Key_Down);
    EXPECT_EQ(bar->value(), bar->pageStep() + bar->singleStep());
    QTest::keyClick(text, Qt::Key_End);
    EXPECT_EQ(bar->value(), bar->maximum());
    QTest::keyClick(text, Qt::Key_PageUp);
    EXPECT_EQ(bar->value(), bar->maximum() - bar->pageStep());
    QTest::keyClick(text, Qt::Key_Home);
    EXPECT_EQ(bar->value(), 0);
    after->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(ring->isVisible());

    // A control that turns up on the text page takes the page's place in the Tab walk.
    auto* late = new QPushButton(QStringLiteral("Late"), text->widget());
    text->widget()->layout()->addWidget(late);
    QApplication::processEvents();
    EXPECT_EQ(text->focusPolicy(), Qt::NoFocus);
    delete late;
    QApplication::processEvents();
    EXPECT_EQ(text->focusPolicy(), Qt::StrongFocus);
}
