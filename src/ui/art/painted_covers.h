#pragma once
// What the long lists of songs and folders share to paint covers: the picture at a cover's address
// (asked for once; the list repaints when it arrives) and generated art clipped to its rounded
// corners, drawn once per look and size and kept. A list may warm the art of items a scroll is about
// to bring in, so the frame that shows them only copies pixels.

#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QRectF>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class QPainter;
class QWidget;

namespace fc::ui {

class CoverImagePipeline;
struct FolderArtSpec;

class PaintedCovers {
public:
    using Draw = std::function<void(QPainter&, const QRectF&)>;

    // At most `capacity` looks are kept; when the cache is full, the half used longest ago goes (the
    // looks in view stay, so a full cache does not redraw a whole view in one frame).
    explicit PaintedCovers(int capacity) : m_capacity(capacity) {}

    // The decoded picture at `address` (resolved against `base`) for a cover `size` wide, or a null
    // image while none is ready; the first ask starts the load and repaints `viewport` when it lands.
    // Asked while it paints, so a picture still waiting to be fetched goes before those scrolled away.
    QImage picture(CoverImagePipeline& covers, const std::optional<QString>& base, const std::optional<QString>& address,
                   double size, QWidget* viewport);

    // Paints a cover's picture in `box`, clipped to its rounded corners.
    static void paintPicture(QPainter& painter, const QRectF& box, double radius, const QImage& picture);

    // Paints the art of `key` in `box`, drawing it first when it is not kept yet.
    void paintArt(QPainter& painter, const QString& key, const QRectF& box, double radius, double ratio, const Draw& draw);
    // Draws the art of `key` into the cache without painting it; false when it was kept already.
    bool warmArt(const QString& key, QSizeF size, double radius, double ratio, const Draw& draw);
    bool hasArt(const QString& key, QSizeF size, double radius, double ratio) const;

private:
    const QPixmap& art(const QString& key, QSizeF size, double radius, double ratio, const Draw& draw);
    static QString fullKey(const QString& key, QSizeF size, double radius, double ratio);

    struct Kept {
        QPixmap pixmap;
        quint64 used = 0; // the use count at its last use
    };

    int m_capacity;
    QHash<QString, Kept> m_art;
    quint64 m_uses = 0;
    QSet<QString> m_waiting;
};

// The keys of the two generated looks: everything that changes the picture is in them.
QString folderArtKey(const FolderArtSpec& spec);
QString monogramArtKey(const QString& title, const std::optional<QString>& colorSeed);

} // namespace fc::ui
