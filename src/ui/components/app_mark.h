#pragma once
// The application's mark: a rounded tile in the seed's primary colour with the equaliser glyph,
// optionally glowing (the halo) around it. Decoration only: hidden from accessibility.

#include <QGraphicsEffect>
#include <QWidget>

namespace fc::ui {

enum class AppMarkStyle { studio };

// The tile's glow: primary at 0.38, blur radius 0.45 × size, spread -0.06 × size (tighter than the
// tile). Drawn around the tile without taking layout space.
struct MarkHalo {
    double blurRadius = 0;
    double spread = 0;
    static MarkHalo forSize(int size) { return {0.45 * size, -0.06 * size}; }
    // How far the glow reaches beyond the tile's edge.
    double reach() const;
};

class AppMark final : public QWidget {
    Q_OBJECT
public:
    explicit AppMark(int size, bool halo = false, AppMarkStyle style = AppMarkStyle::studio, QWidget* parent = nullptr);

    int markSize() const { return m_size; }
    bool hasHalo() const { return m_halo; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_size;
    bool m_halo;
};

// Paints a blurred rounded-rectangle glow under the widget it is set on, outside its bounds.
class MarkHaloEffect final : public QGraphicsEffect {
    Q_OBJECT
public:
    MarkHaloEffect(int size, QObject* parent = nullptr);
    QRectF boundingRectFor(const QRectF& rect) const override;

protected:
    void draw(QPainter* painter) override;

private:
    int m_size;
    QImage m_cache;
    quint32 m_cachedColor = 0;
};

} // namespace fc::ui
