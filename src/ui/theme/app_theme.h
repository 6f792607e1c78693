#pragma once
// The application's theme: a dark, tonal palette generated from one seed colour.

#include <QColor>
#include <QPalette>

namespace fc::ui {

// The seed used while the user has chosen no colour is SessionValues::kDefaultThemeSeed: the
// session's theme colour falls back to it, so it is declared once, there.

// Converts a stored 32-bit ARGB seed into a colour (sRGB).
QColor seedColor(quint32 argb);

// The whole palette for the seed: dark surfaces tinted by the seed's hue, the seed's tone as accent.
QPalette buildAppTheme(const QColor& seed);

} // namespace fc::ui
