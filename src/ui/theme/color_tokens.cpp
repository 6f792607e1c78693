/*
 * Works on colours packed as 0xAARRGGBB: measures their luminance and contrast, converts them to
 * and from HSL, and mixes or fades them. readableOnDark joins the first two: it takes a colour
 * into HSL, raises the lightness step by step and converts each candidate back to measure its
 * contrast. The functions share no state, so they can be called in any order.
 */
#include "ui/theme/color_tokens.h"

#include <algorithm>
#include <cmath>

namespace fc::ui {

namespace {

double linearize(double x) { return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4); }

double channel(quint32 argb, int shift) { return double((argb >> shift) & 255) / 255.0; }

int to8Bit(double x) { return int(std::lround(std::clamp(x, 0.0, 1.0) * 255.0)); }

} // namespace

double relativeLuminance(quint32 argb)
{
    return 0.2126 * linearize(channel(argb, 16)) + 0.7152 * linearize(channel(argb, 8)) +
           0.0722 * linearize(channel(argb, 0));
}

double contrastRatio(quint32 a, quint32 b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Hsl hslFromArgb(quint32 argb)
{
    const double r = channel(argb, 16);
    const double g = channel(argb, 8);
    const double b = channel(argb, 0);
    const double max = std::max({r, g, b});
    const double min = std::min({r, g, b});
    const double delta = max - min;
    Hsl hsl;
    hsl.lightness = (max + min) / 2;
    // A grey has no hue, and going on would divide by zero, so hue and saturation stay 0.
    if (delta == 0)
        return hsl;
    hsl.saturation = delta / (1 - std::abs(2 * hsl.lightness - 1));
    double hue;
    // The largest channel sets the base angle: red 0, green 120, blue 240 degrees. The difference
    // of the other two shifts it by up to 60 either way.
    if (max == r)
        hue = 60 * std::fmod((g - b) / delta, 6);
    else if (max == g)
        hue = 60 * ((b - r) / delta + 2);
    else
        hue = 60 * ((r - g) / delta + 4);
    // std::fmod keeps the sign of its dividend, so a red leaning to blue is negative here:
    // 0xFFFF0080 gives about -30.1 and is stored as 329.9.
    hsl.hue = hue < 0 ? hue + 360 : hue;
    hsl.saturation = std::clamp(hsl.saturation, 0.0, 1.0);
    return hsl;
}

quint32 argbFromHsl(const Hsl& hsl, int alpha)
{
    const double chroma = (1 - std::abs(2 * hsl.lightness - 1)) * hsl.saturation;
    // The double fmod brings a negative hue into range too, then scales it to a sextant: -30
    // becomes 330, then 5.5.
    const double h = std::fmod(std::fmod(hsl.hue, 360) + 360, 360) / 60;
    const double x = chroma * (1 - std::abs(std::fmod(h, 2) - 1));
    const double m = hsl.lightness - chroma / 2;
    double r = 0, g = 0, b = 0;
    if (h < 1) {
        r = chroma, g = x;
    } else if (h < 2) {
        r = x, g = chroma;
    } else if (h < 3) {
        g = chroma, b = x;
    } else if (h < 4) {
        g = x, b = chroma;
    } else if (h < 5) {
        r = x, b = chroma;
    } else {
        r = chroma, b = x;
    }
    return (quint32(std::clamp(alpha, 0, 255)) << 24) | (quint32(to8Bit(r + m)) << 16) |
           (quint32(to8Bit(g + m)) << 8) | quint32(to8Bit(b + m));
}

quint32 readableOnDark(quint32 color, quint32 against, double minRatio)
{
    if (contrastRatio(color, against) >= minRatio)
        return color;
    const int alpha = int(color >> 24);
    Hsl hsl = hslFromArgb(color);
    if (hsl.saturation < 0.25)
        hsl.saturation = std::clamp(hsl.saturation + 0.15, 0.0, 1.0);
    constexpr double kMaxLightness = 0.94;
    // The first candidate has the colour's own lightness, because the raised saturation may
    // already change the contrast.
    for (double lightness = hsl.lightness; lightness <= kMaxLightness; lightness += 0.02) {
        const quint32 candidate = argbFromHsl({hsl.hue, hsl.saturation, lightness}, alpha);
        if (contrastRatio(candidate, against) >= minRatio)
            return candidate;
    }
    return argbFromHsl({hsl.hue, hsl.saturation, kMaxLightness}, alpha);
}

quint32 lerpArgb(quint32 a, quint32 b, double t)
{
    quint32 out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const double from = double((a >> shift) & 255);
        const double to = double((b >> shift) & 255);
        // Without the clamp, a `t` outside 0..1 could push a value past 8 bits and into the
        // neighbouring channel.
        out |= quint32(std::clamp(std::lround(from + (to - from) * t), 0L, 255L)) << shift;
    }
    return out;
}

QColor fadedColor(quint32 argb, double factor)
{
    QColor color = QColor::fromRgba(argb);
    color.setAlphaF(float(color.alphaF() * std::clamp(factor, 0.0, 1.0)));
    return color;
}

quint32 blendOver(quint32 top, double opacity, quint32 under)
{
    const QColor a = QColor::fromRgba(top);
    const QColor b = QColor::fromRgba(under);
    // Only `opacity` weighs the top colour; its own alpha is not used. At 0.5, 255 over 0 gives
    // 127.5, rounded to 128.
    const auto mix = [opacity](int x, int y) { return int(std::lround(y + (x - y) * opacity)); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()), b.alpha()).rgba();
}

quint32 withOpacity(quint32 argb, double opacity)
{
    // The old alpha is masked off, not multiplied in: 0.38 gives 96.9, stored as 97.
    return (quint32(std::lround(std::clamp(opacity, 0.0, 1.0) * 255.0)) << 24) | (argb & 0x00FFFFFF);
}

} // namespace fc::ui
