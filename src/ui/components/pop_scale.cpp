/*
 * Scales a child briefly through a graphics effect set on the wrapper around it. A trigger's
 * signal starts an animation, whose frames pass a scale to the effect, and the effect repaints the
 * wrapper's picture about its centre. Layout margins, recomputed as the child's size hint changes,
 * reserve the space for the largest scale.
 */
#include "ui/components/pop_scale.h"

#include "ui/components/theme_scope.h"
#include "ui/theme/motion.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace fc::ui {

ScaleEffect::ScaleEffect(QObject* parent)
    : QGraphicsEffect(parent)
{
}

void ScaleEffect::setScale(double scale)
{
    if (scale == m_scale)
        return;
    m_scale = scale;
    update();
}

QRectF ScaleEffect::boundingRectFor(const QRectF& rect) const
{
    // The bounds stay unscaled, so the growth has to fit in the margins from popRoom.
    return rect;
}

QMargins popRoom(QSize child, double peakScale)
{
    // The settle overshoots below 1, never above the peak.
    const double grow = std::max(0.0, peakScale - 1) / 2;
    // Half the growth goes to each side, rounded up: a 40 x 20 child with peak 1.25 gets 5 px left
    // and right and 3 px (from 2.5) above and below.
    const int x = int(std::ceil(child.width() * grow)), y = int(std::ceil(child.height() * grow));
    return {x, y, x, y};
}

void ScaleEffect::draw(QPainter* painter)
{
    // At rest the source is drawn directly, without a detour through a scaled pixmap.
    if (m_scale == 1.0) {
        drawSource(painter);
        return;
    }
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    const QRectF box = sourceBoundingRect(Qt::LogicalCoordinates);
    const QPointF centre = box.center();
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // Moving the origin to the centre and back makes the centre the fixed point of the scaling.
    painter->translate(centre);
    painter->scale(m_scale, m_scale);
    painter->translate(-centre);
    painter->drawPixmap(offset, pixmap);
    painter->restore();
}

PopScale::PopScale(PopTrigger* trigger, double peakScale, QWidget* child, QWidget* parent)
    : QWidget(parent)
    , m_peak(peakScale)
    , m_child(child)
    , m_effect(new ScaleEffect(this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    if (child) {
        column->addWidget(child);
        child->installEventFilter(this);
        column->setContentsMargins(popRoom(child->sizeHint(), peakScale));
    }
    setGraphicsEffect(m_effect);
    setTrigger(trigger);
}

// Removal drops the listener (a Qt connection ends with its receiver) and the animation.
PopScale::~PopScale() = default;

void PopScale::setTrigger(PopTrigger* trigger)
{
    // Without this, the previous trigger would go on starting pops too.
    disconnect(m_connection);
    m_connection = trigger ? connect(trigger, &PopTrigger::fired, this, &PopScale::pop) : QMetaObject::Connection();
}

bool PopScale::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_child && event->type() == QEvent::LayoutRequest)
        layout()->setContentsMargins(popRoom(m_child->sizeHint(), m_peak));
    return QWidget::eventFilter(watched, event);
}

bool PopScale::isPopping() const
{
    return m_animation && m_animation->isRunning();
}

void PopScale::pop()
{
    AnimationDriver* driver = animationDriverOf(this);
    if (!isVisible() || !driver)
        return;
    m_animation.reset();
    const double peak = m_peak;
    // Easing is linear because popScaleAt shapes the curve from the plain progress.
    m_animation = driver->animate(kPopDuration, Easing::linear, [this, peak](double t) { m_effect->setScale(popScaleAt(t, peak)); });
}

} // namespace fc::ui
