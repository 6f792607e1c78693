/*
 * Supplies easing curves for drag animations and the next scroll offset while a dragged proxy
 * overlaps an edge of its view. Nothing is kept between calls: the caller passes the present
 * offset and gets the next one, or none when the view should rest. Both curves clamp their input
 * to 0..1, so time past the end cannot overshoot.
 */
#include "ui/dragdrop/drag_motion.h"

#include <algorithm>
#include <cmath>

namespace fc::ui {

double easeOut(double t)
{
    t = std::clamp(t, 0.0, 1.0);
    // Solve x(s) = t for the curve parameter s, then return y(s); control points (0,0) (0.58,1).
    const auto coord = [](double s, double p1, double p2) {
        const double u = 1 - s;
        return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
    };
    double lo = 0, hi = 1;
    // x(s) rises steadily from 0 to 1, so bisection finds s; forty halvings leave an interval of
    // about 1e-12.
    for (int i = 0; i < 40; ++i) {
        const double mid = (lo + hi) / 2;
        (coord(mid, 0.0, 0.58) < t ? lo : hi) = mid;
    }
    return coord((lo + hi) / 2, 0.0, 1.0);
}

double easeOutCubic(double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return 1 - std::pow(1 - t, 3);
}

std::optional<double> listAutoScrollStep(const ScrollPort& port, double proxyStart, double proxyEnd)
{
    double target = port.offset;
    if (proxyEnd > port.viewEnd && port.offset < port.maxOffset)
        target = std::min(port.maxOffset, port.offset + (proxyEnd - port.viewEnd));
    else if (proxyStart < port.viewStart && port.offset > port.minOffset)
        target = std::max(port.minOffset, port.offset - (port.viewStart - proxyStart));
    if (target == port.offset)
        return std::nullopt;
    return target;
}

std::optional<double> gridAutoScrollStep(const ScrollPort& port, double proxyTop, double proxyBottom)
{
    double target = port.offset;
    if (proxyBottom > port.viewEnd && port.offset < port.maxOffset)
        target = std::min(port.maxOffset, port.offset + std::min(kGridAutoScrollMaxStep, proxyBottom - port.viewEnd));
    else if (proxyTop < port.viewStart && port.offset > port.minOffset)
        target = std::max(port.minOffset, port.offset - std::min(kGridAutoScrollMaxStep, port.viewStart - proxyTop));
    // An overshoot of 12 scrolls by 5, while 0.4 left before maxOffset counts as arrived.
    if (std::abs(target - port.offset) < 1)
        return std::nullopt;
    return target;
}

} // namespace fc::ui
