#include "ui/playback/beat_pulse.h"

#include "ui/art/box_blur.h"
#include "ui/theme/playback_tokens.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include <algorithm>
#include <cmath>

namespace fc::ui {

namespace {

constexpr int kGlowSteps = 12;

} // namespace

int BeatPulse::glowMargin()
{
    return glowPad();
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
    m_glows.clear();
    update();
}

void BeatPulse::setCornerRadius(double radius)
{
    if (radius == m_cornerRadius)
        return;
    m_cornerRadius = radius;
    m_glows.clear();
    update();
}

void BeatPulse::refreshMotion()
{
    sync();
}

void BeatPulse::sync()
{
    const bool shouldRun = m_shown && m_active && m_bpm.has_value() && !reduceMotionOf(this);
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
    // The glow is at most a quarter opaque: 12 steps of its opacity are more than the eye tells
    // apart, and let most frames of the slow decay pass without a repaint.
    const int alpha = int(std::lround(pulse * kGlowSteps));
    if (alpha != m_glowAlpha) {
        m_glowAlpha = alpha;
        // Only the glow changes here: repaint where it shows, around the content and under its
        // rounded corners, so the content itself is not painted again every frame.
        QRegion glow(rect());
        if (m_child) {
            const int inset = int(std::ceil(m_cornerRadius));
            glow -= m_child->geometry().adjusted(inset, inset, -inset, -inset);
        }
        update(glow);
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
    const QRect target = contentRect();
    if (m_child->geometry() != target)
        m_child->setGeometry(target);
}

void BeatPulse::resizeEvent(QResizeEvent*)
{
    placeChild();
}

void BeatPulse::showEvent(QShowEvent*)
{
    m_shown = true;
    sync();
    placeChild();
}

void BeatPulse::hideEvent(QHideEvent*)
{
    m_shown = false;
    sync();
}

const QImage& BeatPulse::glowImage(const QSize& content)
{
    auto found = m_glows.find({content.width(), content.height()});
    if (found != m_glows.end())
        return found->second;
    // A few sizes at most: the content grows by whole pixels over a beat.
    if (m_glows.size() > 16)
        m_glows.clear();
    const int pad = glowPad();
    QImage alpha(content + QSize(2 * pad, 2 * pad), QImage::Format_ARGB32_Premultiplied);
    alpha.fill(Qt::transparent);
    {
        QPainter p(&alpha);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        const double spread = tokens::kPulseGlowSpread;
        const QRectF shape = QRectF(pad, pad, content.width(), content.height()).adjusted(-spread, -spread, spread, spread);
        p.drawRoundedRect(shape, m_cornerRadius, m_cornerRadius);
    }
    // Three box passes each way come close to a Gaussian whose spread is half the blur radius.
    const int passRadius = std::max(1, tokens::kPulseGlowBlur / 2);
    boxBlurAlpha(alpha, passRadius);
    QImage glow(alpha.size(), QImage::Format_ARGB32_Premultiplied);
    glow.fill(Qt::transparent);
    QPainter p(&glow);
    p.drawImage(0, 0, alpha);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    QColor colour = QColor::fromRgba(m_glowColor);
    colour.setAlphaF(colour.alphaF() * tokens::kPulseGlowOpacity);
    p.fillRect(glow.rect(), colour);
    p.end();
    return m_glows.emplace(std::pair{content.width(), content.height()}, std::move(glow)).first->second;
}

int BeatPulse::glowPad()
{
    return tokens::kPulseGlowBlur + tokens::kPulseGlowSpread;
}

// The content grows by whole pixels on each side, so it stays centred and changes size only a few
// times per beat (each change repaints it whole).
QRect BeatPulse::contentRect() const
{
    const QRect base = baseRect().toRect();
    const double grow = contentScale() - 1;
    const int dx = int(std::lround(grow * base.width() / 2));
    const int dy = int(std::lround(grow * base.height() / 2));
    return base.adjusted(-dx, -dy, dx, dy);
}

// The glow follows the content's whole-pixel size, so it is drawn unscaled from a small cache: a
// plain blend instead of a transformed one every frame.
void BeatPulse::paintEvent(QPaintEvent*)
{
    if (m_glowAlpha == 0)
        return;
    const QRect content = contentRect();
    const QImage& glow = glowImage(content.size());
    QPainter p(this);
    p.setOpacity(double(m_glowAlpha) / kGlowSteps);
    p.drawImage(content.topLeft() - QPoint(glowPad(), glowPad()), glow);
}

} // namespace fc::ui
