// The theme built from a seed: the colour scheme's overrides and generated roles, the onPrimary
// ink that reads on every seed, contrast, readable accents, status colours, text styles, lerp and the
// state colour rules; the colours of each button variant, which read on every seed.
#include "ui/theme/app_style.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/color_tokens.h"
#include "ui/theme/control_states.h"
#include "ui/theme/hct.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace fc::ui;

namespace {
constexpr quint32 kDefaultSeed = 0xFF4C1D95;
}

TEST(AppColorScheme, FixedRolesReplaceTheGeneratedOnesForEverySeed)
{
    for (const quint32 seed : {kDefaultSeed, 0xFF00AA55u, 0xFFFFFFFFu, 0xFF000000u}) {
        const ColorScheme s = buildAppColorScheme(seed);
        const ColorScheme generated = darkTonalSpotScheme(seed);
        const struct {
            const char* role;
            quint32 actual;
            quint32 expected;
        } roles[] = {
            {"surface", s.surface, 0xFF0B0B11},
            {"surfaceContainerLowest", s.surfaceContainerLowest, 0xFF07070C},
            {"surfaceContainerLow", s.surfaceContainerLow, 0xFF171720},
            {"surfaceContainer", s.surfaceContainer, 0xFF21212D},
            {"surfaceContainerHigh", s.surfaceContainerHigh, 0xFF2A2A38},
            {"surfaceContainerHighest", s.surfaceContainerHighest, 0xFF323240},
            {"outline", s.outline, 0xFF4F5060},
            {"outlineVariant", s.outlineVariant, 0xFF383847},
            {"onSurface", s.onSurface, 0xFFE9E9F0},
            {"onSurfaceVariant", s.onSurfaceVariant, 0xFF9A9AB0},
            {"secondaryContainer", s.secondaryContainer, 0xFF323240},
            {"onSecondaryContainer", s.onSecondaryContainer, 0xFFE9E9F0},
            {"primary is the seed itself", s.primary, seed},
            // Everything else stays as generated.
            {"secondary", s.secondary, generated.secondary},
            {"tertiaryContainer", s.tertiaryContainer, generated.tertiaryContainer},
            {"error", s.error, generated.error},
            {"onErrorContainer", s.onErrorContainer, generated.onErrorContainer},
            {"inverseSurface", s.inverseSurface, generated.inverseSurface},
            {"inversePrimary", s.inversePrimary, generated.inversePrimary},
            {"scrim", s.scrim, generated.scrim},
        };
        for (const auto& r : roles)
            EXPECT_EQ(r.actual, r.expected) << r.role << " for seed " << std::hex << seed;
    }
}

TEST(AppColorScheme, OnlyTheBrandSeedGetsTheBrandContainers)
{
    const ColorScheme brand = buildAppColorScheme(kDefaultSeed);
    EXPECT_EQ(brand.primaryContainer, 0xFF2E1065u);
    EXPECT_EQ(brand.onPrimaryContainer, 0xFFF5F3FFu);
    // A difference in any one colour channel gives the generated containers; the alpha byte is no
    // difference, as a seed is opaque whatever it says.
    EXPECT_EQ(buildAppColorScheme(0x004C1D95u), brand);
    EXPECT_EQ(buildAppColorScheme(0xFE4C1D95u), brand);
    for (const quint32 seed : {0xFF4C1D94u, 0xFF4C1E95u, 0xFF4D1D95u}) {
        const ColorScheme s = buildAppColorScheme(seed);
        const ColorScheme generated = darkTonalSpotScheme(seed);
        EXPECT_EQ(s.primaryContainer, generated.primaryContainer) << std::hex << seed;
        EXPECT_EQ(s.onPrimaryContainer, generated.onPrimaryContainer) << std::hex << seed;
        EXPECT_NE(s.primaryContainer, 0xFF2E1065u) << std::hex << seed;
    }
}

