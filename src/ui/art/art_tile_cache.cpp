/*
 * Paints a tile into a picture once and copies that picture on later requests of the same key and
 * size. Requests that do not suit a cached picture run the paint callback directly on the target.
 * Either way the callback sees a box at the origin, so it need not know which route was taken.
 */
#include "ui/art/art_tile_cache.h"

#include <QCache>
#include <QImage>
#include <QPainter>

#include <cmath>

namespace fc::ui {

namespace {

QCache<QString, QImage>& tiles()
{
    // Cost in KiB.
    static QCache<QString, QImage> cache(int(kArtTileCacheBytes / 1024));
    return cache;
}

} // namespace

void paintCachedTile(QPainter& painter, const QRectF& box, const QString& key,
                     const std::function<void(QPainter&, const QRectF&)>& paint)
{
    const QTransform device = painter.deviceTransform();
    const bool axisAligned = device.type() <= QTransform::TxScale;
    const double scale = device.m11();
    const QSize pixels(int(std::ceil(box.width() * scale)), int(std::ceil(box.height() * scale)));
    // A mirrored painter has a negative scale and so a negative pixel size, which isEmpty()
    // catches as well.
    if (!axisAligned || std::abs(device.m22() - scale) > 1e-9 || pixels.isEmpty() || pixels.width() > 2048
        || pixels.height() > 2048) {
        painter.save();
        painter.translate(box.topLeft());
        paint(painter, QRectF(QPointF(0, 0), box.size()));
        painter.restore();
        return;
    }
    // The numbers are filled in before `key` is put in front, so a percent sign inside `key` is
    // not taken for a placeholder.
    const QString fullKey = key + QStringLiteral("@%1x%2:%3x%4")
                                      .arg(box.width())
                                      .arg(box.height())
                                      .arg(pixels.width())
                                      .arg(pixels.height());
    const QImage* image = tiles().object(fullKey);
    if (!image) {
        auto* made = new QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        made->fill(Qt::transparent);
        // Lets the callback draw in the box's own units while filling all device pixels.
        made->setDevicePixelRatio(scale);
        {
            QPainter p(made);
            p.setRenderHints(painter.renderHints());
            paint(p, QRectF(QPointF(0, 0), box.size()));
        }
        // A 256 x 256 tile costs 256; tiles under 1 KiB still cost 1, so they count towards the
        // limit.
        const int cost = std::max(1, int(made->sizeInBytes() / 1024));
        image = made;
        if (!tiles().insert(fullKey, made, cost))
            image = nullptr; // larger than the whole cache: already deleted
        if (!image) {
            painter.save();
            painter.translate(box.topLeft());
            paint(painter, QRectF(QPointF(0, 0), box.size()));
            painter.restore();
            return;
        }
    }
    painter.drawImage(box.topLeft(), *image);
}

void fillInBands(QPainter& painter, const QRectF& box, const QBrush& brush)
{
    const double scale = std::max(1e-6, painter.deviceTransform().m22());
    // At scale 2 a band is 32 units high, so a box 100 high is filled as 32, 32, 32 and 4. The
    // lower bound on the scale keeps this division finite.
    const double band = 64 / scale;
    for (double top = box.top(); top < box.bottom(); top += band)
        painter.fillRect(QRectF(box.left(), top, box.width(), std::min(band, box.bottom() - top)), brush);
}

void clearArtTileCache() { tiles().clear(); }

} // namespace fc::ui
