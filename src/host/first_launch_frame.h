#pragma once
// The frame of a main window that has no saved frame: 92 % of the screen's visible area, centred.

#include <QRect>
#include <QRectF>

#include <optional>

namespace fc::host {

// `visibleArea` is the primary screen's available geometry, or none when there is no screen.
// Sizes and centring offsets are rounded separately, halves away from zero, so the result is in
// whole pixels whenever the visible area is.
QRect firstLaunchFrame(std::optional<QRectF> visibleArea);

} // namespace fc::host
