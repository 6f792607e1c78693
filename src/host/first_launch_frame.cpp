/*
 * Computes the frame as a 92 % rectangle centred in the visible area, or a fixed 800x600 at the
 * origin when none is given.
 */
#include "first_launch_frame.h"

#include <cmath>

namespace fc::host {

QRect firstLaunchFrame(std::optional<QRectF> visibleArea)
{
    if (!visibleArea)
        return QRect(0, 0, 800, 600);
    const double width = visibleArea->width();
    const double height = visibleArea->height();
    // With 1920x1040 at 0,0, w is 1766 and h is 957, so x is 77 and y is 42 (41.5 rounded up).
    const double w = std::round(0.92 * width); // std::round rounds halves away from zero
    const double h = std::round(0.92 * height);
    const double x = visibleArea->x() + std::round((width - w) / 2.0);
    const double y = visibleArea->y() + std::round((height - h) / 2.0);
    return QRect(static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h));
}

} // namespace fc::host
