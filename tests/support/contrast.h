#pragma once
// How well what a widget draws reads against what is behind it, measured on its picture: the WCAG
// contrast between its background (the colour most of its pixels have) and the pixel that stands
// out most from it. Text and glyphs drawn in one colour have their inner pixels in that colour, so
// this is the contrast of that colour with the background.

#include <QColor>
#include <QHash>
#include <QImage>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace fc::test {

inline double wcagLuminance(QRgb rgb)
{
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
}

inline double wcagContrast(QRgb a, QRgb b)
{
    const double la = wcagLuminance(a);
    const double lb = wcagLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

struct InkReading {
    QRgb background = 0;
    QRgb ink = 0;
    double contrast = 1;
};

// The background and the ink of `widget` (or of `area` of it) as drawn now.
inline InkReading readInk(QWidget& widget, QRect area = {})
{
    QImage picture = widget.grab(area.isNull() ? widget.rect() : area).toImage().convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> counts;
    for (int y = 0; y < picture.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            ++counts[line[x] | 0xFF000000u];
    }
    InkReading reading;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            reading.background = it.key();
        }
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double contrast = wcagContrast(it.key(), reading.background);
        if (contrast > reading.contrast) {
            reading.contrast = contrast;
            reading.ink = it.key();
        }
    }
    return reading;
}

} // namespace fc::test
