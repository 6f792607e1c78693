#pragma once
// The generated picture of a song, break or dance without a picture of its own: a gradient in the
// colour of its dance, a highlight and rings placed by the hash of its text, and its initials. The
// same texts give the same picture on every device.

#include <QColor>
#include <QRectF>
#include <QString>
#include <QWidget>

class QPainter;

namespace fc::ui {

// Box coordinates of a tile: (-1, -1) is the top-left corner, (0, 0) the centre, (1, 1) the
// bottom-right corner.
QPointF boxPoint(const QRectF& box, double x, double y);

// The rings of a tile: concentric circles around one corner, chosen with the spacing by `seed`.
// Nothing on tiles whose shortest side is below 24 px.
void paintArtRings(QPainter& painter, const QRectF& box, quint32 seed);
// Strokes one look of the rings of tiles `size` large at `ratio` device pixels a point that is not
// kept yet, so the first tiles drawn at that size find them all; false once each look of that size
// was met once, and at once for tiles whose sixteen looks would not fit the cache together.
bool warmArtRings(QSizeF size, double ratio);
// How many rings a tile of shortest side `side` gets for `seed` (0 below 24 px).
int artRingCount(double side, quint32 seed);

// The centred box the initials are fitted into: 0.42 of the height high, 0.28 (one user-perceived
// character) or 0.44 (more) of the width wide.
QRectF generatedInitialsBox(const QRectF& box, const QString& initials);

// `colorSeed` tints the tile with its dance colour; `seed` places the highlight and the rings and,
// when it differs from `colorSeed`, jitters the hue by -10..+10 degrees; `initials` may be empty.
void paintGeneratedArt(QPainter& painter, const QRectF& box, const QString& colorSeed, const QString& seed,
                       const QString& initials);

// The plain colour that stands in for the picture of the same seeds while it is not drawn yet: its
// gradient's hue at about its mean tone.
QColor generatedArtStandIn(const QString& colorSeed, const QString& seed);

// The picture as a widget; it fills its rectangle (callers keep it square).
class GeneratedArt final : public QWidget {
public:
    GeneratedArt(QString colorSeed, QString seed, QString initials, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_colorSeed;
    QString m_seed;
    QString m_initials;
};

} // namespace fc::ui
