// The labelled slider and the override badge: a drag reports every move and its end once, keys end
// their change once they rest, a value outside the range is shown at the nearer end without being
// reported, the reset button comes and goes with its action (named after the slider), a new
// description does not move a held thumb, and the badge's two words. The slider under every settings
// control: the wheel is the page's until the slider has the focus, and a change by wheel, keys or
// clicks ends once, when its input has rested, or when the focus leaves, or not at all once the
// slider is gone.
#include "ui/components/settings/labeled_slider.h"
#include "ui/components/settings/override_badge.h"
#include "ui/components/settings/settling_slider.h"

#include "virtual_time.h"
#include "widget_events.h"

#include <QLabel>
#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace fc::ui;
using namespace std::chrono_literals;

namespace {

struct Log {
    std::vector<double> changes, ends;
    int resets = 0;
};

LabeledSliderConfig configOf(Log& log, double value, bool reset)
{
    return {.label = QStringLiteral("Play for"),
            .value = value,
            .min = 0,
            .max = 600,
            .divisions = 120,
            .format = [](double v) { return QString::number(v) + QStringLiteral(" s"); },
            .onChanged = [&log](double v) { log.changes.push_back(v); },
            .onChangeEnd = [&log](double v) { log.ends.push_back(v); },
            .onReset = reset ? std::function<void()>([&log] { ++log.resets; }) : nullptr};
}

TEST(LabeledSlider, DragsKeysRangeAndReset)
{
    fc::test::VirtualTime time;
    Log log;
    LabeledSlider slider(time, configOf(log, 900, false));
    // Out of range: at the end, with its own readout, nothing reported.
    EXPECT_EQ(slider.slider()->value(), slider.slider()->maximum());
    EXPECT_EQ(slider.readout()->text(), QStringLiteral("600 s"));
    EXPECT_TRUE(log.changes.empty());
    EXPECT_EQ(slider.resetButton(), nullptr);
    EXPECT_EQ(slider.slider()->accessibleName(), QStringLiteral("Play for"));

    slider.setConfig(configOf(log, 100, true));
    ASSERT_NE(slider.resetButton(), nullptr);
    EXPECT_EQ(slider.resetButton()->text(), QStringLiteral("Reset"));
    EXPECT_EQ(slider.resetButton()->accessibleName(), QStringLiteral("Reset Play for"));
    slider.resetButton()->click();
    EXPECT_EQ(log.resets, 1);

    // A drag: every move, one end.
    slider.slider()->setSliderDown(true);
    slider.slider()->setSliderPosition(30);
    slider.slider()->setSliderPosition(36);
    EXPECT_EQ(log.changes, (std::vector<double>{150, 180}));
    EXPECT_TRUE(log.ends.empty());
    EXPECT_TRUE(slider.isDragging());
    // A new description while the thumb is held leaves it where the pointer put it.
    slider.setConfig(configOf(log, 20, true));
    EXPECT_EQ(slider.slider()->sliderPosition(), 36);
    slider.slider()->setSliderDown(false);
    EXPECT_EQ(log.ends, (std::vector<double>{180}));

    // Keys: each step shows and is reported at once; the change ends once they rest.
    slider.setConfig(configOf(log, 180, true));
    log = {};
    QTest::keyClick(slider.slider(), Qt::Key_Right);
    QTest::keyClick(slider.slider(), Qt::Key_Right);
    EXPECT_EQ(log.changes, (std::vector<double>{185, 190}));
    EXPECT_EQ(slider.readout()->text(), QStringLiteral("190 s"));
    time.advance(SettlingSlider::kRest - 1ms);
    EXPECT_TRUE(log.ends.empty());
    time.advance(1ms);
    EXPECT_EQ(log.ends, (std::vector<double>{190}));
}

TEST(SettlingSlider, TheWheelIsThePagesUntilTheSliderHasTheFocus)
{
    fc::test::VirtualTime time;
    QScrollArea page;
    page.resize(300, 200);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    auto* slider = new SettlingSlider(time);
    slider->setRange(0, 100);
    slider->setValue(50);
    auto* elsewhere = new QPushButton(QStringLiteral("Elsewhere"));
    column->addWidget(slider);
    column->addWidget(elsewhere);
    column->addSpacing(1000);
    page.setWidget(body);
    page.setWidgetResizable(true);
    page.show();
    QApplication::setActiveWindow(&page);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    std::vector<int> settled;
    QObject::connect(slider, &SettlingSlider::settled, [&](int v) { settled.push_back(v); });
    EXPECT_EQ(slider->focusPolicy(), Qt::StrongFocus) << "the wheel never takes the focus";

    elsewhere->setFocus();
    fc::test::wheelNotches(slider, -2);
    EXPECT_EQ(slider->value(), 50);
    EXPECT_GT(page.verticalScrollBar()->value(), 0);
    EXPECT_FALSE(slider->isSettling());

    page.verticalScrollBar()->setValue(0);
    slider->setFocus();
    fc::test::wheelNotches(slider, 3);
    EXPECT_GT(slider->value(), 50);
    EXPECT_EQ(page.verticalScrollBar()->value(), 0);
    EXPECT_TRUE(slider->isSettling());
    time.advance(SettlingSlider::kRest);
    EXPECT_EQ(settled, (std::vector<int>{slider->value()}));

    // A value set by the program is no change of the user's.
    slider->setValue(10);
    time.advance(1s);
    EXPECT_EQ(settled.size(), 1u);

    // A drag ends on release, at once, and a pending run of keys ends with it.
    QTest::keyClick(slider, Qt::Key_Left);
    slider->setSliderDown(true);
    slider->setSliderPosition(30);
    slider->setSliderDown(false);
    EXPECT_EQ(settled, (std::vector<int>{settled[0], 30}));
    time.advance(1s);
    EXPECT_EQ(settled.size(), 2u);

    // Leaving the slider ends a pending change on the next turn; a slider that is gone says nothing.
    QTest::keyClick(slider, Qt::Key_Right);
    elsewhere->setFocus();
    EXPECT_EQ(settled.size(), 2u);
    QCoreApplication::processEvents();
    EXPECT_EQ(settled, (std::vector<int>{settled[0], 30, 31}));
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Right);
    delete slider;
    QCoreApplication::processEvents();
    time.advance(1s);
    EXPECT_EQ(settled.size(), 3u);
}

TEST(OverrideBadge, SaysCustomOrDefault)
{
    OverrideBadge badge;
    EXPECT_EQ(badge.text(), QStringLiteral("Default"));
    EXPECT_EQ(badge.accessibleName(), QStringLiteral("Default"));
    badge.setCustom(true);
    EXPECT_EQ(badge.text(), QStringLiteral("Custom"));
    EXPECT_TRUE(badge.isCustom());
}

} // namespace
