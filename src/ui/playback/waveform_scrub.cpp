#include "ui/playback/waveform_scrub.h"

#include "ui/components/access/component_accessibility.h"
#include "ui/components/theme_scope.h"
#include "ui/theme/color_tokens.h"
#include "ui/theme/playback_tokens.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace fc::ui {

namespace {
// A press that moves less than this is a tap.
constexpr double kDragSlop = 3;
} // namespace

int waveformBarCount(double width)
{
    return std::max(1, int(std::floor(width / tokens::kWaveformBarPitch)));
}

int playedBarCount(double progress, int bars)
{
    if (!(progress > 0))
        return 0;
    // A hair below the product, so that 0.3 of 10 bars is 3 bars although 0.3 × 10 is a little above 3.
    const double played = std::ceil(progress * bars - 1e-9);
    return int(std::clamp(played, 0.0, double(bars)));
}

double waveformFraction(double x, double width)
{
    if (!(width > 0))
        return 0;
    return std::clamp(x / width, 0.0, 1.0);
}

// ---- the bar area ----------------------------------------------------------------------------------

WaveformScrub::WaveformScrub(QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(tokens::kWaveformRowHeight);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setCursor(Qt::PointingHandCursor);
    // A keyboard user moves the position with the arrow keys, as on the plain slider.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleSlider(this, {});
}

void WaveformScrub::setPeaks(WaveformPeaksPtr peaks)
{
    if (peaks == m_peaks)
        return;
    m_peaks = std::move(peaks);
    update();
}

void WaveformScrub::setProgress(double progress)
{
    if (progress == m_progress)
        return;
    const int bars = waveformBarCount(width());
    const bool visible = playedBarCount(progress, bars) != playedBarCount(m_progress, bars);
    m_progress = progress;
    if (visible)
        update();
}

void WaveformScrub::setBarHeight(int height)
{
    setFixedHeight(height);
}

QSize WaveformScrub::sizeHint() const
{
    return {320, height()};
}

// The bars are drawn once as a mask and tinted in each colour, into images kept until the peaks, the size or a
// colour changes; a paint then copies the played stretch from one and the rest from the other. Drawing
// 250 antialiased round-capped lines costs milliseconds, the two copies a few microseconds.
void WaveformScrub::paintEvent(QPaintEvent*)
{
    const double w = width(), h = height();
    if (!m_peaks || m_peaks->values().empty() || w <= 0 || h <= 0)
        return;
    const int n = waveformBarCount(w);
    const int played = playedBarCount(m_progress, n);

    const AppTheme& theme = themeOf(this);
    const quint32 secondary = theme.colors.onSurfaceVariant;
    const quint32 playedColour =
        isEnabled() ? theme.accent.accentGraphic : withOpacity(secondary, tokens::kWaveformPlayedDisabledOpacity);
    const quint32 unplayedColour = withOpacity(secondary, tokens::kWaveformUnplayedOpacity);
    const qreal ratio = devicePixelRatioF();
    const Layers key{m_peaks.get(), size(), ratio, playedColour, unplayedColour};
    if (!(key == m_layersKey)) {
        m_layersKey = key;
        const QImage mask = drawBars(n, ratio);
        m_playedLayer = tinted(mask, playedColour);
        m_unplayedLayer = tinted(mask, unplayedColour);
    }
    // The split falls in the gap between the last played bar and the first unplayed one.
    const int split = played >= n ? width() : int(std::floor(tokens::kWaveformBarPitch * played - 0.75));
    QPainter p(this);
    if (split > 0)
        p.drawImage(QRectF(0, 0, split, h), m_playedLayer, QRectF(0, 0, split * ratio, h * ratio));
    if (split < width())
        p.drawImage(QRectF(split, 0, w - split, h), m_unplayedLayer, QRectF(split * ratio, 0, (w - split) * ratio, h * ratio));
    if (hasFocus()) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor::fromRgba(themeOf(this).accent.accentText), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 6, 6);
    }
}

QImage WaveformScrub::drawBars(int n, qreal ratio) const
{
    const std::vector<float>& bars = m_peaks->bars(n);
    const double h = height();
    QImage layer(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    QVector<QLineF> lines;
    lines.reserve(n);
    const double mid = h / 2;
    for (int i = 0; i < n; ++i) {
        const double length = std::max(tokens::kWaveformMinBar, double(bars[static_cast<std::size_t>(i)]) * (h - 2));
        const double x = tokens::kWaveformBarPitch * i + tokens::kWaveformBarOffset;
        lines.append(QLineF(x, mid - length / 2, x, mid + length / 2));
    }
    QPainter p(&layer);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, tokens::kWaveformStroke, Qt::SolidLine, Qt::RoundCap));
    p.drawLines(lines);
    return layer;
}

QImage WaveformScrub::tinted(const QImage& mask, quint32 colour)
{
    QImage layer = mask;
    QPainter p(&layer);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(QRectF(QPointF(0, 0), layer.deviceIndependentSize()), QColor::fromRgba(colour));
    return layer;
}

void WaveformScrub::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressAt = event->position();
    m_dragging = false;
}

void WaveformScrub::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressAt)
        return;
    if (!m_dragging) {
        if (std::abs(event->position().x() - m_pressAt->x()) < kDragSlop)
            return;
        m_dragging = true;
    }
    m_dragFraction = waveformFraction(event->position().x(), width());
    if (m_onScrub)
        m_onScrub(m_dragFraction);
}

void WaveformScrub::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressAt)
        return;
    const bool dragged = m_dragging;
    const QPointF pressAt = *m_pressAt;
    m_pressAt.reset();
    m_dragging = false;
    // A drag seeks to the last fraction it saw, not to where the pointer is let go (which may lie
    // outside the row).
    const double fraction = dragged ? m_dragFraction : waveformFraction(pressAt.x(), width());
    if (m_onSeek)
        m_onSeek(fraction);
}

// A drag that loses the row (disabled or hidden) ends as if let go.
void WaveformScrub::cancelDrag()
{
    const bool dragged = m_dragging;
    m_pressAt.reset();
    m_dragging = false;
    if (dragged && m_onSeek)
        m_onSeek(m_dragFraction);
}

void WaveformScrub::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if ((key == Qt::Key_Left || key == Qt::Key_Right) && m_onStep && isEnabled()) {
        m_onStep(key == Qt::Key_Left ? -1 : 1);
        return;
    }
    QWidget::keyPressEvent(event);
}

void WaveformScrub::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
}

void WaveformScrub::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

void WaveformScrub::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange) {
        if (!isEnabled())
            cancelDrag();
        update();
    }
    QWidget::changeEvent(event);
}

void WaveformScrub::hideEvent(QHideEvent*)
{
    cancelDrag();
}

} // namespace fc::ui
