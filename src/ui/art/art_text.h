#pragma once
// Text helpers of the generated pictures: user-perceived characters (grapheme clusters, so an emoji
// or a letter with combining marks is never cut in half), and the big centred glyphs of tiles,
// scaled to fit a box and drawn over a soft shadow.

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

namespace fc::ui {

// The text cut into user-perceived characters.
QStringList graphemes(const QString& text);
// The number of user-perceived characters.
int graphemeCount(const QString& text);
// The first `n` user-perceived characters (the whole text when it has fewer).
QString firstGraphemes(const QString& text, int n);

// A glyph to draw: the text with its font at nominal size, in one or two lines.
struct FittedText {
    QString text;
    QFont font;              // nominal pixel size and weight, letter spacing included
    double lineHeight = 0;   // one line's height in nominal pixels
    int maxLines = 1;        // more than 1: wrapped within wrapWidth and cut with an ellipsis
    double wrapWidth = 0;
    QColor color;
    QColor shadowColor;      // transparent: no shadow
    double shadowBlur = 0;   // blur radius in nominal pixels
};

// Draws `text` scaled, keeping its proportions, so that its layout box fits `box` (up or down), at
// the left of the box (`alignLeft`) or centred, vertically centred. The shadow is a blurred copy,
// kept in a process-wide cache per text, font and pixel scale.
void paintFittedText(QPainter& painter, const QRectF& box, const FittedText& text, bool alignLeft);

} // namespace fc::ui
