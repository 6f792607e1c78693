/*
 * Turns elapsed time into the angle of an arc and paints it. Showing the widget asks the animation
 * driver for a frame clock, whose frames store a new angle and request a repaint; hiding drops the
 * clock.
 */
#include "ui/components/loading/progress_spinner.h"

#include "ui/components/theme_scope.h"

#include <QPainter>
#include <QPointer>

#include <cmath>

namespace fc::ui {

double spinnerAngle(Millis elapsed)
{
    // 0.36 degrees per millisecond: 250 ms gives 90, and 1250 ms gives 450, which wraps to 90.
    return std::fmod(double(elapsed.count()) * 0.36, 360.0);
}

void paintSpinnerArc(QPainter& painter, const QRectF& box, double angle, quint32 color, double stroke)
{
    painter.setPen(QPen(QColor::fromRgba(color), stroke, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, counterclockwise, so the minus sign turns
    // the ring clockwise. The half-stroke inset keeps the pen's outer edge inside the box.
    painter.drawArc(box.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2), int(-angle * 16), 270 * 16);
}

ProgressSpinner::ProgressSpinner(int size, QWidget* parent)
    : QWidget(parent)
    , m_size(size)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ProgressSpinner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    AnimationDriver* driver = animationDriverOf(this);
    if (m_clock || !driver || reduceMotionOf(this))
        return;
    QPointer<ProgressSpinner> self(this);
    m_clock = driver->frameClock([self](Millis elapsed) {
        if (!self)
            return;
        self->m_angle = spinnerAngle(elapsed);
        self->update();
    });
}

void ProgressSpinner::hideEvent(QHideEvent* event)
{
    m_clock.reset();
    QWidget::hideEvent(event);
}

void ProgressSpinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintSpinnerArc(painter, QRectF(rect()), m_angle, themeOf(this).colors.primary, std::max(2.0, m_size / 8.0));
}

} // namespace fc::ui