TEST(AppColorScheme, OnPrimaryReadsOnEverySeedAtTheTextLevel)
{
    constexpr quint32 light = 0xFFF5F3FF;
    constexpr quint32 dark = 0xFF101018;
    // Dark seeds keep the light ink, light seeds the dark ink; the middle, where neither ink reads
    // well enough, takes white or black.
    EXPECT_EQ(buildAppColorScheme(kDefaultSeed).onPrimary, light);
    EXPECT_EQ(buildAppColorScheme(0xFF1E1B4B).onPrimary, light);
    EXPECT_EQ(buildAppColorScheme(0xFFFDEF43).onPrimary, dark);
    EXPECT_EQ(buildAppColorScheme(0xFFB2B2B2).onPrimary, dark);
    EXPECT_EQ(buildAppColorScheme(0xFF3B82F6).onPrimary, dark) << "white on this blue reads 3.7:1";
    for (int step = 0; step <= 1000; ++step) {
        const double luminance = step / 1000.0;
        const quint32 ink = onPrimaryForLuminance(luminance);
        const double inkLuminance = relativeLuminance(ink);
        const double ratio = (std::max(inkLuminance, luminance) + 0.05) / (std::min(inkLuminance, luminance) + 0.05);
        EXPECT_GE(ratio, 4.5) << luminance;
        EXPECT_TRUE(ink == light || ink == dark || ink == 0xFFFFFFFF || ink == 0xFF000000) << luminance;
    }
}

TEST(ColorTokens, ContrastRatio)
{
    EXPECT_DOUBLE_EQ(contrastRatio(0xFF4C1D95, 0xFF4C1D95), 1.0);
    EXPECT_NEAR(contrastRatio(0xFFE9E9F0, 0xFF0B0B11), 16.2, 0.05);
    EXPECT_DOUBLE_EQ(contrastRatio(0xFFE9E9F0, 0xFF0B0B11), contrastRatio(0xFF0B0B11, 0xFFE9E9F0));
    EXPECT_NEAR(contrastRatio(0xFFFFFFFF, 0xFF000000), 21.0, 1e-9);
    EXPECT_NEAR(contrastRatio(kDefaultSeed, 0xFF323240), 1.15, 0.01);
    // Alpha does not count.
    EXPECT_DOUBLE_EQ(relativeLuminance(0x00FFFFFF), 1.0);
    // A channel of 10/255 (0.0392, the last 8-bit value under the threshold) is divided, not powered.
    EXPECT_DOUBLE_EQ(relativeLuminance(0xFF0A0000), 0.2126 * (10.0 / 255.0) / 12.92);
}

TEST(ColorTokens, ReadableOnDark)
{
    // Already readable: unchanged, saturation included.
    EXPECT_EQ(readableOnDark(0xFFE9E9F0), 0xFFE9E9F0u);
    EXPECT_EQ(readableOnDark(0x80E9E9F0), 0x80E9E9F0u);

    // The default seed is lightened until it reads, for text and for graphics.
    const AccentColor accent = AccentColor::of(buildAppColorScheme(kDefaultSeed));
    EXPECT_GE(contrastRatio(accent.accentText, 0xFF323240), 4.5);
    EXPECT_GE(contrastRatio(accent.accentGraphic, 0xFF323240), 3.0);
    EXPECT_LT(contrastRatio(accent.accentGraphic, 0xFF323240), contrastRatio(accent.accentText, 0xFF323240));
    EXPECT_NEAR(hslFromArgb(accent.accentText).hue, hslFromArgb(kDefaultSeed).hue, 1.0);
    // The first qualifying step: one step less would not have been enough.
    const Hsl text = hslFromArgb(accent.accentText);
    EXPECT_LT(contrastRatio(argbFromHsl({text.hue, text.saturation, text.lightness - 0.02}), 0xFF323240), 4.5);

    // A dull colour is lightened at saturation raised by 0.15.
    const quint32 dull = argbFromHsl({200, 0.2, 0.2});
    const Hsl lifted = hslFromArgb(readableOnDark(dull));
    EXPECT_NEAR(lifted.saturation, 0.35, 0.01);
    EXPECT_GT(lifted.lightness, 0.2);

    // Unreachable against a very light background: lightness 0.94 exactly.
    const Hsl capped = hslFromArgb(readableOnDark(0xFFC0C8D0, 0xFFFFFFFF, 4.5));
    EXPECT_NEAR(capped.lightness, 0.94, 0.003);
    // Alpha is kept.
    EXPECT_EQ(readableOnDark(0x804C1D95) >> 24, 0x80u);
}

namespace {
// A colour painted over `below`: what the eye sees of a colour that carries an alpha byte.
quint32 over(quint32 color, quint32 below)
{
    const double a = double(color >> 24) / 255.0;
    quint32 out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const double c = double((color >> shift) & 255) * a + double((below >> shift) & 255) * (1 - a);
        out |= quint32(std::lround(c)) << shift;
    }
    return out;
}
} // namespace

