/*
 * Follows one touch from press() to release() or cancel(), letting move() settle whether it pans.
 * The caller takes the travel with takeDelta() before release(), since outside panning it gives 0.
 * The speed that release() returns goes to flingFor(), which makes a distance and a duration of
 * it.
 */
#include "ui/dragdrop/touch_pan.h"

#include <algorithm>
#include <cmath>

namespace fc::ui {

namespace {
// The speed is read over the last samples of this span: older ones tell of a finger that has
// slowed down or turned since.
constexpr Millis kVelocityWindow{100};
constexpr double kMinFlingSpeed = 250;  // px/s
constexpr double kMaxFlingSpeed = 8000; // px/s
constexpr double kDeceleration = 3000;  // px/s²
} // namespace

void TouchPanTracker::press(QPointF at, Millis time)
{
    m_phase = Phase::pending;
    m_start = at;
    // Counted from the press, so the first delta of a pan includes the slop: pressed at 100 and
    // decided at 112, it is 12.
    m_consumedY = at.y();
    m_lastY = at.y();
    m_samples.clear();
    record(at, time);
}

TouchPanTracker::Phase TouchPanTracker::move(QPointF at, Millis time, double slop)
{
    if (m_phase == Phase::idle || m_phase == Phase::declined)
        return m_phase;
    record(at, time);
    m_lastY = at.y();
    if (m_phase == Phase::pending) {
        const double dx = std::abs(at.x() - m_start.x());
        const double dy = std::abs(at.y() - m_start.y());
        // With a slop of 10, a move by (9, 9) stays pending, (10, 4) is declined and (4, 10) pans.
        if (dx < slop && dy < slop)
            return m_phase;
        m_phase = dy >= dx ? Phase::panning : Phase::declined;
    }
    return m_phase;
}

std::optional<double> TouchPanTracker::release(QPointF at, Millis time)
{
    const bool panning = m_phase == Phase::panning;
    if (panning && (m_samples.empty() || m_samples.back().time != time || m_samples.back().y != at.y())) {
        record(at, time);
        m_lastY = at.y();
    }
    const double speed = panning ? velocity() : 0.0;
    m_phase = Phase::idle;
    m_samples.clear();
    return panning ? std::optional<double>(speed) : std::nullopt;
}

void TouchPanTracker::cancel()
{
    m_phase = Phase::idle;
    m_samples.clear();
}

double TouchPanTracker::takeDelta()
{
    if (m_phase != Phase::panning)
        return 0;
    const double delta = m_lastY - m_consumedY;
    m_consumedY = m_lastY;
    return delta;
}

void TouchPanTracker::record(QPointF at, Millis time)
{
    m_samples.push_back({at.y(), time});
    // Two samples stay however far apart they are: times 0, 50 and 160 leave 50 and 160.
    while (m_samples.size() > 2 && m_samples.back().time - m_samples.front().time > kVelocityWindow)
        m_samples.pop_front();
}

double TouchPanTracker::velocity() const
{
    if (m_samples.size() < 2)
        return 0;
    const Sample& first = m_samples.front();
    const Sample& last = m_samples.back();
    const auto span = (last.time - first.time).count();
    if (span <= 0)
        return 0;
    return (last.y - first.y) * 1000.0 / double(span);
}

std::optional<Fling> flingFor(double velocity)
{
    const double speed = std::min(std::abs(velocity), kMaxFlingSpeed);
    // A NaN passes through std::min and does not compare as below the minimum, so the finite check
    // has to stop it.
    if (!std::isfinite(velocity) || speed < kMinFlingSpeed)
        return std::nullopt;
    const double seconds = speed / kDeceleration;
    // 3000 px/s runs for 1 s over 1000 px; the cap of 8000 px/s gives about 2.7 s and 7111 px.
    const double distance = speed * seconds / 3.0;
    return Fling{velocity < 0 ? -distance : distance, Millis(std::llround(seconds * 1000))};
}

} // namespace fc::ui
