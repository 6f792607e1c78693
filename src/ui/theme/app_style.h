#pragma once
// The theme applied to Qt Widgets: a palette for everything the style paints from palette roles,
// a style sheet for the component shapes (corner radii, paddings, borders, state colours), and the
// application font from the type scale. Applied application-wide, so menus, tooltips and other
// top-level popups follow it too.

#include "ui/theme/app_theme.h"

#include <QPalette>
#include <QString>

#include <optional>

class QApplication;

namespace fc::ui {

QPalette appPalette(const AppTheme& theme);

// The style sheet of the standard controls. Buttons take a "variant" property: "tonal" (a quieter
// filled button), "outlined" or "text" (a plain QPushButton is the filled button); frames take
// "role": "card", "divider" or "chip".
QString appStyleSheet(const AppTheme& theme, double textScale);

// What a button of each variant is drawn in at rest and with the keyboard focus, by one rule for
// every seed: the filled button's ink is the one chosen to read on the seed (onPrimary); a button
// with no fill of its own stands on the dark surfaces, its label in the neutral ink and its icon (or
// an accent label) in the readable accent, never the raw seed; the focus highlight behind its label
// is faint enough for label and icon to keep reading on the lightest surface.
enum class ButtonVariant { filled, tonal, outlined, text };
struct ButtonColors {
    std::optional<quint32> fill; // none: the surface behind shows through
    quint32 label = 0;
    quint32 icon = 0;
    std::optional<quint32> focusFill; // laid over what is behind while the button has the focus
};
ButtonColors buttonColors(const AppTheme& theme, ButtonVariant variant);

// The accent, faint, laid behind a control with the keyboard focus: at most the focus highlight's
// opacity, less where the neutral label (4.5:1) or the accent icon (3:1) would stop reading on it.
quint32 focusHighlight(const AppTheme& theme);

// The system text scale bounded to the range the layouts are made for.
double clampTextScale(double systemScale);

// Palette, font (bodyMedium at `textScale`) and style sheet on the whole application, whose
// tooltips are shown as plain text (plain_tooltips.h).
void applyAppTheme(QApplication& app, const AppTheme& theme, double textScale);

} // namespace fc::ui
