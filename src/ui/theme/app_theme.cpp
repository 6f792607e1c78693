/*
 * Derives a whole dark theme from one seed colour and blends two such themes. buildAppTheme makes
 * the seed opaque and builds the colour scheme first, because the type scale, the accents and the
 * extra text styles take their colours from it; status colours come straight from the seed.
 * AppTheme::lerp then walks the same structure field by field, handing text styles and status
 * colours to their own lerp functions. No mutable state is shared, so calls are independent of
 * each other.
 */
#include "ui/theme/app_theme.h"

#include "ui/theme/color_tokens.h"
#include "ui/theme/hct.h"
#include "util/color_seed.h"

#include <QColor>

#include <algorithm>
#include <cmath>

namespace fc::ui {

namespace {

// The dark surface ladder and neutral text colours every seed shares.
constexpr quint32 kSurface = 0xFF0B0B11;
constexpr quint32 kSurfaceContainerLowest = 0xFF07070C;
constexpr quint32 kSurfaceContainerLow = 0xFF171720;
constexpr quint32 kSurfaceContainer = 0xFF21212D;
constexpr quint32 kSurfaceContainerHigh = 0xFF2A2A38;
constexpr quint32 kSurfaceContainerHighest = 0xFF323240;
constexpr quint32 kOutline = 0xFF4F5060;
constexpr quint32 kOutlineVariant = 0xFF383847;
constexpr quint32 kOnSurface = 0xFFE9E9F0;
constexpr quint32 kOnSurfaceVariant = 0xFF9A9AB0;
constexpr quint32 kOnPrimaryDark = 0xFF101018;
constexpr quint32 kOnPrimaryLight = 0xFFF5F3FF;
constexpr quint32 kBrandPrimaryContainer = 0xFF2E1065;
constexpr quint32 kBrandOnPrimaryContainer = 0xFFF5F3FF;

// Status base colours, harmonised with the seed.
constexpr quint32 kSuccessBase = 0xFF34C77B;
constexpr quint32 kWarningBase = 0xFFF2A93B;
constexpr quint32 kInfoBase = 0xFF5AA2F0;

// Main, container and on-container tones of one status colour.
struct Ladder {
    quint32 main, container, onContainer;

    static Ladder harmonized(quint32 base, quint32 seed)
    {
        // The seed moves only the hue; tones are fixed, so contrast barely depends on it. Tone 90
        // on tone 25 stays far apart in lightness for any hue, and the main colour's chroma is
        // capped at 56 to keep it from glaring.
        const Hct h = hctFromArgb(harmonize(base, seed));
        return {argbFromHct(h.hue, std::clamp(h.chroma, 0.0, 56.0), 80), argbFromHct(h.hue, 28, 25),
                argbFromHct(h.hue, 16, 90)};
    }
};

double lerpReal(double a, double b, double t) { return a + (b - a) * t; }

// One Material Design 3 (2021) style: size, line height, weight, letter spacing.
TextStyle m3(double size, double lineHeight, int weight, double letterSpacing, quint32 color)
{
    TextStyle s;
    s.size = size;
    // Stored as a ratio so that line height follows the size when text is scaled: 20 over 14 gives
    // about 1.43.
    s.height = lineHeight / size;
    s.weight = weight;
    s.letterSpacing = letterSpacing;
    s.color = color;
    return s;
}

// Works on a copy, so the base style is untouched. Weight uses -1 for "keep", but spacing and
// height are optionals, because zero and negative letter spacing are real values.
TextStyle changed(TextStyle s, quint32 color, int weight = -1, std::optional<double> letterSpacing = {},
                  std::optional<double> height = {})
{
    s.color = color;
    if (weight >= 0)
        s.weight = weight;
    if (letterSpacing)
        s.letterSpacing = *letterSpacing;
    if (height)
        s.height = *height;
    return s;
}

} // namespace

QColor seedColor(quint32 argb) { return QColor::fromRgba(opaqueSeed(argb)); }

quint32 onPrimaryForLuminance(double luminance)
{
    // Ink on the seed reads at the level of normal text whatever colour the user picks: the light
    // ink where it reaches it, else the dark ink; a seed of middle lightness, against which neither
    // reaches it, takes whichever of white and black reads better (one of them always does).
    const auto ratio = [luminance](quint32 ink) {
        const double other = relativeLuminance(ink);
        // WCAG contrast ratio; ordering the two luminances by max and min keeps it at 1 or above
        // whichever is lighter.
        return (std::max(other, luminance) + 0.05) / (std::min(other, luminance) + 0.05);
    };
    if (ratio(kOnPrimaryLight) >= kTextContrast)
        return kOnPrimaryLight;
    if (ratio(kOnPrimaryDark) >= kTextContrast)
        return kOnPrimaryDark;
    // At luminance 0.18 both inks reach only about 4.15. White gives 1.05 / 0.23, about 4.57, and
    // black 0.23 / 0.05, or 4.6, so black is chosen; a tie goes to white.
    return ratio(0xFFFFFFFF) >= ratio(0xFF000000) ? 0xFFFFFFFF : 0xFF000000;
}

ColorScheme buildAppColorScheme(quint32 stored)
{
    const quint32 seed = opaqueSeed(stored);
    // The generated scheme must come first: the assignments below overwrite part of it, and roles
    // they don't touch keep their generated values.
    ColorScheme s = darkTonalSpotScheme(seed);
    s.surface = kSurface;
    s.surfaceContainerLowest = kSurfaceContainerLowest;
    s.surfaceContainerLow = kSurfaceContainerLow;
    s.surfaceContainer = kSurfaceContainer;
    s.surfaceContainerHigh = kSurfaceContainerHigh;
    s.surfaceContainerHighest = kSurfaceContainerHighest;
    s.outline = kOutline;
    s.outlineVariant = kOutlineVariant;
    s.onSurface = kOnSurface;
    s.onSurfaceVariant = kOnSurfaceVariant;
    s.secondaryContainer = kSurfaceContainerHighest;
    s.onSecondaryContainer = kOnSurface;
    // The raw seed may be too dark to read on the surfaces, which is why text and strokes use
    // AccentColor instead of primary.
    s.primary = seed;
    s.onPrimary = onPrimaryForLuminance(relativeLuminance(seed));
    if (seed == kBrandSeed) {
        s.primaryContainer = kBrandPrimaryContainer;
        s.onPrimaryContainer = kBrandOnPrimaryContainer;
    }
    return s;
}

AccentColor AccentColor::of(const ColorScheme& scheme)
{
    // The second call names the background explicitly only to reach the contrast parameter after
    // it.
    return {readableOnDark(scheme.primary), readableOnDark(scheme.primary, kReadableAgainst, kGraphicContrast)};
}

QFont TextStyle::font(double textScale) const
{
    QFont f;
    // The monospaced family is installed as "JetBrains Mono"; the token keeps its own name first.
    f.setFamilies(family == kMonoFamily ? QStringList{family, QStringLiteral("JetBrains Mono")} : QStringList{family});
    // QFont rejects pixel sizes of zero or less, hence the floor of 1. Size 11 at scale 1.3 is
    // 14.3 and rounds to 14.
    f.setPixelSize(std::max(1, int(std::lround(size * textScale))));
    f.setWeight(QFont::Weight(std::clamp(weight, 1, 1000)));
    // Absolute spacing is in pixels, so it has to be scaled along with the glyphs to keep its
    // proportion.
    f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing * textScale);
    return f;
}

