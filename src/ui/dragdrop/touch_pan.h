#pragma once
// Scrolling a list by finger where its rows read their own touches (taps that only reveal, sideways
// swipes, presses on buttons): the rows keep every touch that stays within the slop or leaves it
// sideways, and a touch that leaves it mostly up or down is the list's, which follows the finger
// and flings on at the speed it was let go.

#include "util/time/clock.h"

#include <QPointF>

#include <deque>
#include <optional>

namespace fc::ui {

class TouchPanTracker {
public:
    enum class Phase { idle, pending, panning, declined };

    void press(QPointF at, Millis time);
    // The phase after the move. Past the slop it is decided for good: panning when the finger went
    // at least as far up or down as sideways, declined otherwise.
    Phase move(QPointF at, Millis time, double slop);
    // Ends the touch; the speed (px/s, downwards positive) to fling with when it was panning.
    std::optional<double> release(QPointF at, Millis time);
    void cancel();

    Phase phase() const { return m_phase; }
    // How far the finger moved down since the last call while panning (the list scrolls up by it).
    double takeDelta();

private:
    struct Sample {
        double y;
        Millis time;
    };
    void record(QPointF at, Millis time);
    double velocity() const;

    Phase m_phase = Phase::idle;
    QPointF m_start;
    double m_consumedY = 0;
    double m_lastY = 0;
    std::deque<Sample> m_samples;
};

// How a fling runs on: `distance` (px, in the direction of the finger's travel) over `duration`,
// decelerating from the finger's speed (an ease-out-cubic starts at three times its mean speed).
struct Fling {
    double distance = 0;
    Millis duration{0};
    bool operator==(const Fling&) const = default;
};
// None below a slow release (a finger that stopped before it was lifted).
std::optional<Fling> flingFor(double velocity);

} // namespace fc::ui
