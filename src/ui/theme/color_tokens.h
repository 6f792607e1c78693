#pragma once
// Colour tokens that keep accent colours readable on the dark surfaces: WCAG 2 luminance and
// contrast, the lightening of a colour until it reads against a background, and HSL conversions in
// full precision (QColor rounds HSL to 16-bit steps, too coarse for these rules).

#include <QColor>
#include <QtGlobal>

namespace fc::ui {

// The surface most accent text sits on (surfaceContainerHighest), and the WCAG levels.
inline constexpr quint32 kReadableAgainst = 0xFF323240;
inline constexpr double kTextContrast = 4.5;    // normal text
inline constexpr double kGraphicContrast = 3.0; // graphical objects

// WCAG 2.0 relative luminance: 0.2126 R + 0.7152 G + 0.0722 B over linearised channels (threshold
// 0.03928, not the sRGB 0.04045). Alpha is ignored.
double relativeLuminance(quint32 argb);

// (L1 + 0.05) / (L2 + 0.05) with L1 the larger luminance; the order of the arguments does not matter.
double contrastRatio(quint32 a, quint32 b);

// `color` when it already reaches `minRatio` against `against`; otherwise the colour lightened in
// HSL (saturation raised by 0.15 when below 0.25) in steps of 0.02 until it does, or at lightness
// 0.94 when no step up to there does.
quint32 readableOnDark(quint32 color, quint32 against = kReadableAgainst, double minRatio = kTextContrast);

struct Hsl {
    double hue = 0;        // degrees, 0 <= hue < 360
    double saturation = 0; // 0..1
    double lightness = 0;  // 0..1
};
// Alpha is carried through unchanged by the caller; these work on the colour channels.
Hsl hslFromArgb(quint32 argb);
// Channels rounded to the nearest of 0..255; `alpha` is the 8-bit alpha of the result.
quint32 argbFromHsl(const Hsl& hsl, int alpha = 255);

// Linear interpolation per channel, alpha included, t in 0..1.
quint32 lerpArgb(quint32 a, quint32 b, double t);

// `argb` with its alpha replaced by `opacity` (0..1).
quint32 withOpacity(quint32 argb, double opacity);

// `argb` with its own alpha scaled by `factor` (held in 0..1): a translucent token faded further.
QColor fadedColor(quint32 argb, double factor);

// `top` laid over `under` at `opacity`, channel by channel; the result keeps `under`'s alpha.
quint32 blendOver(quint32 top, double opacity, quint32 under);

} // namespace fc::ui