TextStyle TextStyle::lerp(const TextStyle& a, const TextStyle& b, double t)
{
    TextStyle s = t < 0.5 ? a : b; // family and figures switch half way
    s.size = lerpReal(a.size, b.size, t);
    s.weight = int(std::lround(lerpReal(a.weight, b.weight, t)));
    s.letterSpacing = lerpReal(a.letterSpacing, b.letterSpacing, t);
    s.height = lerpReal(a.height, b.height, t);
    s.color = lerpArgb(a.color, b.color, t);
    // The ends are returned as they are, since a + (b - a) * t can miss b by a rounding error and
    // the exact operator== would then fail.
    if (t == 0)
        return a;
    if (t == 1)
        return b;
    return s;
}

AppTextTheme buildAppTextTheme(const ColorScheme& scheme)
{
    const quint32 c = scheme.onSurface;
    AppTextTheme t;
    t.displayLarge = m3(57, 64, 400, -0.25, c);
    t.displayMedium = m3(45, 52, 400, 0, c);
    t.displaySmall = m3(36, 44, 400, 0, c);
    t.headlineLarge = m3(32, 40, 400, 0, c);
    t.headlineMedium = m3(28, 36, 400, 0, c);
    t.headlineSmall = m3(24, 32, 700, 0, c);
    t.titleLarge = m3(22, 28, 600, -0.2, c);
    t.titleMedium = m3(16, 24, 700, -0.2, c);
    t.titleSmall = m3(14, 20, 700, -0.1, c);
    t.labelLarge = m3(14, 20, 500, 0.1, c);
    t.labelMedium = m3(12, 16, 600, 0.5, c);
    t.labelSmall = m3(11, 16, 500, 0.5, c);
    t.bodyLarge = m3(16, 24, 400, 0.5, c);
    t.bodyMedium = m3(14, 20, 400, 0.25, c);
    // Replaces the 20 / 14 ratio, giving lines of 18.9 pixels. Styles derived from the body styles
    // inherit 1.35 too.
    t.bodyMedium.height = 1.35;
    t.bodySmall = m3(12, 16, 400, 0.4, c);
    t.bodySmall.height = 1.35;
    return t;
}

