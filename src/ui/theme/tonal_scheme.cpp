/*
 * Derives a dark colour scheme from the hue of a seed colour. darkTonalSpotScheme() sets up six
 * palettes, each with one hue and chroma, and picks a tone from them for each role. accentRoles()
 * settles the four tones of an accent group through pairTones() and tonedAgainst(); these keep a
 * requested tone when its contrast suffices and otherwise take a replacement from
 * foregroundTone(). A background tone has to be settled before the text tone that is measured
 * against it.
 */
#include "ui/theme/tonal_scheme.h"

#include "ui/theme/hct.h"

#include <algorithm>
#include <cmath>

namespace fc::ui {

namespace {

struct Palette {
    double hue;
    double chroma;
    quint32 tone(double t) const { return argbFromHct(hue, chroma, t); }
};

struct Palettes {
    Palette primary, secondary, tertiary, neutral, neutralVariant, error;
};

// Rounding comes first: 59.4 counts as 59 and prefers light, 59.5 becomes 60 and prefers dark.
bool tonePrefersLightForeground(double tone) { return roundHalfUp(tone) < 60.0; }

// The tone nearest to `bgTone` in the preferred direction that reaches `ratio` against it.
double foregroundTone(double bgTone, double ratio)
{
    using namespace tone_contrast;
    // The Unsafe variants give 100 or 0 when the ratio is out of reach, so the ratios are measured
    // again below to see which side really gets there. Against tone 24 at 4.5, even black reaches
    // only about 1.8, so the lighter tone is taken.
    const double lighterTone = lighterUnsafe(bgTone, ratio);
    const double darkerTone = darkerUnsafe(bgTone, ratio);
    const double lighterRatio = ratioOfTones(lighterTone, bgTone);
    const double darkerRatio = ratioOfTones(darkerTone, bgTone);
    if (tonePrefersLightForeground(bgTone)) {
        // When both sides miss the ratio and are nearly level, the light one is kept although the
        // dark one may be slightly better.
        const bool negligibleDifference =
            std::abs(lighterRatio - darkerRatio) < 0.1 && lighterRatio < ratio && darkerRatio < ratio;
        return lighterRatio >= ratio || lighterRatio >= darkerRatio || negligibleDifference ? lighterTone : darkerTone;
    }
    return darkerRatio >= ratio || darkerRatio >= lighterRatio ? darkerTone : lighterTone;
}

// The dark scheme's surfaces, which the other roles are measured against.
constexpr double kSurfaceBrightTone = 24; // the highest surface of a dark scheme

// A role whose tone must keep `ratio` against a background tone; a background role itself avoids
// the 50..59 band, where neither light nor dark text reads well on it.
double tonedAgainst(double tone, double bgTone, double ratio, bool isBackground)
{
    double answer = tone;
    if (tone_contrast::ratioOfTones(bgTone, answer) < ratio)
        answer = foregroundTone(bgTone, ratio);
    if (isBackground && 50 <= answer && answer < 60)
        answer = tone_contrast::ratioOfTones(49, bgTone) >= ratio ? 49 : 60;
    return answer;
}

// A container and its accent, kept at least 10 apart in tone with the container nearer to the
// surface (in a dark scheme: the accent is the lighter).
struct PairTones {
    double container;
    double accent;
};

PairTones pairTones(double containerTone, double accentTone)
{
    constexpr double delta = 10;
    constexpr double containerRatio = 1; // standard contrast
    constexpr double accentRatio = 4.5;
    const double bgTone = kSurfaceBrightTone;
    // For the 30 and 80 asked for by accentRoles(), the ratios against 24 are about 1.2 and 6.8,
    // so both tones stand and the steps below change nothing.
    double nTone = tone_contrast::ratioOfTones(bgTone, containerTone) >= containerRatio
                       ? containerTone
                       : foregroundTone(bgTone, containerRatio);
    double fTone =
        tone_contrast::ratioOfTones(bgTone, accentTone) >= accentRatio ? accentTone : foregroundTone(bgTone, accentRatio);
    if (fTone - nTone < delta) {
        // The accent moves up first; only if it hits 100 too early does the container move down. A
        // pair of 95 and 97 becomes 95 and 100, then 90 and 100.
        fTone = std::clamp(nTone + delta, 0.0, 100.0);
        if (fTone - nTone < delta)
            nTone = std::clamp(fTone - delta, 0.0, 100.0);
    }
    if (50 <= nTone && nTone < 60) {
        nTone = 60;
        fTone = std::max(fTone, nTone + delta);
    } else if (50 <= fTone && fTone < 60) {
        fTone = 60;
    }
    return {nTone, fTone};
}

struct AccentRoles {
    quint32 accent, onAccent, container, onContainer;
};

AccentRoles accentRoles(const Palette& palette)
{
    const PairTones tones = pairTones(30, 80);
    return {palette.tone(tones.accent), palette.tone(tonedAgainst(20, tones.accent, 7, false)),
            palette.tone(tones.container), palette.tone(tonedAgainst(90, tones.container, 4.5, false))};
}

} // namespace

ColorScheme darkTonalSpotScheme(quint32 seed)
{
    const Hct source = hctFromArgb(seed);
    // Only the seed's hue is used, so its chroma and tone have no effect, and the error palette
    // does not depend on the seed at all. A seed hue of 330 puts the tertiary hue at 30. The
    // initialisers must follow the member order of Palettes.
    const Palettes p{{source.hue, 36.0},
                     {source.hue, 16.0},
                     {sanitizeDegrees(source.hue + 60.0), 24.0},
                     {source.hue, 6.0},
                     {source.hue, 8.0},
                     {25.0, 84.0}};
    constexpr double highest = kSurfaceBrightTone;

    ColorScheme s;
    const AccentRoles primary = accentRoles(p.primary);
    s.primary = primary.accent;
    s.onPrimary = primary.onAccent;
    s.primaryContainer = primary.container;
    s.onPrimaryContainer = primary.onContainer;
    const AccentRoles secondary = accentRoles(p.secondary);
    s.secondary = secondary.accent;
    s.onSecondary = secondary.onAccent;
    s.secondaryContainer = secondary.container;
    s.onSecondaryContainer = secondary.onContainer;
    const AccentRoles tertiary = accentRoles(p.tertiary);
    s.tertiary = tertiary.accent;
    s.onTertiary = tertiary.onAccent;
    s.tertiaryContainer = tertiary.container;
    s.onTertiaryContainer = tertiary.onContainer;
    const AccentRoles error = accentRoles(p.error);
    s.error = error.accent;
    s.onError = error.onAccent;
    s.errorContainer = error.container;
    s.onErrorContainer = error.onContainer;

    s.surface = p.neutral.tone(6);
    s.surfaceDim = p.neutral.tone(6);
    s.surfaceBright = p.neutral.tone(24);
    s.surfaceContainerLowest = p.neutral.tone(4);
    s.surfaceContainerLow = p.neutral.tone(10);
    s.surfaceContainer = p.neutral.tone(12);
    s.surfaceContainerHigh = p.neutral.tone(17);
    s.surfaceContainerHighest = p.neutral.tone(22);
    // Measured against the brightest neutral surface: light text that passes on tone 24 has even
    // more contrast on the darker ones.
    s.onSurface = p.neutral.tone(tonedAgainst(90, highest, 7, false));
    s.surfaceVariant = p.neutralVariant.tone(30);
    s.onSurfaceVariant = p.neutralVariant.tone(tonedAgainst(80, highest, 4.5, false));
    s.inverseSurface = p.neutral.tone(90);
    s.inverseOnSurface = p.neutral.tone(tonedAgainst(20, 90, 7, false));
    s.inversePrimary = p.primary.tone(tonedAgainst(40, 90, 4.5, false));
    s.outline = p.neutralVariant.tone(tonedAgainst(60, highest, 3, false));
    s.outlineVariant = p.neutralVariant.tone(tonedAgainst(30, highest, 1, false));
    s.shadow = p.neutral.tone(0);
    s.scrim = p.neutral.tone(0);
    s.surfaceTint = p.primary.tone(80);
    return s;
}

} // namespace fc::ui
