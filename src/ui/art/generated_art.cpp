#include "ui/art/generated_art.h"

#include "ui/art/art_colors.h"
#include "ui/art/art_text.h"
#include "ui/art/art_tile_cache.h"
#include "ui/components/component_rules.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace fc::ui {

namespace {

QColor argb(quint32 value, double opacity = 1.0)
{
    QColor c = QColor::fromRgba(value);
    c.setAlphaF(float(opacity));
    return c;
}

void radialGlow(QPainter& p, const QRectF& box, QPointF centre, double radius, quint32 color, double opacity)
{
    QRadialGradient g(centre, radius);
    g.setColorAt(0, argb(color, opacity));
    g.setColorAt(1, argb(color, 0));
    fillInBands(p, box, g);
}

} // namespace

QPointF boxPoint(const QRectF& box, double x, double y)
{
    return {box.center().x() + x * box.width() / 2, box.center().y() + y * box.height() / 2};
}

int artRingCount(double side, quint32 seed)
{
    if (side < 24)
        return 0;
    const double gap = (0.075 + 0.012 * double((seed >> 13) & 3u)) * side;
    int n = 0;
    for (double r = 0.28 * side; r < 1.5 * side; r += gap)
        ++n;
    return n;
}

namespace {

void strokeArtRings(QPainter& painter, const QRectF& box, quint32 seed)
{
    const double s = std::min(box.width(), box.height());
    const QPointF centre(box.left() + ((seed & 1u) ? -0.05 : 1.05) * box.width(),
                         box.top() + ((seed & 2u) ? -0.05 : 1.05) * box.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(255, 255, 255, qRound(0.07 * 255)), std::max(0.75, s / 120)));
    const double gap = (0.075 + 0.012 * double((seed >> 13) & 3u)) * s;
    for (double r = 0.28 * s; r < 1.5 * s; r += gap)
        painter.drawEllipse(centre, r, r);
    painter.restore();
}

// A dozen antialiased circles cost more than the rest of a generated picture, yet they only vary
// with the picture's size, their corner and their spacing: each of those sixteen looks is stroked
// once per size and laid over the picture after that.
QCache<QString, QImage>& ringLayers()
{
    static QCache<QString, QImage> layers(16 * 1024); // cost in KiB
    return layers;
}

QString ringLayerKey(QSizeF size, QSize pixels, quint32 seed)
{
    return QStringLiteral("%1x%2:%3x%4:%5").arg(size.width()).arg(size.height()).arg(pixels.width()).arg(pixels.height()).arg(
        (seed & 3u) | (((seed >> 13) & 3u) << 2));
}

// The rings of `seed`'s look over a picture `size` large at `scale` device pixels a point, stroked
// now if they are not kept yet; none when they cannot be kept.
const QImage* ringLayer(QSizeF size, QSize pixels, double scale, quint32 seed)
{
    const QString key = ringLayerKey(size, pixels, seed);
    if (const QImage* kept = ringLayers().object(key))
        return kept;
    auto* made = new QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    made->fill(Qt::transparent);
    made->setDevicePixelRatio(scale);
    {
        QPainter p(made);
        strokeArtRings(p, QRectF(QPointF(0, 0), size), seed);
    }
    return ringLayers().insert(key, made, std::max(1, int(made->sizeInBytes() / 1024))) ? made : nullptr;
}

QSize ringPixels(QSizeF size, double scale) { return {int(std::ceil(size.width() * scale)), int(std::ceil(size.height() * scale))}; }

bool ringsKept(QSize pixels) { return !pixels.isEmpty() && pixels.width() <= 1024 && pixels.height() <= 1024; }

} // namespace

void paintArtRings(QPainter& painter, const QRectF& box, quint32 seed)
{
    const double s = std::min(box.width(), box.height());
    if (s < 24)
        return;
    const QTransform device = painter.deviceTransform();
    const double scale = device.m11();
    const QSize pixels = ringPixels(box.size(), scale);
    const QImage* layer = device.type() <= QTransform::TxScale && std::abs(device.m22() - scale) <= 1e-9 && ringsKept(pixels)
                              ? ringLayer(box.size(), pixels, scale, seed)
                              : nullptr;
    if (!layer) {
        strokeArtRings(painter, box, seed);
        return;
    }
    painter.drawImage(box.topLeft(), *layer);
}

bool warmArtRings(QSizeF size, double ratio)
{
    const QSize pixels = ringPixels(size, ratio);
    if (std::min(size.width(), size.height()) < 24 || !ringsKept(pixels))
        return false;
    // Only where the sixteen looks fit in half the cache (large tiles on a dense screen would push
    // each other out), and each look of a size once: warming must end whatever the cache keeps.
    const qint64 lookKiB = qint64(pixels.width()) * pixels.height() * 4 / 1024;
    if (16 * lookKiB > ringLayers().maxCost() / 2)
        return false;
    static QHash<QString, quint32> nextLook; // per size (a window resized meets many)
    if (nextLook.size() > 256)
        nextLook.clear();
    quint32& look = nextLook[QStringLiteral("%1x%2:%3x%4").arg(size.width()).arg(size.height()).arg(pixels.width()).arg(pixels.height())];
    while (look < 16) {
        const quint32 seed = (look & 3u) | ((look >> 2) << 13);
        ++look;
        if (!ringLayers().contains(ringLayerKey(size, pixels, seed))) {
            ringLayer(size, pixels, ratio, seed);
            return true;
        }
    }
    return false;
}

