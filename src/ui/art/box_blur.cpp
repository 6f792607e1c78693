/*
 * Copies an image's alpha into a plane of integers, averages that plane along rows and then
 * columns three times, and writes it back. The image is read once and written once; in between,
 * the passes work in place on the shared plane, with one line buffer holding the values a pass
 * still has to read.
 */
#include "ui/art/box_blur.h"

#include <QImage>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace fc::ui {

void boxBlurAlpha(QImage& image, int radius, BlurEdge edge)
{
    if (radius < 1 || image.isNull())
        return;
    const bool alpha8 = image.format() == QImage::Format_Alpha8;
    Q_ASSERT(alpha8 || image.format() == QImage::Format_ARGB32_Premultiplied);
    const int w = image.width(), h = image.height();
    const auto index = [w](int x, int y) { return std::size_t(y) * std::size_t(w) + std::size_t(x); };
    std::vector<int> alpha(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y) {
        const uchar* bytes = image.constScanLine(y);
        for (int x = 0; x < w; ++x)
            alpha[index(x, y)] = alpha8 ? bytes[x] : qAlpha(reinterpret_cast<const QRgb*>(bytes)[x]);
    }
    std::vector<int> line(std::size_t(std::max(w, h)));
    const int window = 2 * radius + 1;
    const auto pass = [&](bool horizontal) {
        const int lines = horizontal ? h : w, length = horizontal ? w : h;
        const auto valueAt = [&](int i) {
            if (edge == BlurEdge::extend)
                return line[std::size_t(std::clamp(i, 0, length - 1))];
            return i >= 0 && i < length ? line[std::size_t(i)] : 0;
        };
        for (int l = 0; l < lines; ++l) {
            const auto at = [&](int i) -> int& { return horizontal ? alpha[index(i, l)] : alpha[index(l, i)]; };
            for (int i = 0; i < length; ++i)
                line[std::size_t(i)] = at(i);
            // The window starts centred on pixel 0, so half of it lies before the line and valueAt
            // decides what is read there.
            int sum = 0;
            for (int i = -radius; i <= radius; ++i)
                sum += valueAt(i);
            // The window slides: the value entering on the right is added and the one leaving on
            // the left taken off, so the cost per pixel doesn't grow with the radius. With radius
            // 1, a line of 0, 255, 0 becomes 85, 85, 85. Reading from `line` matters, since `at`
            // already holds blurred values to the left.
            for (int i = 0; i < length; ++i) {
                at(i) = sum / window;
                sum += valueAt(i + radius + 1) - valueAt(i - radius);
            }
        }
    };
    for (int i = 0; i < 3; ++i) {
        pass(true);
        pass(false);
    }
    for (int y = 0; y < h; ++y) {
        uchar* bytes = image.scanLine(y);
        for (int x = 0; x < w; ++x) {
            const int a = alpha[index(x, y)];
            if (alpha8)
                bytes[x] = uchar(a);
            else
                reinterpret_cast<QRgb*>(bytes)[x] = qRgba(0, 0, 0, a);
        }
    }
}

} // namespace fc::ui
