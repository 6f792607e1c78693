/*
 * Maps a real range onto the integer stops of a SettlingSlider and back. A user's move goes from
 * valueChanged through valueAt to onChanged, and its end from settled to onReleased; the owner's
 * values go the other way through stopOf. m_applying is raised while the program moves the slider,
 * so those moves stay unreported.
 */
#include "ui/components/settings/stop_slider.h"

#include "ui/components/access/component_accessibility.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>
#include <cmath>

namespace fc::ui {

namespace {

// The stops of a continuous slider: fine enough that a pixel of the track is one.
constexpr int kContinuousStops = 1000;

} // namespace

// The range starts collapsed at min and is filled in by setRange, which runs before valueChanged
// is connected.
StopSlider::StopSlider(Scheduler& scheduler, double min, double max, int divisions, QWidget* parent)
    : QWidget(parent)
    , m_min(min)
    , m_max(min)
    , m_stops(1)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_slider = new SettlingSlider(scheduler, this);
    m_slider->setOrientation(Qt::Horizontal);
    m_slider->setMinimumHeight(40);
    m_slider->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_slider);
    setFocusProxy(m_slider);
    // Assistive technology reads the real value and its range, not the stop; set, the value moves
    // the thumb as a click on the track does, and settles like one.
    setAccessibleSlider(m_slider, {}, [this](double value) {
        // A request from assistive technology is dropped while the pointer holds the thumb, so it
        // cannot pull against a drag.
        if (!m_slider->isSliderDown())
            m_slider->setSliderPosition(stopOf(value));
    });
    setRange(min, max, divisions);
    connect(m_slider, &QSlider::valueChanged, this, [this](int stop) {
        // A copy: the callback may hand this slider a new range or value while it runs.
        if (const auto changed = onChanged; !m_applying && changed)
            changed(valueAt(stop));
        // Runs after the callback, so a readout the owner set from onChanged is the one presented.
        present();
    });
    connect(m_slider, &SettlingSlider::settled, this, [this](int stop) {
        if (const auto released = onReleased)
            released(valueAt(stop));
    });
}

void StopSlider::setRange(double min, double max, int divisions)
{
    m_min = min;
    m_max = std::max(min, max);
    m_stops = divisions >= 1 ? divisions : kContinuousStops;
    // A smaller stop count can make QSlider pull its value in and emit valueChanged: stop 8 of 10
    // becomes 5 when the range has 5 stops. The flag keeps that from reaching onChanged.
    m_applying = true;
    m_slider->setRange(0, m_stops);
    m_slider->setSingleStep(1);
    // A tenth of the stops: 100 of 1000, but 5 / 10 is 0 in integers, so at least 1.
    m_slider->setPageStep(std::max(1, m_stops / 10));
    m_applying = false;
    present();
}

void StopSlider::present()
{
    setAccessibleSlider(m_slider, {.current = value(),
                                   .minimum = m_min,
                                   .maximum = m_max,
                                   .step = (m_max - m_min) / double(m_stops),
                                   .text = m_slider->accessibleDescription()});
}

double StopSlider::valueAt(int stop) const
{
    // An empty range has only min, and stopOf would divide by zero without the same test.
    if (!(m_max > m_min))
        return m_min;
    return m_min + (m_max - m_min) * double(stop) / double(m_stops);
}

int StopSlider::stopOf(double value) const
{
    if (!(m_max > m_min))
        return 0;
    const double clamped = std::clamp(value, m_min, m_max);
    // Rounds to the nearest stop: 16 in 10 to 20 with 4 stops is 2.4, so stop 2, which reads back
    // as 15.
    return int(std::lround((clamped - m_min) / (m_max - m_min) * m_stops));
}

void StopSlider::setValue(double value, const QString& readout)
{
    m_applying = true;
    // A held thumb stays where the pointer has it, though the readout below is still replaced.
    if (!m_slider->isSliderDown())
        m_slider->setValue(stopOf(value));
    m_applying = false;
    m_slider->setAccessibleDescription(readout);
    m_slider->setToolTip(readout);
    present();
}

double StopSlider::value() const { return valueAt(m_slider->value()); }

double StopSlider::position() const { return valueAt(m_slider->sliderPosition()); }

void placeValueBubble(QLabel& bubble, const QSlider& slider, QWidget& host)
{
    // initFrom fills only the general widget state, so the style needs the slider's own fields to
    // find the handle.
    QStyleOptionSlider option;
    option.initFrom(&slider);
    option.orientation = Qt::Horizontal;
    option.minimum = slider.minimum();
    option.maximum = slider.maximum();
    option.sliderPosition = slider.sliderPosition();
    option.sliderValue = slider.value();
    const QRect handle = slider.style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &slider);
    const QPoint centre = slider.mapTo(&host, handle.center());
    bubble.adjustSize();
    // Centred on the thumb, then kept inside: a 60 wide bubble at centre 190 in a 200 wide host
    // moves from 160 to 140. The inner max keeps the clamp bounds in order when the bubble is
    // wider than the host.
    const int x = std::clamp(centre.x() - bubble.width() / 2, 0, std::max(0, host.width() - bubble.width()));
    bubble.move(x, std::max(0, slider.mapTo(&host, QPoint()).y() - bubble.height()));
}

} // namespace fc::ui
