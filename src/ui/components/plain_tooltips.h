#pragma once
// One rule for every tooltip of the application: what a tooltip holds is shown to the letter, as
// plain text, in lines that fit the screen. A tooltip often carries a name from the room (a
// folder's, a member's, a song's title), and Qt reads a tooltip that looks like markup as rich
// text: a folder named "<b>x</b>" would show bold, one named after an image tag would load that
// file into the tooltip, and rich text is wrapped by rules of thumb (a short name in three narrow
// lines, a long word as wide as it is). Widgets keep their plain text as their tooltip (which
// assistive technology reads as their description); the rule shapes it only when it is shown:
// its head on one line (layoutLine), on one line of the screen when it fits, else wrapped at word
// boundaries (or, in a word longer than the screen, between characters) into at most
// kToolTipMaxLines lines no wider than the screen, the last ending with an ellipsis when cut.
//
// The rule covers a widget's own tooltip and the tooltips of the items of item views. The
// application style installs it with the theme (applyAppTheme), which also gives QToolTip the
// font the tooltips are drawn in.

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

class QApplication;
class QFont;
class QWidget;

namespace fc::ui {

// The most lines a tooltip shows.
inline constexpr int kToolTipMaxLines = 8;

// Installs the rule on the application; again changes nothing.
void showToolTipsAsPlainText(QApplication& app);

// The lines `text` is shown in by a tooltip in `font` whose lines hold at most `width` pixels:
// one when its head fits, else wrapped at word or character (grapheme) boundaries, at most
// `maxLines`, the last ending with an ellipsis when the text goes on.
QStringList toolTipLines(const QString& text, const QFont& font, double width, int maxLines = kToolTipMaxLines);

// What QToolTip is given to show `text` near `globalPos`: its lines (toolTipLines, in the
// tooltip's font and as wide as that screen lets a tooltip be) as plain text Qt does not take for
// markup. Empty for an empty text.
QString plainToolTip(const QString& text, const QPoint& globalPos = {});

// Shows `text` as a tooltip by the rule, for `widget` while the pointer stays in `rect` (the whole
// widget when empty); an empty text hides the tooltip.
void showPlainToolTip(const QPoint& globalPos, const QString& text, QWidget* widget, const QRect& rect = {}, int msecs = -1);

} // namespace fc::ui
