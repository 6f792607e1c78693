#pragma once
// The application's theme: one dark theme computed from a single seed colour. The colour scheme is
// the dark tonal-spot scheme of the seed with a fixed ladder of dark surfaces laid over it; the type
// scale is in "Inter"; two extensions carry the status colours and the application's own text
// styles. The theme is a pure value: a new seed builds a new theme, and `lerp` blends two themes
// for the animated change between them. Qt only at the Gui level (QFont); applying it to widgets is
// app_style.h's job.

#include "ui/theme/tonal_scheme.h"

#include <QFont>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace fc::ui {

// The seed used while the user has chosen no colour is SessionValues::kDefaultThemeSeed: the
// session's theme colour falls back to it, so it is declared once, there. The two colours below
// are the tokens that this one seed gets in place of its generated containers.
inline constexpr quint32 kBrandSeed = 0xFF4C1D95;

// A stored 32-bit ARGB seed as a colour (sRGB), opaque whatever its alpha byte (util/color_seed.h).
// Every builder below takes a seed the same way.
QColor seedColor(quint32 argb);

// The colour scheme: the generated dark scheme of `seed` with the application's dark surface
// ladder, the seed itself as primary, and onPrimary chosen to read on it.
ColorScheme buildAppColorScheme(quint32 seed);

// onPrimary for a seed of this relative luminance: the light ink where it reads against the seed at
// the level of normal text (4.5:1), else the dark ink where it does, else white or black, whichever
// reads better.
quint32 onPrimaryForLuminance(double luminance);

// Accent colours lifted until they read on the dark surfaces: `accentText` for text and icons
// (contrast 4.5 against surfaceContainerHighest), `accentGraphic` for strokes, tracks and fills (3.0).
struct AccentColor {
    quint32 accentText = 0;
    quint32 accentGraphic = 0;
    static AccentColor of(const ColorScheme& scheme);
    bool operator==(const AccentColor&) const = default;
};

// One text style: the font settings and the colour, in logical pixels.
struct TextStyle {
    QString family = QStringLiteral("Inter");
    double size = 14;
    int weight = 400;
    double letterSpacing = 0;
    double height = 0; // line height as a multiple of the size; 0 = the font's own
    bool tabularFigures = false; // OpenType "tnum" = 1
    quint32 color = 0;

    // The font at `textScale` (the clamped system text scale).
    QFont font(double textScale = 1.0) const;
    static TextStyle lerp(const TextStyle& a, const TextStyle& b, double t);
    bool operator==(const TextStyle&) const = default;
};

// The Material Design 3 (2021) type scale for English-like scripts, with the application's changes.
struct AppTextTheme {
#define FC_TEXT_THEME_STYLES(X)                                                                              \
    X(displayLarge) X(displayMedium) X(displaySmall) X(headlineLarge) X(headlineMedium) X(headlineSmall)     \
    X(titleLarge) X(titleMedium) X(titleSmall) X(labelLarge) X(labelMedium) X(labelSmall) X(bodyLarge)       \
    X(bodyMedium) X(bodySmall)
#define FC_TEXT_THEME_MEMBER(name) TextStyle name;
    FC_TEXT_THEME_STYLES(FC_TEXT_THEME_MEMBER)
#undef FC_TEXT_THEME_MEMBER
    bool operator==(const AppTextTheme&) const = default;
};

AppTextTheme buildAppTextTheme(const ColorScheme& scheme);

struct AppTheme;

// Success, warning and info colours harmonised with the seed, each as main, container and
// on-container tones.
struct AppStatusColors {
    quint32 success = 0, successContainer = 0, onSuccessContainer = 0;
    quint32 warning = 0, warningContainer = 0, onWarningContainer = 0;
    quint32 info = 0, infoContainer = 0, onInfoContainer = 0;

    static AppStatusColors fromSeed(quint32 seed);
    // The theme's extension; when the theme carries none, `fromSeed` of its primary colour.
    static AppStatusColors of(const AppTheme& theme);
    // The receiver when `other` is absent, else every colour interpolated per channel at t.
    AppStatusColors lerp(const std::optional<AppStatusColors>& other, double t) const;
    bool operator==(const AppStatusColors&) const = default;
};

// The application's own text styles on top of the type scale.
struct AppTextStyles {
    TextStyle sectionLabel;
    TextStyle tabularSmall;
    TextStyle monoSmall;
    TextStyle monoHeadline;
    TextStyle bigNumber;

    static AppTextStyles from(const AppTextTheme& text, const ColorScheme& scheme);
    AppTextStyles lerp(const std::optional<AppTextStyles>& other, double t) const;
    bool operator==(const AppTextStyles&) const = default;
};

// The complete theme of one seed.
struct AppTheme {
    quint32 seed = 0;
    ColorScheme colors;
    AppTextTheme text;
    AccentColor accent;
    std::optional<AppStatusColors> statusColors;
    std::optional<AppTextStyles> textStyles;

    // Every colour and text style blended at t (0 = a, 1 = b); `seed` switches at the end.
    static AppTheme lerp(const AppTheme& a, const AppTheme& b, double t);
    bool operator==(const AppTheme&) const = default;
};

AppTheme buildAppTheme(quint32 seed);

// The monospaced family of numerals and codes.
inline const QString kMonoFamily = QStringLiteral("JetBrainsMono");

} // namespace fc::ui
