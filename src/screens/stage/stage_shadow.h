#pragma once
// The stage's artwork shadow, blurred apart from the widgets that draw it.

#include <QImage>
#include <QPoint>

namespace fc::screens {

// The corner radius of the stage's artwork, which its shadow follows.
inline constexpr double kStageArtRadius = 12;

// The drop shadow of a square of `side` px with corners of 12 (black at 45 %, blur 40, spread −8,
// 16 down), blurred once per side and kept; `origin` is where the image's top-left corner goes
// relative to the square's.
struct StageShadow {
    QImage image;
    QPoint origin;
};
const StageShadow& stageShadowFor(int side);

} // namespace fc::screens
