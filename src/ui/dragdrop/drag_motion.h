#pragma once
// Curves and edge scrolling shared by the reorderable list and grid.

#include <optional>

namespace fc::ui {

// The standard ease-out curve: cubic Bézier (0, 0, 0.58, 1).
double easeOut(double t);
// 1 − (1 − t)³.
double easeOutCubic(double t);

// The scroll view and the dragged proxy along the scroll axis, in one coordinate system.
struct ScrollPort {
    double offset = 0;
    double minOffset = 0;
    double maxOffset = 0;
    double viewStart = 0;
    double viewEnd = 0;
};

// The list's edge scrolling: while the proxy reaches past an edge of the view (and the view can
// still scroll that way), each step scrolls by the depth of the overlap, so the deeper the proxy
// reaches the faster the view moves. Steps take 1 s / kListAutoScrollVelocity. Tests the end edge
// first. None when the view would not move.
inline constexpr double kListAutoScrollVelocity = 50;
std::optional<double> listAutoScrollStep(const ScrollPort& port, double proxyStart, double proxyEnd);

// The grid's edge scrolling: down first, then up; a step is the overshoot, at most 5 pixels, and
// none when it would move the view by less than 1 pixel. Each step takes 14 ms.
inline constexpr double kGridAutoScrollMaxStep = 5;
std::optional<double> gridAutoScrollStep(const ScrollPort& port, double proxyTop, double proxyBottom);

} // namespace fc::ui
