#pragma once
// The one slider under every settings control (the labelled slider, the sheets' stop sliders, the
// plan editors' sliders): a QSlider that changes only when the user means it and ends each change
// once.
//
// - The wheel over a slider without the keyboard focus is not the slider's: it passes on to the page
//   under it, which scrolls. A focused slider takes the wheel as it takes the arrow keys.
// - A drag ends when the thumb is let go. Wheel notches, keys and clicks on the track end when the
//   input has rested for kRest, so three notches are one change; a pending end comes at once when
//   the slider loses the focus or is hidden (on the next turn of the event loop, and not at all once
//   the slider is gone).
//
// Owners take every value from valueChanged as before and send what a change ends with from
// `settled`. A value set by the program (setValue) starts no change.

#include "util/time/clock.h"

#include <QSlider>

#include <memory>

namespace fc::ui {

class SettlingSlider final : public QSlider {
    Q_OBJECT
public:
    static constexpr Millis kRest{400};

    explicit SettlingSlider(Scheduler& scheduler, QWidget* parent = nullptr);
    ~SettlingSlider() override;

    // A change by wheel, keys or clicks waits for its input to rest.
    bool isSettling() const;

signals:
    // A change has ended at `value`: once per drag, or once per run of notches, keys or clicks.
    void settled(int value);

protected:
    void wheelEvent(QWheelEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void settleLater();
    void settleNow();

    Scheduler& m_scheduler;
    std::unique_ptr<Timer> m_rest;
};

} // namespace fc::ui
