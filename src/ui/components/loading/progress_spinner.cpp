#include "ui/components/loading/progress_spinner.h"

#include "ui/components/theme_scope.h"

#include <QPainter>
#include <QPointer>

#include <cmath>

namespace fc::ui {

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
        self->m_angle = std::fmod(double(elapsed.count()) * 0.36, 360.0); // one turn a second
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
    const double stroke = std::max(2.0, m_size / 8.0);
    painter.setPen(QPen(QColor::fromRgba(themeOf(this).colors.primary), stroke, Qt::SolidLine, Qt::RoundCap));
    const QRectF ring = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    painter.drawArc(ring, int(-m_angle * 16), 270 * 16);
}

} // namespace fc::ui
