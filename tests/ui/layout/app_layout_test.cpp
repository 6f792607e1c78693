// Window size classes, the root's layout scope, queue row tiers and hover-only row controls.
#include "ui/layout/app_layout.h"

#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

using namespace fc::ui;

// Each lower bound belongs to the class it opens, so 600, 960 and 1400 are each paired with a
// width just below. The height is held at 800 while the widths vary.
TEST(AppLayout, ClassesByWidthAndShortByHeight)
{
    const struct {
        double width;
        WindowClass windowClass;
    } widths[] = {
        {0, WindowClass::phone},          {599.9, WindowClass::phone},     {600, WindowClass::medium},
        {959.9, WindowClass::medium},     {960, WindowClass::expanded},    {1399.9, WindowClass::expanded},
        {1400, WindowClass::studio},      {4000, WindowClass::studio},
    };
    for (const auto& c : widths)
        EXPECT_EQ(AppLayout::forWindow({c.width, 800}).windowClass, c.windowClass) << c.width;
    // The short flag has its own bound: 499.9 is short and 500 is not, at the same width.
    EXPECT_TRUE(AppLayout::forWindow({800, 499.9}).isShort);
    EXPECT_FALSE(AppLayout::forWindow({800, 500}).isShort);

    const struct {
        WindowClass windowClass;
        bool split, hasRail;
    } flags[] = {
        {WindowClass::phone, false, false},
        {WindowClass::medium, false, true},
        {WindowClass::expanded, true, true},
        {WindowClass::studio, true, true},
    };
    for (const auto& f : flags) {
        // The layout is built directly from a class, so these flags are checked apart from the
        // width bounds.
        const AppLayout layout{f.windowClass, false};
        EXPECT_EQ(layout.split(), f.split) << int(f.windowClass);
        EXPECT_EQ(layout.hasRail(), f.hasRail) << int(f.windowClass);
    }
}

TEST(AppLayout, ScopeNotifiesOnlyWhenTheClassOrShortFlagChanges)
{
    QWidget root;
    root.resize(700, 600);
    AppLayoutScope scope(&root);
    root.show();
    QWidget child(&root);
    // The spy is attached after the scope is built and the root shown, so only the resizes below
    // are counted.
    QSignalSpy changed(&scope, &AppLayoutScope::changed);
    EXPECT_EQ(AppLayout::of(&child), (AppLayout{WindowClass::medium, false}));

    root.resize(900, 700); // same class, same side of 500
    // 601 by 520 sits just above both bounds, 600 and 500, and is still the medium, not short
    // layout it started with.
    root.resize(601, 520);
    EXPECT_EQ(changed.count(), 0);

    root.resize(960, 520);
    // An assertion, because the next line reads the first recorded signal and needs it to exist.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<AppLayout>(), (AppLayout{WindowClass::expanded, false}));
    // Only the height crosses a bound here, 520 to 499, and that alone must notify while the class
    // stays expanded.
    root.resize(960, 499);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(AppLayout::of(&child), (AppLayout{WindowClass::expanded, true}));
}

TEST(AppLayout, WithoutAScopeTheContextsOwnWindowDecides)
{
    QWidget window;
    window.resize(1500, 400);
    QWidget child(&window);
    EXPECT_EQ(AppLayoutScope::of(&child), nullptr);
    // 1500 is past 1400 and 400 is under 500, so the window's size gives a short studio layout.
    EXPECT_EQ(AppLayout::of(&child), (AppLayout{WindowClass::studio, true}));
}

TEST(QueueRowLayout, TiersByWidth)
{
    const struct {
        double width;
        QueueRowTier tier;
    } cases[] = {
        {419.9, QueueRowTier::compact}, {420, QueueRowTier::regular}, {619.9, QueueRowTier::regular}, {620, QueueRowTier::full},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QueueRowLayout::forWidth(true, c.width).tier, c.tier) << c.width;
        // The extra action needs both the flag and a width of at least 420; without the flag no
        // width brings it.
        EXPECT_EQ(QueueRowLayout::forWidth(true, c.width).showsExtraAction(), c.tier != QueueRowTier::compact) << c.width;
        EXPECT_FALSE(QueueRowLayout::forWidth(false, c.width).showsExtraAction()) << c.width;
    }
    // 500 and 600 are both regular, so the two compare equal: the exact width is not part of the
    // value.
    EXPECT_EQ(QueueRowLayout::forWidth(true, 500), QueueRowLayout::forWidth(true, 600));
    EXPECT_NE(QueueRowLayout::forWidth(true, 500), QueueRowLayout::forWidth(false, 500));
    // Equal hashes would be legal for unequal values, but this pins that the flag takes part in
    // the hash.
    EXPECT_NE(qHash(QueueRowLayout::forWidth(true, 500)), qHash(QueueRowLayout::forWidth(false, 500)));
}

TEST(RowAffordanceOpacity, DimmedOnlyWhenAMouseIsConnectedAndTheRowIsNotHovered)
{
    EXPECT_DOUBLE_EQ(rowAffordanceOpacity(false, true), 0.55);
    EXPECT_DOUBLE_EQ(rowAffordanceOpacity(true, true), 0.95);
    EXPECT_DOUBLE_EQ(rowAffordanceOpacity(false, false), 0.95);
    EXPECT_DOUBLE_EQ(rowAffordanceOpacity(true, false), 0.95);
}
