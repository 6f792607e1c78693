// The rules behind the basic components, headless.
#include "ui/components/component_rules.h"

#include <gtest/gtest.h>

using namespace fc::ui;

namespace {

TEST(ComponentRulesTest, PillColoursHonourACustomColourOnlyForBrandAndAccent)
{
    const AppTheme theme = buildAppTheme(kBrandSeed);
    const quint32 custom = 0xFF3366CC;
    EXPECT_EQ(appPillColors(theme, AppPillTone::success, custom), appPillColors(theme, AppPillTone::success));
    EXPECT_EQ(appPillColors(theme, AppPillTone::accent, custom), (AppPillColors{withOpacity(custom, 0.12), withOpacity(custom, 0.38), custom}));
    EXPECT_EQ(appPillColors(theme, AppPillTone::selected).border, theme.colors.outline);
    EXPECT_EQ(appPillColors(theme, AppPillTone::neutral).border, std::nullopt);
}

TEST(ComponentRulesTest, SkeletonRowsPopCurveAndTapRedirection)
{
    EXPECT_EQ(skeletonRowBars(4).first, 160);
    EXPECT_EQ(skeletonRowBars(4).second, 80);
    EXPECT_EQ(skeletonRowBars(5).first, 200);
    EXPECT_EQ(skeletonRowBars(5).second, 110);
    EXPECT_DOUBLE_EQ(popScaleAt(0, 1.05), 1.0);
    EXPECT_DOUBLE_EQ(popScaleAt(0.42, 1.05), 1.05);
    EXPECT_DOUBLE_EQ(popScaleAt(1, 1.05), 1.0);
    // A tap at the 48 × 48 box's top-left reaches a centred 20 × 20 child at its own top-left.
    const QRectF child(14, 14, 20, 20);
    EXPECT_EQ(redirectToChild({0, 0}, child), QPointF(14, 14));
    EXPECT_EQ(redirectToChild({47, 47}, child), QPointF(33.9, 33.9));
}

} // namespace
