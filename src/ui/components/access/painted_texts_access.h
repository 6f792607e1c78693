#pragma once
// A widget that paints texts where labels would stand, as assistive technology reads it: the frame
// the toolkit makes of it (or a pressable row: a list item whose press does what Return does), whose
// first children are the texts it paints, each static text named by what it shows and standing
// where it is painted, then its child widgets, in the order a reader met the labels that stood
// there. The texts are asked for whenever they are read, so they follow the widget as it changes.

#include <QAccessible>
#include <QList>
#include <QRect>
#include <QString>

#include <optional>

class QWidget;

namespace fc::ui {

// Implemented by the widget that paints the texts (beside QWidget).
class PaintedTexts {
public:
    struct Text {
        QString name;
        QRect rect; // where it is painted, in the widget's coordinates
    };
    virtual QList<Text> paintedTexts() const = 0;

protected:
    ~PaintedTexts() = default;
};

// Presents `widget`, which must also be a PaintedTexts, so. With `pressRole`, it is that role and
// its press action sends Return to it, as setAccessiblePressable does.
void presentPaintedTexts(QWidget* widget, std::optional<QAccessible::Role> pressRole = std::nullopt);

// Tells assistive technology that the painted text at `index` of `widget` reads otherwise now.
void paintedTextChanged(QWidget* widget, int index);

} // namespace fc::ui
