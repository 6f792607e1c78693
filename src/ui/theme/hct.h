#pragma once
// The HCT colour space (hue and chroma of CAM16 under the default viewing conditions: sRGB display,
// D65 white, background L* 50, average surround; tone is CIE L*) and the tone-contrast helpers built
// on it. Pure maths over 32-bit ARGB values; the results match the published dynamic-colour
// algorithm to the ARGB value, which the golden tests hold it to.

#include <QtGlobal>

namespace fc::ui {

struct Hct {
    double hue = 0;    // degrees, 0 <= hue < 360
    double chroma = 0; // >= 0
    double tone = 0;   // 0 (black) .. 100 (white)
};

// Hue, chroma and tone of an sRGB colour; the alpha channel is ignored.
Hct hctFromArgb(quint32 argb);

// The opaque colour of an HCT triple. Hue and tone are kept; when the chroma lies outside the sRGB
// gamut for them, the result has the largest in-gamut chroma not above the request. Any hue is
// taken modulo 360.
quint32 argbFromHct(double hue, double chroma, double tone);
inline quint32 argbFromHct(const Hct& hct) { return argbFromHct(hct.hue, hct.chroma, hct.tone); }

// Nearest integer, halves rounded up (towards +infinity), as the tone rules round.
double roundHalfUp(double x);

// CIE L* and relative luminance Y (0..100) of colours and tones.
double lstarFromArgb(quint32 argb);
double yFromLstar(double lstar);
double lstarFromY(double y);

// Rotates `design`'s hue toward `source`'s hue, the shorter way round, by half their difference
// but at most 15 degrees; chroma and tone of `design` are kept.
quint32 harmonize(quint32 design, quint32 source);

// Contrast between tones (L*), as the scheme's roles use it: the WCAG ratio of their luminances.
namespace tone_contrast {
// The ratio of two tones, each clamped to 0..100; the order does not matter.
double ratioOfTones(double toneA, double toneB);
// The lightest / darkest tone that reaches `ratio` against `tone`, or -1 when none does.
double lighter(double tone, double ratio);
double darker(double tone, double ratio);
// As above, but 100 / 0 instead of -1.
double lighterUnsafe(double tone, double ratio);
double darkerUnsafe(double tone, double ratio);
} // namespace tone_contrast

// Degrees helpers shared by the colour code.
double sanitizeDegrees(double degrees); // into 0 <= d < 360
double differenceDegrees(double a, double b); // 0..180

} // namespace fc::ui
