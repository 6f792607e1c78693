#include "screens/stage/stage_shadow.h"

#include "ui/art/box_blur.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <list>

namespace fc::screens {

const StageShadow& stageShadowFor(int side)
{
    // A few sides are kept: resizing walks through many, the stage shows one at a time.
    static std::list<std::pair<int, StageShadow>> cache;
    for (auto it = cache.begin(); it != cache.end(); ++it) {
        if (it->first == side) {
            cache.splice(cache.begin(), cache, it);
            return cache.front().second;
        }
    }
    constexpr int kBlur = 40, kSpread = -8, kOffset = 16;
    // Blurred at a quarter of the size: the shadow has no detail to lose.
    constexpr int kScale = 4;
    const int margin = kBlur;
    const int body = std::max(1, side + 2 * kSpread);
    const int full = body + 2 * margin;
    const int small = std::max(1, full / kScale);
    QImage alpha(small, small, QImage::Format_Alpha8);
    alpha.fill(0);
    {
        QPainter painter(&alpha);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, int(0.45 * 255)));
        const double s = double(small) / full;
        painter.drawRoundedRect(QRectF(margin * s, margin * s, body * s, body * s), kStageArtRadius * s, kStageArtRadius * s);
    }
    // Blur 40 is a sigma of about 23 px; three box passes of radius r give a sigma of about r.
    ui::boxBlurAlpha(alpha, std::max(1, int(std::lround(23.0 / kScale))), ui::BlurEdge::extend);
    QImage shadow(full, full, QImage::Format_ARGB32_Premultiplied);
    shadow.fill(Qt::transparent);
    {
        QPainter painter(&shadow);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QImage tinted(alpha.size(), QImage::Format_ARGB32_Premultiplied);
        tinted.fill(Qt::black);
        QPainter mask(&tinted);
        mask.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        mask.drawImage(0, 0, alpha);
        mask.end();
        painter.drawImage(QRect(0, 0, full, full), tinted);
    }
    cache.emplace_front(side, StageShadow{std::move(shadow), QPoint(-kSpread - margin, -kSpread - margin + kOffset)});
    if (cache.size() > 4)
        cache.pop_back();
    return cache.front().second;
}

} // namespace fc::screens
