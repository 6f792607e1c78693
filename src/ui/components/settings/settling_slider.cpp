#include "ui/components/settings/settling_slider.h"

#include "util/time/pause.h"

#include <QWheelEvent>

namespace fc::ui {

SettlingSlider::SettlingSlider(Scheduler& scheduler, QWidget* parent)
    : QSlider(Qt::Horizontal, parent)
    , m_scheduler(scheduler)
{
    // Keys and clicks focus it; the wheel never does, or the page would stop scrolling under it.
    setFocusPolicy(Qt::StrongFocus);
    // Every change the user makes goes through an action; a value set by the program does not.
    connect(this, &QAbstractSlider::actionTriggered, this, [this] {
        // A drag ends on release; an absolute click starts one.
        if (!isSliderDown())
            settleLater();
    });
    connect(this, &QAbstractSlider::sliderPressed, this, [this] { m_rest.reset(); });
    connect(this, &QAbstractSlider::sliderReleased, this, [this] {
        m_rest.reset();
        emit settled(value());
    });
}

SettlingSlider::~SettlingSlider() = default;

bool SettlingSlider::isSettling() const { return m_rest && m_rest->isActive(); }

void SettlingSlider::settleLater()
{
    m_rest = m_scheduler.singleShot(kRest, [this] {
        // Let go after this call: the timer is the one running it.
        retireLater(std::move(m_rest));
        emit settled(value());
    });
}

void SettlingSlider::settleNow()
{
    if (!isSettling())
        return;
    m_rest.reset();
    // On the next turn: the slider may be going away with its owner, which then hears nothing.
    QMetaObject::invokeMethod(this, [this] { emit settled(value()); }, Qt::QueuedConnection);
}

void SettlingSlider::wheelEvent(QWheelEvent* event)
{
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    QSlider::wheelEvent(event);
}

void SettlingSlider::focusOutEvent(QFocusEvent* event)
{
    settleNow();
    QSlider::focusOutEvent(event);
}

void SettlingSlider::hideEvent(QHideEvent* event)
{
    settleNow();
    QSlider::hideEvent(event);
}

} // namespace fc::ui
