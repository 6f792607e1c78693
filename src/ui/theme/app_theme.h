#pragma once
// The application's theme: a dark, tonal palette generated from one seed colour.

#include <QColor>
#include <QPalette>

namespace fc::ui {

// The seed used while the user has chosen no colour (ARGB 0xFF4C1D95).
inline constexpr quint32 kDefaultThemeSeed = 0xFF4C1D95u;

// Converts a stored 32-bit ARGB seed into a colour (sRGB).
QColor seedColor(quint32 argb);

// The whole palette for the seed: dark surfaces tinted by the seed's hue, the seed's tone as accent.
QPalette buildAppTheme(const QColor& seed);

} // namespace fc::ui
