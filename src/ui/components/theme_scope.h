#pragma once
// Where a component finds the theme it paints with: the nearest widget up the tree that carries a
// theme controller (set once on the root view), else the theme of the brand seed (tests, tools).
// Components read it when they paint, so a theme change reaches them with the next repaint.

#include "ui/theme/app_theme.h"

#include <QChar>

#include <functional>

class QWidget;
class QPainter;
class QRectF;
class QIcon;

namespace fc::ui {

class AnimationDriver;
class ThemeController;

void setThemeScope(QWidget* root, const ThemeController* controller);
const AppTheme& themeOf(const QWidget* widget);
// The clamped system text scale of that same controller; 1 without one.
double textScaleOf(const QWidget* widget);

// Runs `apply` now, again whenever the theme changes, and when `widget` moves to another parent (its
// scope may change), for as long as `widget` lives. For what a widget hands to Qt once instead of
// reading the theme when it paints: a style sheet, a palette, an icon, a font at the text scale.
void followTheme(QWidget* widget, std::function<void()> apply);

// The animation driver components below `root` animate with (the root view's one driver). Without
// one up the tree, `animationDriverOf` is null and components show their end state at once.
void setAnimationScope(QWidget* root, AnimationDriver* driver);
AnimationDriver* animationDriverOf(const QWidget* widget);

// Draws `glyph` centred in `rect` at `size` pixels in `argb`.
void paintIcon(QPainter& painter, const QRectF& rect, char16_t glyph, double size, quint32 argb);
// `glyph` as a button icon of `size` pixels in `argb` (drawn at twice the size for sharp scaling).
QIcon glyphIcon(char16_t glyph, int size, quint32 argb);

} // namespace fc::ui
