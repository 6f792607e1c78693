#pragma once
// The theme applied to Qt Widgets: a palette for everything the style paints from palette roles,
// a style sheet for the component shapes (corner radii, paddings, borders, state colours), and the
// application font from the type scale. Applied application-wide, so menus, tooltips and other
// top-level popups follow it too.

#include "ui/theme/app_theme.h"

#include <QPalette>
#include <QString>

class QApplication;

namespace fc::ui {

QPalette appPalette(const AppTheme& theme);

// The style sheet of the standard controls. Buttons take a "variant" property: "tonal" (a quieter
// filled button), "outlined" or "text" (a plain QPushButton is the filled button); frames take
// "role": "card", "divider" or "chip".
QString appStyleSheet(const AppTheme& theme, double textScale);

// The system text scale bounded to the range the layouts are made for.
double clampTextScale(double systemScale);

// Palette, font (bodyMedium at `textScale`) and style sheet on the whole application, whose
// tooltips are shown as plain text (plain_tooltips.h).
void applyAppTheme(QApplication& app, const AppTheme& theme, double textScale);

} // namespace fc::ui
