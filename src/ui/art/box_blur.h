#pragma once
// The soft shadows and glows of the interface: three box blurs in each direction over an image's
// alpha, close to a Gaussian (three passes of radius r spread like a sigma of about r).

class QImage;

namespace fc::ui {

// What the blur reads beyond the image's edges: nothing (`transparent`, the shape fades out at the
// edges) or the edge pixels repeated (`extend`).
enum class BlurEdge { transparent, extend };

// Blurs the alpha of `image` (Format_Alpha8, or Format_ARGB32_Premultiplied, which comes out black
// with the blurred alpha: the colour goes on when the image is drawn) with passes of `radius`
// pixels; a radius below 1 leaves it as it is.
void boxBlurAlpha(QImage& image, int radius, BlurEdge edge = BlurEdge::transparent);

} // namespace fc::ui
