/*
 * Supplies covers to views that paint their own items, without loading or drawing the same one at
 * each repaint. A downloaded picture comes from the pipeline: picture gives a null image until it
 * is ready and has the viewport repainted when it arrives. Generated art is drawn once by the
 * caller's function into a pixmap kept in m_art, which paintArt then only copies to the screen and
 * warmArt can fill ahead. The key functions at the end name such art by what it shows.
 */
#include "ui/art/painted_covers.h"

#include "ui/art/cover_image.h"
#include "ui/art/cover_pipeline.h"
#include "ui/art/folder_art.h"
#include "ui/components/component_rules.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace fc::ui {

QImage PaintedCovers::picture(CoverImagePipeline& covers, const std::optional<QString>& base, const std::optional<QString>& address,
                              double size, QWidget* viewport)
{
    const std::optional<QString> url = resolveCoverUrl(address, base);
    if (!url || !viewport)
        return {};
    const std::shared_ptr<CoverImageSource> source = covers.coverImageProvider(*url, coverDecodeBucket(size, viewport->devicePixelRatioF()));
    if (source->status() == CoverImageSource::Status::ready)
        return source->image();
    if (source->status() == CoverImageSource::Status::loading)
        source->want(); // on screen now: before the covers that were scrolled away
    // m_waiting lets a source be connected once; otherwise repaints during the wait could each add
    // another connection.
    if (source->status() == CoverImageSource::Status::idle && !m_waiting.contains(source->key())) {
        // One repaint when the picture arrives; the pipeline keeps the source.
        m_waiting.insert(source->key());
        QPointer<QWidget> target = viewport;
        QObject::connect(source.get(), &CoverImageSource::loaded, viewport, [target] {
            if (target)
                target->update();
        });
        // Resolved after connecting, so a load that finishes within this call still brings a
        // repaint.
        source->resolve();
    }
    return {};
}

void PaintedCovers::paintPicture(QPainter& painter, const QRectF& box, double radius, const QImage& picture)
{
    painter.save();
    QPainterPath clip;
    clip.addRoundedRect(box, radius, radius);
    painter.setClipPath(clip);
    paintCoverPicture(painter, box, picture);
    painter.restore();
}

QString PaintedCovers::fullKey(const QString& key, QSizeF size, double radius, double ratio)
{
    // Size, corner radius and pixel ratio all change the pixels, so each is part of the key: "k"
    // at 120 by 120, radius 8 and ratio 1.5 becomes "k|120x120|8|1.5".
    return key + QLatin1Char('|') + QString::number(size.width()) + QLatin1Char('x') + QString::number(size.height()) + QLatin1Char('|')
           + QString::number(radius) + QLatin1Char('|') + QString::number(ratio);
}

// The reference points into m_art, so use it before another call that may insert or evict.
const QPixmap& PaintedCovers::art(const QString& key, QSizeF size, double radius, double ratio, const Draw& draw)
{
    const QString full = fullKey(key, size, radius, ratio);
    auto it = m_art.find(full);
    if (it != m_art.end()) {
        // The counter serves as a clock: a higher stamp means a more recent use.
        it->used = ++m_uses;
        return it->pixmap;
    }
    if (m_art.size() >= m_capacity) {
        std::vector<quint64> uses;
        uses.reserve(std::size_t(m_art.size()));
        for (const Kept& kept : std::as_const(m_art))
            uses.push_back(kept.used);
        // Drops the less recently used half in one go, so a full store is not searched at each
        // insertion. With stamps 1 to 6 the middle one is 4, and 1, 2 and 3 go.
        const auto middle = uses.begin() + std::ptrdiff_t(uses.size() / 2);
        std::nth_element(uses.begin(), middle, uses.end());
        const quint64 oldest = *middle;
        m_art.removeIf([oldest](const auto& entry) { return entry.value().used < oldest; });
    }
    QPixmap pixmap((size * ratio).toSize());
    // Set before the painter opens, so that draw works in the same logical units as size.
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF local(QPointF(0, 0), size);
    QPainterPath clip;
    clip.addRoundedRect(local, radius, radius);
    painter.setClipPath(clip);
    draw(painter, local);
    // Ended before the pixmap is stored, because Qt copies a pixmap in full while it is being
    // painted on.
    painter.end();
    return m_art.insert(full, Kept{pixmap, ++m_uses})->pixmap;
}

void PaintedCovers::paintArt(QPainter& painter, const QString& key, const QRectF& box, double radius, double ratio, const Draw& draw)
{
    painter.drawPixmap(box.topLeft(), art(key, box.size(), radius, ratio, draw));
}

bool PaintedCovers::warmArt(const QString& key, QSizeF size, double radius, double ratio, const Draw& draw)
{
    // True means a drawing was made, so a caller can limit the work it does in one go.
    if (hasArt(key, size, radius, ratio))
        return false;
    art(key, size, radius, ratio, draw);
    return true;
}

bool PaintedCovers::hasArt(const QString& key, QSizeF size, double radius, double ratio) const
{
    // Leaves the use stamp alone, so asking does not protect art from eviction.
    return m_art.contains(fullKey(key, size, radius, ratio));
}

QString folderArtKey(const FolderArtSpec& spec)
{
    QStringList hues;
    for (const double hue : spec.hues)
        hues << QString::number(hue);
    // A missing bpm leaves its place empty, so the later parts cannot shift into it. Anything new
    // that alters the drawing belongs here too, or old art would be reused.
    return QStringLiteral("f|") + hues.join(QLatin1Char(',')) + QLatin1Char('|') + spec.glyph + QLatin1Char('|') + QString::number(spec.seed)
           + QLatin1Char('|') + (spec.bpm ? QString::number(*spec.bpm) : QString()) + QLatin1Char('|') + QString::number(spec.trackCount)
           + (spec.aiPending ? QStringLiteral("|ai") : QString());
}

QString monogramArtKey(const QString& title, const std::optional<QString>& colorSeed)
{
    // The "s|" prefix keeps these apart from the folder keys in the same store.
    return QStringLiteral("s|") + textKey(title) + QLatin1Char('|') + textKey(colorSeed.value_or(QString()));
}

} // namespace fc::ui