QRectF generatedInitialsBox(const QRectF& box, const QString& initials)
{
    const double w = box.width() * (graphemeCount(initials) < 2 ? 0.28 : 0.44);
    const double h = box.height() * 0.42;
    return {box.center().x() - w / 2, box.center().y() - h / 2, w, h};
}

namespace {

double generatedHue(const QString& colorSeed, const QString& seed, quint32 hash)
{
    const double jitter = colorSeed == seed ? 0.0 : double(hash % 21u) - 10.0;
    return artHctHue(danceHue(colorSeed)) + jitter;
}

void paintGeneratedLayers(QPainter& painter, const QRectF& box, const QString& colorSeed, const QString& seed,
                          const QString& initials)
{
    const quint32 hash = stableArtHash(seed);
    const double a = generatedHue(colorSeed, seed, hash);
    const quint32 c1 = hct(a, 56, 38), c2 = hct(a + 14, 40, 12), c3 = hct(a - 6, 64, 66), c4 = hct(a + 30, 50, 50);
    const double s = std::min(box.width(), box.height());

    painter.save();
    const auto paintGround = [&](QPainter& p) {
        QLinearGradient base(box.topLeft(), box.bottomRight());
        base.setColorAt(0, argb(c1));
        base.setColorAt(1, argb(c2));
        fillInBands(p, box, base);
        radialGlow(p, box, boxPoint(box, double((hash >> 5) % 7u) * 0.12 - 0.9, double((hash >> 9) % 5u) * 0.12 - 0.9), s, c3, 0.5);
        radialGlow(p, box, boxPoint(box, 1.0, 1.1), 0.9 * s, c4, 0.32);
    };
    // The ground is three soft gradients with nothing sharp in them: painted at a quarter of the
    // resolution and smoothly stretched it looks the same, for a sixteenth of the fill work (a
    // long library scrolled as tiles paints hundreds of these).
    const double scale = std::abs(painter.deviceTransform().m11());
    const QSize small(std::max(8, int(std::ceil(box.width() * scale / 4))), std::max(8, int(std::ceil(box.height() * scale / 4))));
    if (painter.deviceTransform().type() <= QTransform::TxScale && box.width() * scale >= 48 && box.height() * scale >= 48) {
        QImage ground(small, QImage::Format_ARGB32_Premultiplied);
        ground.fill(Qt::transparent);
        {
            QPainter p(&ground);
            p.scale(small.width() / box.width(), small.height() / box.height());
            p.translate(-box.topLeft());
            paintGround(p);
        }
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(box, ground);
    } else {
        paintGround(painter);
    }
    paintArtRings(painter, box, hash);
    if (!initials.isEmpty()) {
        FittedText text;
        text.text = initials;
        text.font = QFont(QStringLiteral("Inter"));
        text.font.setPixelSize(48);
        text.font.setWeight(QFont::Bold);
        text.font.setLetterSpacing(QFont::AbsoluteSpacing, -1);
        text.lineHeight = 48;
        text.color = QColor(255, 255, 255, qRound(0.92 * 255));
        text.shadowColor = QColor(0, 0, 0, qRound(0.25 * 255));
        text.shadowBlur = 12;
        paintFittedText(painter, generatedInitialsBox(box, initials), text, false);
    }
    painter.restore();
}

} // namespace

void paintGeneratedArt(QPainter& painter, const QRectF& box, const QString& colorSeed, const QString& seed,
                       const QString& initials)
{
    const QString key = QStringLiteral("generated\x1f") + textKey(colorSeed) + QLatin1Char('\x1f') + textKey(seed) + QLatin1Char('\x1f')
                        + initials;
    paintCachedTile(painter, box, key,
                    [&](QPainter& p, const QRectF& b) { paintGeneratedLayers(p, b, colorSeed, seed, initials); });
}

QColor generatedArtStandIn(const QString& colorSeed, const QString& seed)
{
    // Between the gradient's two ends (tones 38 and 12), as the folder covers' stand-in is.
    return argb(hct(generatedHue(colorSeed, seed, stableArtHash(seed)), 48, 25));
}

GeneratedArt::GeneratedArt(QString colorSeed, QString seed, QString initials, QWidget* parent)
    : QWidget(parent)
    , m_colorSeed(std::move(colorSeed))
    , m_seed(std::move(seed))
    , m_initials(std::move(initials))
{
}

void GeneratedArt::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintGeneratedArt(painter, QRectF(rect()), m_colorSeed, m_seed, m_initials);
}

} // namespace fc::ui
