#pragma once
// The queue header's rules, without widgets: the clear question's text and the stops of the
// timeline's bottom fade.

#include <QBrush>
#include <QString>

namespace fc::screens {

// "This removes all <n> song(s) from the play queue."
QString clearQueueBody(int count);

inline constexpr double kBottomFadeExtent = 56;
// The bottom fade of a timeline `height` high as stops of a vertical alpha gradient over its height
// (1 opaque, 0 transparent): opaque down to height - 56, transparent at the bottom; none at 112 px
// or less.
QGradientStops bottomFadeStops(double height);

} // namespace fc::screens
