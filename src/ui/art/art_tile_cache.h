#pragma once
// Generated tiles are pure functions of their description and size, and long lists repaint the same
// tiles on every frame of a scroll; so a tile is painted once per description and device size into
// a process-wide picture cache (48 MiB, least recently used out) and copied from there afterwards.

#include <QBrush>
#include <QRectF>
#include <QString>

#include <functional>

class QPainter;

namespace fc::ui {

inline constexpr qint64 kArtTileCacheBytes = 48LL * 1024 * 1024;

// Paints `paint` (which draws into a box at the origin of the size given) through the cache under
// `key`. Painters that rotate or shear, and boxes too small or too large for caching, paint directly.
void paintCachedTile(QPainter& painter, const QRectF& box, const QString& key,
                     const std::function<void(QPainter&, const QRectF&)>& paint);

// Fills `box` with `brush` in bands of at most 64 device rows. The raster engine hands fills of
// more rows to worker threads, and on tiles this small the hand-off costs more than it saves.
void fillInBands(QPainter& painter, const QRectF& box, const QBrush& brush);

// Empties the cache (benchmarks measure the first frame with it).
void clearArtTileCache();

} // namespace fc::ui
