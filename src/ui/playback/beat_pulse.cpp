#include "ui/playback/beat_pulse.h"

#include "ui/theme/playback_tokens.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace fc::ui {

namespace {

// One box-blur pass over the alpha channel, along rows (`horizontal`) or columns.
void boxBlurAlpha(QImage& image, int radius, bool horizontal)
{
    const int w = image.width(), h = image.height();
    const int lines = horizontal ? h : w, length = horizontal ? w : h;
    std::vector<int> source(static_cast<std::size_t>(length));
    for (int line = 0; line < lines; ++line) {
        auto pixel = [&](int i) -> QRgb* {
            return horizontal ? reinterpret_cast<QRgb*>(image.scanLine(line)) + i
                              : reinterpret_cast<QRgb*>(image.scanLine(i)) + line;
        };
        for (int i = 0; i < length; ++i)
            source[static_cast<std::size_t>(i)] = qAlpha(*pixel(i));
        int sum = 0;
        for (int i = -radius; i <= radius; ++i)
            sum += (i >= 0 && i < length) ? source[static_cast<std::size_t>(i)] : 0;
        const int window = 2 * radius + 1;
        for (int i = 0; i < length; ++i) {
            *pixel(i) = qRgba(0, 0, 0, sum / window);
            const int out = i - radius, in = i + radius + 1;
            sum -= (out >= 0) ? source[static_cast<std::size_t>(out)] : 0;
            sum += (in < length) ? source[static_cast<std::size_t>(in)] : 0;
        }
    }
}

} // namespace

int BeatPulse::glowMargin()
{
    return tokens::kPulseGlowBlur / 2 + tokens::kPulseGlowSpread;
}

BeatPulse::BeatPulse(AnimationDriver& driver, QWidget* child, QWidget* parent)
    : QWidget(parent)
    , m_driver(driver)
    , m_child(child)
{
    if (m_child)
        m_child->setParent(this);
    setAttribute(Qt::WA_TranslucentBackground);
}

BeatPulse::~BeatPulse() = default;

void BeatPulse::setBpm(std::optional<double> bpm)
{
    m_bpm = bpm;
    sync();
}

void BeatPulse::setActive(bool active)
{
    m_active = active;
    sync();
}

void BeatPulse::setPosition(std::optional<Millis> position)
{
    m_phase.setPosition(position);
}

void BeatPulse::setSpeed(double speed)
{
    m_speed = speed;
}

void BeatPulse::setPeakScale(double scale)
{
    if (scale == m_peakScale)
        return;
    m_peakScale = scale;
    placeChild();
}

void BeatPulse::setGlowColor(quint32 argb)
{
    if (argb == m_glowColor)
        return;
    m_glowColor = argb;
    m_glow = QImage();
    update();
}

void BeatPulse::setCornerRadius(double radius)
{
    if (radius == m_cornerRadius)
        return;
    m_cornerRadius = radius;
    m_glow = QImage();
    update();
}

void BeatPulse::refreshMotion()
{
    sync();
}

void BeatPulse::sync()
{
    const bool shouldRun = m_active && m_bpm.has_value() && !reduceMotionOf(this);
    if (shouldRun == running())
        return;
    if (shouldRun) {
        m_phase.start();
        m_clock = m_driver.frameClock([this](Millis elapsed) { tick(elapsed); });
    } else {
        m_clock.reset();
        m_phase.stop();
        applyPulse(0);
    }
}

void BeatPulse::tick(Millis elapsed)
{
    applyPulse(m_phase.tick(elapsed, m_bpm, m_speed));
}

void BeatPulse::applyPulse(double pulse)
{
    if (pulse == m_pulse)
        return;
    m_pulse = pulse;
    emit pulseChanged(pulse);
    placeChild();
    const int alpha = int(std::lround(pulse * 255));
    if (alpha != m_glowAlpha) {
        m_glowAlpha = alpha;
        update();
    }
}

QRectF BeatPulse::baseRect() const
{
    const int m = glowMargin();
    return QRectF(rect()).adjusted(m, m, -m, -m);
}

void BeatPulse::placeChild()
{
    if (!m_child)
        return;
    const QRectF base = baseRect();
    const double s = contentScale();
    const QSizeF size = base.size() * s;
    const QRect target = QRectF(base.center() - QPointF(size.width() / 2, size.height() / 2), size).toRect();
    if (m_child->geometry() != target)
        m_child->setGeometry(target);
}

void BeatPulse::resizeEvent(QResizeEvent*)
{
    placeChild();
}

void BeatPulse::showEvent(QShowEvent*)
{
    sync();
    placeChild();
}

const QImage& BeatPulse::glowImage()
{
    const QSize extent = size();
    if (!m_glow.isNull() && m_glowFor == extent)
        return m_glow;
    m_glowFor = extent;
    QImage alpha(extent, QImage::Format_ARGB32_Premultiplied);
    alpha.fill(Qt::transparent);
    {
        QPainter p(&alpha);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        const QRectF shape = baseRect().adjusted(-tokens::kPulseGlowSpread, -tokens::kPulseGlowSpread,
                                                 tokens::kPulseGlowSpread, tokens::kPulseGlowSpread);
        p.drawRoundedRect(shape, m_cornerRadius, m_cornerRadius);
    }
    // Three box passes each way come close to a Gaussian of the blur radius.
    const int passRadius = std::max(1, tokens::kPulseGlowBlur / 6);
    for (int pass = 0; pass < 3; ++pass) {
        boxBlurAlpha(alpha, passRadius, true);
        boxBlurAlpha(alpha, passRadius, false);
    }
    QImage glow(extent, QImage::Format_ARGB32_Premultiplied);
    glow.fill(Qt::transparent);
    QPainter p(&glow);
    p.drawImage(0, 0, alpha);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    QColor colour = QColor::fromRgba(m_glowColor);
    colour.setAlphaF(colour.alphaF() * tokens::kPulseGlowOpacity);
    p.fillRect(glow.rect(), colour);
    p.end();
    m_glow = glow;
    return m_glow;
}

void BeatPulse::paintEvent(QPaintEvent*)
{
    if (m_glowAlpha == 0)
        return;
    const QImage& glow = glowImage();
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setOpacity(m_glowAlpha / 255.0);
    const double s = contentScale();
    const QPointF centre = QRectF(rect()).center();
    p.translate(centre);
    p.scale(s, s);
    p.translate(-centre);
    p.drawImage(0, 0, glow);
}

} // namespace fc::ui
