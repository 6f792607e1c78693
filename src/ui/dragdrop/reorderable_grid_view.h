#pragma once
// A scrolling grid canvas whose tiles the user rearranges by dragging them by their handles. Tiles
// are painted by the owner's delegate at slots of a regular layout (any slot's place is known
// without the tile); the drag logic is ReorderableGridStateMixin's (reached through state() for the
// hooks and onReorder). Only the tiles in view are registered.

#include "ui/dragdrop/reorderable_grid_state.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QMarginsF>

#include <optional>

namespace fc::ui {

// What the grid shows: the owner's tiles (a tile's handle is the whole tile by default).
class ReorderableGridDelegate : public ReorderableItemsDelegate {
public:
    virtual void paintTile(QPainter& painter, const QRectF& rect, int index, const QWidget* context) const = 0;
    // The proxy under the pointer; by default the tile over a shadow.
    virtual void paintProxy(QPainter& painter, const QRectF& rect, int index, const QWidget* context) const;
};

// A regular tile layout: as many columns of at most `maxTileWidth` as fit, tiles `tileAspect`
// (width / height) plus `extraHeight` high, `spacing` apart, inside `padding`.
struct GridTileLayout {
    double maxTileWidth = 180;
    double tileAspect = 1.0;
    double extraHeight = 0;
    double spacing = 12;
    QMarginsF padding{16, 16, 16, 16};

    int columns(double width) const;
    QSizeF tileSize(double width) const;
    // The slot of `index` in content coordinates.
    QRectF slotRect(int index, double width) const;
    double contentHeight(int count, double width) const;
};

class ReorderableSliverGridView : public QAbstractScrollArea {
    Q_OBJECT
public:
    ReorderableSliverGridView(ReorderableGridDelegate& delegate, Scheduler& scheduler, AnimationDriver& driver,
                              QWidget* parent = nullptr);

    ReorderableGridStateMixin& state() { return m_state; }
    void reload();
    void setTileLayout(const GridTileLayout& layout);
    const GridTileLayout& tileLayout() const { return m_layout; }

    int count() const { return int(m_keys.size()); }
    // A tile's slot in viewport coordinates.
    QRectF tileRect(int index) const;
    std::optional<int> indexAt(QPointF viewportPosition) const;
    double scrollOffset() const { return m_scrollY; }
    void scrollToOffset(double offset);

protected:
    // Input: a press on a handle arms a drag, Escape drops it.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // The tiles in view, laid out and painted.
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void relayout();
    void syncTiles();
    // Repaints only what moved since the last paint: tiles whose shift or emptiness changed, and the
    // proxy's old and new places.
    void invalidateChanged();
    QRectF proxyPaintRect() const;
    // Tile `index` as it is drawn now: shifted by the drag, empty while lifted.
    ReorderPaintRecord::Drawn drawnTile(int index) const;

    ReorderableGridDelegate& m_delegate;
    ReorderableGridStateMixin m_state;
    GridTileLayout m_layout;
    QStringList m_keys;
    double m_scrollY = 0;
    ReorderScrollBar m_scrollBar;
    int m_first = 0, m_last = -1;
    ReorderPointer m_press;
    ReorderPaintRecord m_drawn;
};

} // namespace fc::ui