TEST(AppTheme, ASeedIsOpaqueWhateverItsAlphaByte)
{
    // Seeds as servers store them: some carry the alpha byte, some are plain RGB (alpha 0x00).
    for (const quint32 rgb : {0xFDEF43u, 0x4C1D95u, 0x00AA55u, 0x000000u, 0xFFFFFFu, 0x1E3A8Au}) {
        const AppTheme opaque = buildAppTheme(0xFF000000u | rgb);
        for (const quint32 alpha : {0x00u, 0x80u, 0xFEu, 0xFFu}) {
            const quint32 seed = (alpha << 24) | rgb;
            SCOPED_TRACE(QString::number(seed, 16).toStdString());
            const AppTheme theme = buildAppTheme(seed);
            EXPECT_EQ(theme, opaque);
            EXPECT_EQ(buildAppColorScheme(seed), opaque.colors);
            EXPECT_EQ(seedColor(seed), seedColor(0xFF000000u | rgb));
            EXPECT_EQ(seedColor(seed).alpha(), 255);
            // The accents read on every surface they are painted over, as painted.
            for (const quint32 surface : {theme.colors.surface, theme.colors.surfaceContainerHighest}) {
                EXPECT_GE(contrastRatio(over(theme.accent.accentGraphic, surface), surface), 3.0);
                EXPECT_GE(contrastRatio(over(theme.accent.accentText, surface), surface), 3.0);
            }
            EXPECT_EQ(theme.colors.primary >> 24, 0xFFu);
        }
    }
}

TEST(AppStatusColors, LaddersHarmonisedWithTheSeed)
{
    const AppStatusColors colors = AppStatusColors::fromSeed(kDefaultSeed);
    const struct {
        const char* name;
        quint32 base, main, container, onContainer;
    } ladders[] = {
        {"success", 0xFF34C77B, colors.success, colors.successContainer, colors.onSuccessContainer},
        {"warning", 0xFFF2A93B, colors.warning, colors.warningContainer, colors.onWarningContainer},
        {"info", 0xFF5AA2F0, colors.info, colors.infoContainer, colors.onInfoContainer},
    };
    for (const auto& l : ladders) {
        const Hct harmonized = hctFromArgb(harmonize(l.base, kDefaultSeed));
        const quint32 main = argbFromHct(harmonized.hue, std::min(harmonized.chroma, 56.0), 80);
        EXPECT_EQ(l.main, main) << l.name;
        EXPECT_EQ(l.container, argbFromHct(harmonized.hue, 28, 25)) << l.name;
        EXPECT_EQ(l.onContainer, argbFromHct(harmonized.hue, 16, 90)) << l.name;
        EXPECT_NEAR(hctFromArgb(l.main).tone, 80, 0.5) << l.name;
        // Rotated toward the seed by at most 15 degrees (and a little for 8-bit rounding).
        EXPECT_LE(differenceDegrees(harmonized.hue, hctFromArgb(l.base).hue), 15.5) << l.name;
    }
    EXPECT_NE(colors, AppStatusColors::fromSeed(0xFF00AA55));
}

TEST(AppStatusColors, OfAThemeWithoutTheExtensionUsesItsPrimary)
{
    AppTheme theme = buildAppTheme(0xFF00AA55);
    EXPECT_EQ(AppStatusColors::of(theme), *theme.statusColors);
    theme.statusColors.reset();
    EXPECT_EQ(AppStatusColors::of(theme), AppStatusColors::fromSeed(0xFF00AA55));
    EXPECT_NE(AppStatusColors::of(theme), AppStatusColors::fromSeed(kDefaultSeed));
}

