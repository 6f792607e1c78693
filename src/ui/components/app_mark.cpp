/*
 * Paints a square rounded tile with a diagonal gradient and a white glyph, optionally with a
 * blurred glow around it. The widget paints the tile inside its own bounds; for the glow, its
 * constructor installs a graphics effect, which draws a cached glow image and then the widget's
 * own rendering over it. The effect's bounding rectangle and its drawing derive the same margin
 * from the size, and they must stay equal or the glow is clipped.
 */
#include "ui/components/app_mark.h"

#include "ui/components/access/component_accessibility.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"
#include "ui/theme/color_tokens.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace fc::ui {

namespace {
constexpr double kCornerFactor = 0.25;
constexpr double kGlyphFactor = 0.56;
constexpr double kShadeOpacity = 0.38;
constexpr double kHaloOpacity = 0.38;

// The standard deviation of a blur of this radius, as shadows of the interface define it.
double sigmaOf(double blurRadius)
{
    // A radius of 0 gives exactly 0, without the 0.5 that positive radii add; a radius of 18 gives
    // about 10.89.
    return blurRadius > 0 ? blurRadius * 0.57735 + 0.5 : 0;
}

// One horizontal or vertical box-blur pass of radius r over premultiplied ARGB.
void boxBlur(QImage& image, int r, bool horizontal)
{
    const int w = image.width(), h = image.height();
    const int lines = horizontal ? h : w, length = horizontal ? w : h;
    // The line is copied first because the pass writes in place while the sliding window still has
    // to subtract the unblurred values behind it.
    std::vector<QRgb> line(length);
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> QRgb& {
            return horizontal ? reinterpret_cast<QRgb*>(image.scanLine(l))[i] : reinterpret_cast<QRgb*>(image.scanLine(i))[l];
        };
        for (int i = 0; i < length; ++i)
            line[i] = at(i);
        int sum[4] = {0, 0, 0, 0};
        auto add = [&](int i, int sign) {
            if (i < 0 || i >= length)
                return;
            const QRgb c = line[i];
            sum[0] += sign * qAlpha(c);
            sum[1] += sign * qRed(c);
            sum[2] += sign * qGreen(c);
            sum[3] += sign * qBlue(c);
        };
        for (int i = -r; i <= r; ++i)
            add(i, 1);
        // The divisor stays 2r + 1 at the ends too, so pixels beyond the image count as
        // transparent. Colour and alpha sums are truncated alike, which keeps colour at or below
        // alpha, as premultiplied pixels require.
        const int n = 2 * r + 1;
        for (int i = 0; i < length; ++i) {
            at(i) = qRgba(sum[1] / n, sum[2] / n, sum[3] / n, sum[0] / n);
            add(i - r, -1);
            add(i + r + 1, 1);
        }
    }
}

} // namespace

double MarkHalo::reach() const
{
    return std::max(0.0, spread + 3 * sigmaOf(blurRadius));
}

AppMark::AppMark(int size, bool halo, AppMarkStyle, QWidget* parent)
    : QWidget(parent)
    , m_size(size)
    , m_halo(halo)
{
    markDecorative(this); // the application's mark: out of the tree's meaning, no Tab stop
    setFixedSize(size, size);
    if (halo)
        setGraphicsEffect(new MarkHaloEffect(size, this));
}

void AppMark::paintEvent(QPaintEvent*)
{
    const quint32 primary = themeOf(this).colors.primary;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF tile(0, 0, m_size, m_size);
    QLinearGradient gradient(tile.topLeft(), tile.bottomRight());
    gradient.setColorAt(0, QColor::fromRgba(primary));
    gradient.setColorAt(1, QColor::fromRgba(lerpArgb(primary, 0xFF000000, kShadeOpacity)));
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawRoundedRect(tile, kCornerFactor * m_size, kCornerFactor * m_size);
    paintIcon(p, tile, icons::kEqualizer, kGlyphFactor * m_size, 0xFFFFFFFF);
}

MarkHaloEffect::MarkHaloEffect(int size, QObject* parent)
    : QGraphicsEffect(parent)
    , m_size(size)
{
}

QRectF MarkHaloEffect::boundingRectFor(const QRectF& rect) const
{
    // The spread is left out: it is negative and would only shrink the rectangle. Size 40 gives
    // ceil(32.68) = 33 on each side, the margin draw() uses.
    const double reach = std::ceil(3 * sigmaOf(MarkHalo::forSize(m_size).blurRadius));
    return rect.adjusted(-reach, -reach, reach, reach);
}

void MarkHaloEffect::draw(QPainter* painter)
{
    auto* widget = qobject_cast<QWidget*>(parent());
    const quint32 color = withOpacity(themeOf(widget).colors.primary, kHaloOpacity);
    const MarkHalo halo = MarkHalo::forSize(m_size);
    const double sigma = sigmaOf(halo.blurRadius);
    const int margin = int(std::ceil(3 * sigma));
    // The image depends on size and colour, and the size is fixed at construction, so a changed
    // primary colour is what forces a rebuild.
    if (m_cache.isNull() || m_cachedColor != color) {
        const int side = m_size + 2 * margin;
        m_cache = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
        m_cache.fill(Qt::transparent);
        {
            // The inner scope ends this painter before boxBlur writes to the image's pixels.
            QPainter p(&m_cache);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor::fromRgba(color));
            const QRectF shape = QRectF(margin, margin, m_size, m_size).adjusted(-halo.spread, -halo.spread, halo.spread, halo.spread);
            const double radius = std::max(0.0, kCornerFactor * m_size + halo.spread);
            p.drawRoundedRect(shape, radius, radius);
        }
        // Three box passes approximate the Gaussian of this sigma.
        const int r = std::max(1, int(std::lround(std::sqrt(sigma * sigma + 0.25) - 0.5)));
        // r solves (n² - 1) / 4 = sigma² for n = 2r + 1, the summed variance of three passes. Size
        // 40 has sigma 10.89 and r = 10, so the passes spread colour by 30 pixels, inside the
        // margin of 33.
        for (int pass = 0; pass < 3; ++pass) {
            boxBlur(m_cache, r, true);
            boxBlur(m_cache, r, false);
        }
        m_cachedColor = color;
    }
    QPoint offset;
    const QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    // The offset is where the widget's own pixels start; shifting back by the margin lines the
    // blurred shape up with the tile.
    painter->drawImage(QPointF(offset.x() - margin, offset.y() - margin), m_cache);
    painter->drawPixmap(offset, source);
}

} // namespace fc::ui
