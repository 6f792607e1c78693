#pragma once
// A horizontal slider from `min` to `max` in `divisions` equal stops (continuous below 1) that speaks in
// real values. Moves report each new value; the end of a change reports the final one (a drag's release,
// or the rest after wheel notches and keys: SettlingSlider). A value the owner sets is shown, clamped,
// and never reported. The labelled slider and the plan editors' sliders stand on it; a sheet whose heading
// is its own (a stepper beside it, a sentence above it) uses it alone.

#include "ui/components/settings/settling_slider.h"
#include "util/time/clock.h"

#include <QWidget>

#include <functional>

class QLabel;

namespace fc::ui {

class StopSlider final : public QWidget {
    Q_OBJECT
public:
    StopSlider(Scheduler& scheduler, double min, double max, int divisions, QWidget* parent = nullptr);

    // A new range; the slider keeps its stop until the owner sets a value.
    void setRange(double min, double max, int divisions);
    double minimum() const { return m_min; }
    double maximum() const { return m_max; }
    // Shows `value` (clamped) without reporting it, unless the thumb is held; `readout` is what assistive
    // technology reads and the tooltip.
    void setValue(double value, const QString& readout);
    // The value of the slider's stop.
    double value() const;
    // The value the thumb's position stands for (ahead of value() while it is dragged without tracking).
    double position() const;
    SettlingSlider* slider() const { return m_slider; }

    std::function<void(double)> onChanged;
    std::function<void(double)> onReleased;

private:
    double valueAt(int stop) const;
    int stopOf(double value) const;
    // Tells assistive technology the value, its range and its readout.
    void present();

    double m_min, m_max;
    int m_stops;
    bool m_applying = false;
    SettlingSlider* m_slider;
};

// Moves `bubble` (a child of `host`) over the thumb of `slider`, inside the host's width: the value shown
// while the thumb is dragged.
void placeValueBubble(QLabel& bubble, const QSlider& slider, QWidget& host);

} // namespace fc::ui