TEST(AppTextTheme, InterWithTheApplicationsChanges)
{
    const ColorScheme scheme = buildAppColorScheme(kDefaultSeed);
    const AppTextTheme t = buildAppTextTheme(scheme);
    const struct {
        const char* name;
        const TextStyle& style;
        double size;
        int weight;
        double letterSpacing;
    } styles[] = {
        {"displayLarge", t.displayLarge, 57, 400, -0.25}, {"headlineSmall", t.headlineSmall, 24, 700, 0},
        {"titleLarge", t.titleLarge, 22, 600, -0.2},      {"titleMedium", t.titleMedium, 16, 700, -0.2},
        {"titleSmall", t.titleSmall, 14, 700, -0.1},      {"labelLarge", t.labelLarge, 14, 500, 0.1},
        {"labelMedium", t.labelMedium, 12, 600, 0.5},     {"bodyMedium", t.bodyMedium, 14, 400, 0.25},
        {"bodySmall", t.bodySmall, 12, 400, 0.4},
    };
    for (const auto& s : styles) {
        EXPECT_EQ(s.style.family, QStringLiteral("Inter")) << s.name;
        EXPECT_EQ(s.style.color, scheme.onSurface) << s.name;
        EXPECT_DOUBLE_EQ(s.style.size, s.size) << s.name;
        EXPECT_EQ(s.style.weight, s.weight) << s.name;
        EXPECT_DOUBLE_EQ(s.style.letterSpacing, s.letterSpacing) << s.name;
    }
    EXPECT_DOUBLE_EQ(t.bodyMedium.height, 1.35);
    EXPECT_DOUBLE_EQ(t.bodySmall.height, 1.35);

    const AppTextStyles extra = AppTextStyles::from(t, scheme);
    EXPECT_EQ(extra.sectionLabel.weight, 700);
    EXPECT_DOUBLE_EQ(extra.sectionLabel.letterSpacing, 1.4);
    EXPECT_DOUBLE_EQ(extra.sectionLabel.height, 1.2);
    EXPECT_EQ(extra.sectionLabel.color, scheme.onSurfaceVariant);
    EXPECT_TRUE(extra.tabularSmall.tabularFigures);
    EXPECT_EQ(extra.monoSmall.family, QStringLiteral("JetBrainsMono"));
    EXPECT_EQ(extra.monoSmall.weight, 500);
    EXPECT_EQ(extra.monoHeadline.family, QStringLiteral("JetBrainsMono"));
    EXPECT_DOUBLE_EQ(extra.monoHeadline.size, 28);
    EXPECT_EQ(extra.monoHeadline.color, scheme.onSurface);
    EXPECT_EQ(extra.bigNumber.family, QStringLiteral("Inter"));
    EXPECT_DOUBLE_EQ(extra.bigNumber.letterSpacing, -1.5);
    EXPECT_DOUBLE_EQ(extra.bigNumber.height, 1.0);
}

TEST(AppTheme, LerpKeepsTheEndsAndTheReceiverWithoutOther)
{
    const AppTheme a = buildAppTheme(kDefaultSeed);
    const AppTheme b = buildAppTheme(0xFF00AA55);
    EXPECT_EQ(AppTheme::lerp(a, b, 0), a);
    EXPECT_EQ(AppTheme::lerp(a, b, 1), b);
    const AppTheme mid = AppTheme::lerp(a, b, 0.5);
    EXPECT_EQ(mid.colors.primary, lerpArgb(a.colors.primary, b.colors.primary, 0.5));
    EXPECT_NE(mid.colors.primary, a.colors.primary);

    EXPECT_EQ(a.statusColors->lerp(std::nullopt, 0.5), *a.statusColors);
    EXPECT_EQ(a.statusColors->lerp(b.statusColors, 0), *a.statusColors);
    EXPECT_EQ(a.statusColors->lerp(b.statusColors, 1), *b.statusColors);
    EXPECT_EQ(a.textStyles->lerp(std::nullopt, 0.5), *a.textStyles);
    EXPECT_EQ(a.textStyles->lerp(b.textStyles, 0), *a.textStyles);
    EXPECT_EQ(a.textStyles->lerp(b.textStyles, 1), *b.textStyles);
}

