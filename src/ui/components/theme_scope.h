#pragma once
// Where a component finds the theme it paints with: the nearest widget up the tree that carries a
// theme controller (set once on the root view), else the theme of the brand seed (tests, tools).
// Components read it when they paint, so a theme change reaches them with the next repaint.

#include "ui/theme/app_theme.h"

#include <QChar>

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

// The animation driver components below `root` animate with (the root view's one driver). Without
// one up the tree, `animationDriverOf` is null and components show their end state at once.
void setAnimationScope(QWidget* root, AnimationDriver* driver);
AnimationDriver* animationDriverOf(const QWidget* widget);

// Glyphs of the Material Icons font, the icon set of the interface.
namespace icons {
inline constexpr char16_t kErrorOutline = 0xE001;
inline constexpr char16_t kEqualizer = 0xE01D;
inline constexpr char16_t kEdit = 0xE3C9;
inline constexpr char16_t kAdd = 0xE145;
inline constexpr char16_t kRemove = 0xE15B;
inline constexpr char16_t kInbox = 0xE156;
inline constexpr char16_t kTune = 0xE429;
inline constexpr char16_t kQueueMusic = 0xE03D;
inline constexpr char16_t kCheck = 0xE5CA;
inline constexpr char16_t kContentCopy = 0xE14D;
inline constexpr char16_t kLink = 0xE157;
inline constexpr char16_t kFolder = 0xE2C7;
inline constexpr char16_t kCreateNewFolder = 0xE2CC;
inline constexpr char16_t kHome = 0xE88A;
inline constexpr char16_t kChevronRight = 0xE5CC;
inline constexpr char16_t kArrowDropDown = 0xE5C5;
inline constexpr char16_t kArrowDropUp = 0xE5C7;
inline constexpr char16_t kContentPaste = 0xE14F;
inline constexpr char16_t kClose = 0xE5CD;
} // namespace icons

// Draws `glyph` centred in `rect` at `size` pixels in `argb`.
void paintIcon(QPainter& painter, const QRectF& rect, char16_t glyph, double size, quint32 argb);
// `glyph` as a button icon of `size` pixels in `argb` (drawn at twice the size for sharp scaling).
QIcon glyphIcon(char16_t glyph, int size, quint32 argb);

} // namespace fc::ui