AppStatusColors AppStatusColors::fromSeed(quint32 stored)
{
    const quint32 seed = opaqueSeed(stored);
    const Ladder success = Ladder::harmonized(kSuccessBase, seed);
    const Ladder warning = Ladder::harmonized(kWarningBase, seed);
    const Ladder info = Ladder::harmonized(kInfoBase, seed);
    // Filled by position, so the order must match the member declarations of AppStatusColors; a
    // swap would still compile.
    return {success.main, success.container, success.onContainer, warning.main, warning.container,
            warning.onContainer, info.main,    info.container,    info.onContainer};
}

AppStatusColors AppStatusColors::of(const AppTheme& theme)
{
    // For a freshly built theme primary equals the seed, so the fallback gives the same colours as
    // buildAppTheme.
    return theme.statusColors ? *theme.statusColors : fromSeed(theme.colors.primary);
}

AppStatusColors AppStatusColors::lerp(const std::optional<AppStatusColors>& other, double t) const
{
    if (!other)
        return *this;
    const auto l = [t](quint32 a, quint32 b) { return lerpArgb(a, b, t); };
    const AppStatusColors& o = *other;
    return {l(success, o.success),         l(successContainer, o.successContainer), l(onSuccessContainer, o.onSuccessContainer),
            l(warning, o.warning),         l(warningContainer, o.warningContainer), l(onWarningContainer, o.onWarningContainer),
            l(info, o.info),               l(infoContainer, o.infoContainer),       l(onInfoContainer, o.onInfoContainer)};
}

AppTextStyles AppTextStyles::from(const AppTextTheme& text, const ColorScheme& scheme)
{
    AppTextStyles s;
    s.sectionLabel = changed(text.labelSmall, scheme.onSurfaceVariant, 700, 1.4, 1.2);
    s.tabularSmall = changed(text.bodySmall, scheme.onSurfaceVariant);
    s.tabularSmall.tabularFigures = true;
    s.monoSmall = changed(text.bodySmall, scheme.onSurfaceVariant, 500);
    s.monoSmall.family = kMonoFamily;
    s.monoSmall.tabularFigures = true;
    // The empty braces keep the headline's letter spacing, while 1.0 makes the line exactly as
    // high as the text size.
    s.monoHeadline = changed(text.headlineMedium, scheme.onSurface, 700, {}, 1.0);
    s.monoHeadline.family = kMonoFamily;
    s.monoHeadline.tabularFigures = true;
    s.bigNumber = changed(text.displayLarge, scheme.onSurface, 700, -1.5, 1.0);
    s.bigNumber.family = QStringLiteral("Inter");
    s.bigNumber.tabularFigures = true;
    return s;
}

AppTextStyles AppTextStyles::lerp(const std::optional<AppTextStyles>& other, double t) const
{
    if (!other)
        return *this;
    return {TextStyle::lerp(sectionLabel, other->sectionLabel, t), TextStyle::lerp(tabularSmall, other->tabularSmall, t),
            TextStyle::lerp(monoSmall, other->monoSmall, t), TextStyle::lerp(monoHeadline, other->monoHeadline, t),
            TextStyle::lerp(bigNumber, other->bigNumber, t)};
}

AppTheme AppTheme::lerp(const AppTheme& a, const AppTheme& b, double t)
{
    if (t <= 0)
        return a;
    if (t >= 1)
        return b;
    // Starting from a copy of a keeps its seed for every t below 1.
    AppTheme m = a;
// The role list drives the blend, so a role added to FC_COLOR_SCHEME_ROLES is interpolated without
// a change here.
#define FC_LERP_ROLE(name) m.colors.name = lerpArgb(a.colors.name, b.colors.name, t);
    FC_COLOR_SCHEME_ROLES(FC_LERP_ROLE)
#undef FC_LERP_ROLE
#define FC_LERP_STYLE(name) m.text.name = TextStyle::lerp(a.text.name, b.text.name, t);
    FC_TEXT_THEME_STYLES(FC_LERP_STYLE)
#undef FC_LERP_STYLE
    m.accent = {lerpArgb(a.accent.accentText, b.accent.accentText, t),
                lerpArgb(a.accent.accentGraphic, b.accent.accentGraphic, t)};
    // Going through of() gives both sides a value, so a theme without status colours still blends
    // smoothly.
    m.statusColors = AppStatusColors::of(a).lerp(AppStatusColors::of(b), t);
    // With styles on one side only there is nothing to blend, so that side's styles are used
    // unchanged between the ends.
    if (a.textStyles)
        m.textStyles = a.textStyles->lerp(b.textStyles, t);
    else
        m.textStyles = b.textStyles;
    return m;
}

AppTheme buildAppTheme(quint32 stored)
{
    const quint32 seed = opaqueSeed(stored);
    AppTheme theme;
    theme.seed = seed;
    theme.colors = buildAppColorScheme(seed);
    theme.text = buildAppTextTheme(theme.colors);
    theme.accent = AccentColor::of(theme.colors);
    theme.statusColors = AppStatusColors::fromSeed(seed);
    theme.textStyles = AppTextStyles::from(theme.text, theme.colors);
    return theme;
}

} // namespace fc::ui
