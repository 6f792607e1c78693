// The animated theme change (700 ms, eased, or at once with reduced motion), the animation driver
// and the bounds on the system text scale; time is virtual.
#include "ui/theme/app_style.h"
#include "ui/theme/motion.h"
#include "ui/theme/theme_controller.h"

#include "virtual_time.h"

#include "ui/components/theme_scope.h"

#include <QApplication>
#include <QListWidget>
#include <QPointingDevice>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QTest>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

using namespace fc::ui;
using fc::Millis;

namespace {
// Drives theme changes through a virtual clock, so exact moments of an animation can be compared
// with a blend worked out by hand. A seed given to the controller becomes a target theme, the
// driver moves the shown theme towards it, and widgets below a theme scope are told of each
// change. Two further tests need no clock: one for the reduced motion lookup, one that sends real
// touch events to scrolling widgets. Both seeds come back unchanged as the primary colour of their
// themes, which lets tests compare the two directly.
constexpr quint32 kSeedA = 0xFF4C1D95;
constexpr quint32 kSeedB = 0xFF00AA55;
} // namespace

TEST(ThemeController, ChangesAnimateOver700msOrSwitchAtOnce)
{
    fc::test::VirtualTime time;
    AnimationDriver driver(time);
    ThemeController controller(driver, nullptr, 1.0);
    controller.setSeed(kSeedA, false);
    EXPECT_EQ(controller.theme(), buildAppTheme(kSeedA)); // the first theme at once
    EXPECT_FALSE(controller.isAnimating());

    // The spy starts after the first theme, so it counts only the changes that follow.
    QSignalSpy changed(&controller, &ThemeController::themeChanged);
    controller.setSeed(kSeedB, false);
    EXPECT_TRUE(controller.isAnimating());
    EXPECT_EQ(controller.target(), buildAppTheme(kSeedB));
    time.advance(Millis(352)); // half way in time is half way on the eased curve
    const AppTheme mid = controller.theme();
    EXPECT_NE(mid.colors.primary, kSeedA);
    EXPECT_NE(mid.colors.primary, kSeedB);
    // 352 / 700 is about 0.503, which the curve maps to about 0.509. The expected theme uses that
    // exact value, not 0.5.
    EXPECT_EQ(mid, AppTheme::lerp(buildAppTheme(kSeedA), buildAppTheme(kSeedB), ease(Easing::easeInOutCubic, 352.0 / 700)));
    // Now at 692 ms, just short of the end; the next 16 ms pass 700.
    time.advance(Millis(340));
    EXPECT_TRUE(controller.isAnimating());
    time.advance(Millis(16));
    EXPECT_FALSE(controller.isAnimating());
    EXPECT_EQ(controller.theme(), buildAppTheme(kSeedB));
    // Frames 16 ms apart would give about 44 signals, so the bound leaves room while still ruling
    // out a few large jumps.
    EXPECT_GT(changed.count(), 30);

    // Reduced motion: the new theme takes effect at once.
    changed.clear();
    controller.setSeed(kSeedA, true);
    EXPECT_FALSE(controller.isAnimating());
    EXPECT_EQ(controller.theme(), buildAppTheme(kSeedA));
    EXPECT_EQ(changed.count(), 1);
    // No timer may stay behind once a change has ended, or an idle client would keep waking up.
    EXPECT_EQ(time.pendingTimers(), 0u);
}

TEST(ThemeController, ANewSeedDuringAChangeContinuesFromWhatIsShown)
{
    fc::test::VirtualTime time;
    AnimationDriver driver(time);
    ThemeController controller(driver, nullptr, 1.0);
    controller.setSeed(kSeedA, false);
    controller.setSeed(kSeedB, false);
    time.advance(Millis(320));
    // Kept as the expected start of the next blend. Starting again from either seed's full theme
    // would show as a jump.
    const AppTheme shown = controller.theme();
    controller.setSeed(0xFFCC3300, false);
    time.advance(Millis(16));
    // The clock of the change starts anew with the new seed: 16 ms count, not 336.
    EXPECT_EQ(controller.theme(), AppTheme::lerp(shown, buildAppTheme(0xFFCC3300), ease(Easing::easeInOutCubic, 16.0 / 700)));
    time.advance(Millis(700));
    EXPECT_EQ(controller.theme(), buildAppTheme(0xFFCC3300));
}

TEST(AnimationDriver, SwitchedOffAnimationsFinishAtOnce)
{
    fc::test::VirtualTime time;
    AnimationDriver driver(time);
    // The curve is 4t³ in the first half, so 0.25 gives 0.0625, and its mirror image in the
    // second, so 0.75 gives 0.9375.
    EXPECT_DOUBLE_EQ(ease(Easing::easeInOutCubic, 0.25), 0.0625);
    EXPECT_DOUBLE_EQ(ease(Easing::easeInOutCubic, 0.5), 0.5);
    EXPECT_DOUBLE_EQ(ease(Easing::easeInOutCubic, 0.75), 0.9375);

    // The switch is static and shared by the whole process, so it is turned back on straight after
    // the call, before any check.
    AnimationDriver::setAnimationsEnabled(false);
    std::vector<double> frames;
    const auto animation = driver.animate(Millis(700), Easing::linear, [&](double t) { frames.push_back(t); });
    AnimationDriver::setAnimationsEnabled(true);
    // The callback has run once, with the end value, before animate() returned; the clock was
    // never advanced.
    EXPECT_EQ(frames, std::vector<double>{1.0});
    EXPECT_FALSE(animation->isRunning());
    EXPECT_EQ(time.pendingTimers(), 0u);
}

