#pragma once
// The dark colour scheme that the published dynamic-colour algorithm derives from a seed colour:
// tonal-spot variant, standard contrast. Every role is a tone of one of six tonal palettes, nudged
// where needed to keep its contrast against the surface behind it.

#include <QtGlobal>

namespace fc::ui {

// One role per member, as the algorithm generates it (before the application's own overrides).
struct ColorScheme {
#define FC_COLOR_SCHEME_ROLES(X)                                                                                  \
    X(primary) X(onPrimary) X(primaryContainer) X(onPrimaryContainer) X(inversePrimary) X(secondary) X(onSecondary) \
    X(secondaryContainer) X(onSecondaryContainer) X(tertiary) X(onTertiary) X(tertiaryContainer)                  \
    X(onTertiaryContainer) X(error) X(onError) X(errorContainer) X(onErrorContainer) X(surface) X(surfaceDim)     \
    X(surfaceBright) X(surfaceContainerLowest) X(surfaceContainerLow) X(surfaceContainer) X(surfaceContainerHigh) \
    X(surfaceContainerHighest) X(onSurface) X(surfaceVariant) X(onSurfaceVariant) X(inverseSurface)              \
    X(inverseOnSurface) X(outline) X(outlineVariant) X(shadow) X(scrim) X(surfaceTint)
#define FC_COLOR_SCHEME_MEMBER(name) quint32 name = 0;
    FC_COLOR_SCHEME_ROLES(FC_COLOR_SCHEME_MEMBER)
#undef FC_COLOR_SCHEME_MEMBER

    bool operator==(const ColorScheme&) const = default;
};

// The dark tonal-spot scheme of `seed` (ARGB; alpha ignored).
ColorScheme darkTonalSpotScheme(quint32 seed);

} // namespace fc::ui
