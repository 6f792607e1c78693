// The rules behind the basic components, headless.
#include "ui/components/component_rules.h"

#include <gtest/gtest.h>

using namespace fc::ui;

namespace {

TEST(ComponentRulesTest, PillColoursHonourACustomColourOnlyForBrandAndAccent)
{
    const AppTheme theme = buildAppTheme(kBrandSeed);
    const quint32 custom = 0xFF3366CC;
    // Success keeps its own colours: passing a custom one gives the same result as passing none.
    EXPECT_EQ(appPillColors(theme, AppPillTone::success, custom), appPillColors(theme, AppPillTone::success));
    // Accent derives all three colours from the custom one, at 12 % and 38 % opacity and in full.
    EXPECT_EQ(appPillColors(theme, AppPillTone::accent, custom), (AppPillColors{withOpacity(custom, 0.12), withOpacity(custom, 0.38), custom}));
    EXPECT_EQ(appPillColors(theme, AppPillTone::selected).border, theme.colors.outline);
    EXPECT_EQ(appPillColors(theme, AppPillTone::neutral).border, std::nullopt);
}

TEST(ComponentRulesTest, SkeletonRowsPopCurveAndTapRedirection)
{
    // The two bars vary independently. Rows 1 and 4 share a first width of 160 but have second
    // widths of 110 and 80, while rows 1 and 5 share the 110 but not the first width.
    EXPECT_EQ(skeletonRowBars(4).first, 160);
    EXPECT_EQ(skeletonRowBars(4).second, 80);
    EXPECT_EQ(skeletonRowBars(5).first, 200);
    EXPECT_EQ(skeletonRowBars(5).second, 110);
    // The curve starts and ends at exactly 1, so the widget does not jump when a pop begins or
    // finishes, and it reaches the given scale at 42 % of the time.
    EXPECT_DOUBLE_EQ(popScaleAt(0, 1.05), 1.0);
    EXPECT_DOUBLE_EQ(popScaleAt(0.42, 1.05), 1.05);
    EXPECT_DOUBLE_EQ(popScaleAt(1, 1.05), 1.0);
    // A tap at the 48 × 48 box's top-left reaches a centred 20 × 20 child at its own top-left.
    const QRectF child(14, 14, 20, 20);
    // The result stays in the box's coordinates; taking off the child's origin (14, 14) gives its
    // own (0, 0).
    EXPECT_EQ(redirectToChild({0, 0}, child), QPointF(14, 14));
    // The child ends at 14 + 20 = 34, which is already outside it, so the point is held just short
    // of that at 33.9.
    EXPECT_EQ(redirectToChild({47, 47}, child), QPointF(33.9, 33.9));
}

TEST(ComponentRulesTest, OnlyTheHeadOfALongTextIsLaidOutAndNeverHalfACharacter)
{
    const QString e = QStringLiteral("e\u0301"); // one character of two code units
    const QString flag = QStringLiteral("\U0001F1EF\U0001F1F5"); // one character of four
    const QString ellipsis(QChar(0x2026));
    // The limit counts characters as a reader sees them, not code units: three flags are twelve
    // units, and a limit of 2 keeps eight. The ellipsis comes on top of the limit, so "Sambas" cut
    // at 5 is six characters long.
    const struct {
        const char* name;
        QString text;
        int limit;
        QString expected;
    } cases[] = {
        {"short", QStringLiteral("Samba"), 5, QStringLiteral("Samba")},
        {"one over", QStringLiteral("Sambas"), 5, QStringLiteral("Samba") + ellipsis},
        {"marks counted with their letter", e.repeated(3), 3, e.repeated(3)},
        {"marks never cut from their letter", e.repeated(4), 3, e.repeated(3) + ellipsis},
        {"joined emoji kept whole", flag.repeated(3), 2, flag.repeated(2) + ellipsis},
        {"long", QString(100'000, QLatin1Char('W')), kLayoutTextLimit, QString(kLayoutTextLimit, QLatin1Char('W')) + ellipsis},
        {"long marks", e.repeated(50'000), kLayoutTextLimit, e.repeated(kLayoutTextLimit) + ellipsis},
    };
    for (const auto& c : cases)
        EXPECT_EQ(layoutText(c.text, c.limit), c.expected) << c.name;
    // Marks beyond what the head can hold: cut before the character the head ends in.
    const QString stacked = QStringLiteral("a") + QString(20, QChar(0x0301));
    const QString cut = layoutText(stacked.repeated(10), 5);
    EXPECT_TRUE(cut.endsWith(ellipsis));
    // Without the ellipsis, what remains must be a multiple of 21 units. How many characters
    // survive is left open.
    EXPECT_EQ((cut.size() - 1) % stacked.size(), 0) << "whole characters only";
}

} // namespace

namespace {

// A rename field holds a name whole only when it can edit all of it at the speed of typing; any
// other name would reach it cut, and a cut name must never be saved.
TEST(ComponentRulesTest, AFieldEditsANameWholeOnlyWhenItCanHoldAllOfIt)
{
    // Each dancer with a skin tone takes four code units, so the 800 units kept by the last case
    // are 200 whole emoji.
    QString emoji;
    for (int i = 0; i < 6'000; ++i)
        emoji += QStringLiteral("\U0001F483\U0001F3FD");
    // Two limits show here. Length: a name of exactly kLayoutTextLimit letters is whole and one
    // more is not. Marks on one letter: two are fine, even 200 times over, while 40 are too many
    // although the name is short. Control characters do not count against a name.
    const struct {
        const char* name;
        QString text;
        bool whole;
    } cases[] = {
        {"plain", QStringLiteral("Tango"), true},
        {"control characters", QStringLiteral("a\nb\tc") + QChar(0) + QStringLiteral("d\u2028e"), true},
        {"a head's worth", QString(kLayoutTextLimit, QLatin1Char('W')), true},
        {"one over the head", QString(kLayoutTextLimit + 1, QLatin1Char('W')), false},
        {"a million letters", QString(1'000'009, QLatin1Char('W')), false},
        {"a letter under 20,000 marks", QStringLiteral("e") + QString(20'000, QChar(0x0301)), false},
        {"a letter under 40 marks", QStringLiteral("Tango e") + QString(40, QChar(0x0301)), false},
        {"accented letters", QStringLiteral("e\u0301\u0308 ").repeated(200), true},
        {"6,000 emoji", emoji, false},
        {"200 emoji", emoji.left(800), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(editsWhole(c.text), c.whole) << c.name;
}

TEST(ComponentRulesTest, PillMarksBySizeAndDot)
{
    // Dense or not decides the first three numbers. The mark is 13 or 16 for an icon unless a size
    // is given, as with 20, and 6 for a dot; with no mark it is 0.
    const struct {
        bool dense, dot, icon;
        std::optional<int> iconSize;
        PillMetrics expected;
    } cases[] = {
        {true, false, true, std::nullopt, {24, 8, 4, PillMark::icon, 13}},
        {false, false, true, std::nullopt, {32, 12, 8, PillMark::icon, 16}},
        {false, false, true, 20, {32, 12, 8, PillMark::icon, 20}},
        {true, true, true, std::nullopt, {24, 8, 4, PillMark::dot, 6}}, // a dot hides the icon
        {false, false, false, std::nullopt, {32, 12, 8, PillMark::none, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pillMetrics(c.dense, c.dot, c.icon, c.iconSize), c.expected) << c.dense << c.dot << c.icon;

    // An editable chip always has a border: its tone's, else outlineVariant.
    const AppTheme theme = buildAppTheme(kBrandSeed);
    EXPECT_EQ(editableChipColors(theme, false).border, theme.colors.outlineVariant);
    EXPECT_EQ(editableChipColors(theme, true).border, theme.colors.outline);
}

TEST(ComponentRulesTest, TopHighlightFadesOver24OrTheWholeCard)
{
    // The stop is 24 divided by the height, at most 1: 24 / 96 = 0.25, while a card 12 high would
    // give 2 and is held at 1. Without width or height there is nothing to paint and no stop.
    const struct {
        QSizeF size;
        std::optional<double> stop;
    } cases[] = {
        {{0, 40}, std::nullopt}, {{120, 0}, std::nullopt}, {{120, 12}, 1.0}, {{120, 24}, 1.0}, {{120, 96}, 0.25},
    };
    for (const auto& c : cases)
        EXPECT_EQ(topHighlightStop(c.size), c.stop) << c.size.width() << "x" << c.size.height();
}

TEST(ComponentRulesTest, SkeletonRowsStackFortyHighTwelveApart)
{
    const SkeletonRowRects row1 = skeletonRowRects(1, 300);
    // Row 1 starts at 1 × (40 + 12) = 52. The bars start at 52 as well, past the 40-wide tile and
    // its gap of 12.
    EXPECT_EQ(row1.tile, QRectF(0, 52, 40, 40));
    EXPECT_EQ(row1.first, QRectF(52, 52 + 5.5, 160, 12));
    // The two bars are centred as a pair: 5.5 above, 12 for the first, 8 between, 9 for the second
    // and 5.5 below make 40.
    EXPECT_EQ(row1.second, QRectF(52, 52 + 25.5, 110, 9));
    EXPECT_EQ(row1.end, QRectF(264, 52 + 15.5, 36, 9)); // at the row's end
    // What remains after the tile, the gaps and the end bar is 100, less than the bar's preferred
    // width.
    EXPECT_EQ(skeletonRowRects(2, 200).first.width(), 200 - 52 - 12 - 36); // a narrow list cuts the bars
    EXPECT_EQ(skeletonRowsHeight(8), 8 * 40 + 7 * 12);
    // Needs its own case: the sum above would give -12 for no rows, as there is one gap fewer than
    // rows.
    EXPECT_EQ(skeletonRowsHeight(0), 0);
}

} // namespace