TEST(ReduceMotionOf, TheNearestSettingUpTheTreeDecides)
{
    QWidget root;
    QWidget child(&root);
    root.setProperty("reduceMotion", true);
    EXPECT_TRUE(reduceMotionOf(&child));
    child.setProperty("reduceMotion", false);
    EXPECT_FALSE(reduceMotionOf(&child));
    // With animations switched off for the process, even the nearest property saying false no
    // longer counts.
    AnimationDriver::setAnimationsEnabled(false);
    EXPECT_TRUE(reduceMotionOf(&child));
    AnimationDriver::setAnimationsEnabled(true);
    // Without a setting, the desktop's effects switch answers.
    QWidget bare;
    EXPECT_EQ(reduceMotionOf(&bare), !QApplication::isEffectEnabled(Qt::UI_General));
}

TEST(TextScale, SystemScaleIsBoundedToOneToTwo)
{
    const struct {
        double system, shown;
    } cases[] = {{0.85, 1.0}, {1.0, 1.0}, {1.3, 1.3}, {2.0, 2.0}, {2.5, 2.0}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(clampTextScale(c.system), c.shown) << c.system;
    fc::test::VirtualTime time;
    AnimationDriver driver(time);
    EXPECT_DOUBLE_EQ(ThemeController(driver, nullptr, 2.5).textScale(), 2.0);
    EXPECT_DOUBLE_EQ(ThemeController(driver, nullptr, 0.85).textScale(), 1.0);
}

TEST(ThemeController, AFollowerTakesEveryChangeForAsLongAsItsWidgetLives)
{
    fc::test::VirtualTime time;
    AnimationDriver driver(time);
    ThemeController controller(driver, nullptr, 1.0);
    controller.setSeed(kSeedA, true);
    QWidget root;
    setThemeScope(&root, &controller);
    std::vector<quint32> seen;
    auto* widget = new QWidget;
    // The colour seen by the first call isn't compared, because the widget isn't below the scope
    // yet.
    followTheme(widget, [&seen, widget] { seen.push_back(themeOf(widget).colors.primary); });
    ASSERT_EQ(seen.size(), 1u); // at once, before it has a place
    widget->setParent(&root); // a new parent may bring another scope: applied again
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen.back(), kSeedA);
    // Reduced motion makes this a single change, so exactly one more call is expected instead of
    // one per frame.
    controller.setSeed(kSeedB, true);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen.back(), kSeedB);
    // The callback holds a plain pointer to the widget, so a call after this delete would read
    // freed memory.
    delete widget;
    controller.setSeed(kSeedA, true); // nobody left to call
    EXPECT_EQ(seen.size(), 3u);
}

TEST(ThemeController, EveryScrollingListFollowsAFinger)
{
    applyAppTheme(*qApp, buildAppTheme(kSeedA), 1.0);
    QScrollArea area;
    area.resize(300, 300);
    auto* content = new QWidget;
    content->setFixedSize(280, 3000);
    area.setWidget(content);
    QListWidget list;
    list.resize(300, 300);
    for (int i = 0; i < 200; ++i)
        list.addItem(QStringLiteral("Row %1").arg(i));
    for (QAbstractScrollArea* scrolling : std::initializer_list<QAbstractScrollArea*>{&area, &list}) {
        scrolling->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(scrolling));
        // Asked before scroller() below, which would itself create a missing scroller.
        EXPECT_TRUE(QScroller::hasScroller(scrolling->viewport()));
        EXPECT_EQ(QScroller::scroller(scrolling->viewport())->state(), QScroller::Inactive);
    }
    // A list that reads its rows' touches itself keeps them.
    QListWidget own;
    own.setProperty("fcOwnTouch", true);
    own.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&own));
    EXPECT_FALSE(QScroller::hasScroller(own.viewport()));
    // A finger dragged up over the page moves it down.
    static QPointingDevice* finger = QTest::createTouchDevice();
    QWidget* viewport = area.viewport();
    const int before = area.verticalScrollBar()->value();
    QTest::touchEvent(&area, finger).press(0, QPoint(150, 250), viewport);
    // Nineteen moves of 10 pixels, 190 in all. Each temporary sequence sends its event when it is
    // destroyed, at the end of its statement.
    for (int y = 240; y >= 60; y -= 10)
        QTest::touchEvent(&area, finger).move(0, QPoint(150, y), viewport);
    QTest::touchEvent(&area, finger).release(0, QPoint(150, 60), viewport);
    QCoreApplication::processEvents();
    EXPECT_GT(area.verticalScrollBar()->value(), before);
}
