// The labelled slider and the override badge: a drag reports every move and its end once, a key ends
// its change at once, a value outside the range is shown at the nearer end without being reported,
// the reset button comes and goes with its action (named after the slider), a new description does
// not move a held thumb, and the badge's two words.
#include "ui/components/settings/labeled_slider.h"
#include "ui/components/settings/override_badge.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

using namespace fc::ui;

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
    Log log;
    LabeledSlider slider(configOf(log, 900, false));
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

    // A key is a change that ends at once.
    slider.setConfig(configOf(log, 180, true));
    log = {};
    QTest::keyClick(slider.slider(), Qt::Key_Right);
    EXPECT_EQ(log.changes, (std::vector<double>{185}));
    EXPECT_EQ(log.ends, (std::vector<double>{185}));
    EXPECT_EQ(slider.readout()->text(), QStringLiteral("185 s"));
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