TEST(ControlStates, OverlaySelectionAndSwitchColours)
{
    const ColorScheme s = buildAppColorScheme(kDefaultSeed);
    const quint32 on12 = withOpacity(s.onSurface, 0.12);
    const quint32 on08 = withOpacity(s.onSurface, 0.08);
    const quint32 on38 = withOpacity(s.onSurface, 0.38);
    EXPECT_EQ(neutralOverlay(s, {.pressed = true, .hovered = true}), on12);
    EXPECT_EQ(neutralOverlay(s, {.hovered = true}), on08);
    EXPECT_EQ(neutralOverlay(s, {.focused = true}), on08);
    EXPECT_EQ(neutralOverlay(s, {.selected = true}), std::nullopt);

    EXPECT_EQ(selectionFill(s, {.selected = true, .disabled = true}), on38);
    EXPECT_EQ(selectionFill(s, {.selected = true}), s.onSurface);
    EXPECT_EQ(selectionFill(s, {}), s.onSurfaceVariant);

    const struct {
        const char* what;
        ControlStates states;
        SwitchColors expected;
    } switches[] = {
        {"on", {.selected = true}, {s.surface, s.onSurface, 0x00000000}},
        {"on, disabled", {.selected = true, .disabled = true}, {s.surface, on38, 0x00000000}},
        {"off", {}, {s.onSurfaceVariant, s.surfaceContainerHighest, s.outline}},
        {"off, disabled", {.disabled = true}, {on38, s.surfaceContainerHighest, on08}},
    };
    for (const auto& c : switches)
        EXPECT_EQ(switchColors(s, c.states), c.expected) << c.what;
}

// Every button's label reads at 4.5:1 and its icon at 3:1 against what is behind it, at rest and
// with the keyboard focus, on each dark surface a button without a fill may stand on, for the
// default seed, the colours the profile offers, a stored seed without its alpha byte and a sweep of
// hues and lightnesses a picked colour may have. Where the seed itself does not read there, a
// button without a fill never takes it.
TEST(ButtonColors, LabelsAndIconsReadOnEverySeed)
{
    std::vector<quint32> seeds{kDefaultSeed, 0xFF7C3AED, 0xFFA855F7, 0xFFEC4899, 0xFFEF4444, 0xFFF97316, 0xFFF59E0B,
                               0xFF84CC16, 0xFF10B981, 0xFF14B8A6, 0xFF06B6D4, 0xFF3B82F6, 0xFF6366F1, 0x00FDEF43,
                               0xFF000000, 0xFFFFFFFF, 0xFF777777, 0xFFB2B2B2};
    for (int hue = 0; hue < 360; hue += 30)
        for (const double lightness : {0.1, 0.3, 0.45, 0.6, 0.8, 0.95})
            seeds.push_back(argbFromHsl({double(hue), 1.0, lightness}));
    const auto ratio = [](quint32 ink, quint32 behind) { return contrastRatio(ink | 0xFF000000u, behind | 0xFF000000u); };
    for (const quint32 seed : seeds) {
        const AppTheme theme = buildAppTheme(seed);
        const ColorScheme& c = theme.colors;
        for (const auto variant : {ButtonVariant::filled, ButtonVariant::tonal}) {
            const ButtonColors b = buttonColors(theme, variant);
            ASSERT_TRUE(b.fill.has_value());
            EXPECT_GE(ratio(b.label, *b.fill), 4.5) << "filled/tonal " << int(variant) << " seed " << std::hex << seed;
            EXPECT_GE(ratio(b.icon, *b.fill), 3.0) << "filled/tonal " << int(variant) << " seed " << std::hex << seed;
        }
        for (const auto variant : {ButtonVariant::outlined, ButtonVariant::text}) {
            const ButtonColors b = buttonColors(theme, variant);
            ASSERT_FALSE(b.fill.has_value());
            ASSERT_TRUE(b.focusFill.has_value());
            if (ratio(c.primary, c.surfaceContainerHighest) < 4.5) {
                EXPECT_NE(b.icon, c.primary) << "seed " << std::hex << seed;
            }
            for (const quint32 surface : {c.surfaceContainerLowest, c.surface, c.surfaceContainerLow, c.surfaceContainer,
                                          c.surfaceContainerHigh, c.surfaceContainerHighest}) {
                const quint32 focused = blendOver(*b.focusFill, double(*b.focusFill >> 24) / 255.0, surface);
                const auto where = [&](const char* state) {
                    return ::testing::Message() << state << " seed " << std::hex << seed << " on " << surface;
                };
                EXPECT_GE(ratio(b.label, surface), 4.5) << where("label at rest");
                // The icon is also the ink of an accent label (the room's "Stage view"): text level.
                EXPECT_GE(ratio(b.icon, surface), 4.5) << where("accent at rest");
                EXPECT_GE(ratio(b.label, focused), 4.5) << where("label focused");
                EXPECT_GE(ratio(b.icon, focused), 3.0) << where("icon focused");
                // A muted icon of a control (the rename pencil at rest).
                EXPECT_GE(ratio(c.onSurfaceVariant, surface), 3.0) << where("muted icon");
            }
        }
    }
}
