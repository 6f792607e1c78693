#pragma once
// A vertical list canvas whose rows the user rearranges by dragging them by their handles: rows are
// painted by the owner's delegate, the drag logic is SliverReorderableListState's (reached through
// state() for the hooks and outputs), and only the rows in view are laid out and registered, so a
// list of thousands of rows costs what its visible rows cost.
//
// Rows may also be widgets (buttons, hover, taps, long presses): the delegate makes one per row in
// view (createRowWidget), the list keeps it by the row's key while the row stays in view (so a row
// keeps its widget through reorders), hands it back on every layout (updateRowWidget) and places it
// over the row's rectangle, shifted with the drag. A press the row widget ignores reaches the list,
// so the delegate's drag handle still starts a drag. Rows may be of zero height, and their heights
// may change from frame to frame (extentsChanged); the content may end with an empty space as tall
// as the viewport (setBottomInsetFollowsViewport), so the last row too can scroll to the top.
//
// A finger scrolls the list: a touch that leaves the slop mostly up or down (and not by a row's handle)
// is taken from the row it pressed (which gets a release far outside itself, as for any press that
// moved off it) and moves the list, flinging on when let go; a touch on a flinging list only stops
// it. Touches that stay put or go sideways stay the rows' (taps, swipes).
//
// Home and End (with Ctrl too) go to the first and the last row, taking the focus along from a row.
//
// Optionally the list shows the insert gaps of desktop file drops (setOsDropController) and
// registers its visible rows by key in a RowGeometryRegistry (setRowGeometryRegistry). Every row is
// exposed to assistive technology with the move actions of reorderActions.

#include "ui/dragdrop/os_drop_widgets.h"
#include "ui/dragdrop/row_geometry.h"
#include "ui/dragdrop/sliver_reorderable_list_state.h"
#include "ui/dragdrop/touch_pan.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QMarginsF>
#include <QPixmap>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace fc::ui {

// The move a row's key makes: "Move up" for Alt+Up, "Move down" for Alt+Down (the key and the row's
// assistive action are one move).
QString reorderKeyAction(bool up);

// What the list shows: the owner's rows, each of its own height (a row's handle is the whole row by
// default).
class ReorderableListDelegate : public ReorderableItemsDelegate {
public:
    virtual double itemExtent(int index) const = 0;
    virtual void paintItem(QPainter& painter, const QRectF& rect, int index, const QWidget* context) const = 0;
    // The lifted copy under the pointer; by default the row over a shadow that grows with `lift`
    // (a row widget as the list's proxyPicture() shows it, a painted row by paintItem).
    virtual void paintProxy(QPainter& painter, const QRectF& rect, int index, double lift, const QWidget* context) const;
    // The row's name for assistive technology.
    virtual QString itemText(int index) const { return itemKey(index); }
    // The row's widget, parented to `parent`, or null for a painted row. Called when the row comes
    // into view; the list deletes the widget when the row leaves the view or the list.
    virtual QWidget* createRowWidget(int /*index*/, QWidget* /*parent*/) { return nullptr; }
    // The row at `index` is laid out again with its widget (its index or data may have changed).
    virtual void updateRowWidget(QWidget* /*widget*/, int /*index*/) {}
    // Whether widgets of rows that leave the view serve the rows that come into it, in place of new
    // ones: a jump across a long list then costs the new rows' data, not the making of their widgets.
    virtual bool reusesRowWidgets() const { return false; }
    // The widget's row left the view and the widget waits to serve another row: it drops all of the
    // row it showed (offsets, hover, presses, animations), as updateRowWidget may next hand it any
    // row, even the same one again. A widget that holds the focus, or whose row is dragged, is never
    // handed on: it stays with its row, out of view.
    virtual void recycleRowWidget(QWidget* /*widget*/) {}
};

class ReorderableList : public QAbstractScrollArea {
    Q_OBJECT
public:
    ReorderableList(ReorderableListDelegate& delegate, Scheduler& scheduler, AnimationDriver& driver, QWidget* parent = nullptr);
    ~ReorderableList() override;

    SliverReorderableListState& state() { return m_state; }
    ReorderableListDelegate& delegate() const { return m_delegate; }

    // The delegate's rows changed: lays out again. A new count, or the dragged row no longer at
    // its index, cancels a drag under way.
    void reload();
    void setPadding(const QMarginsF& padding);
    void setOsDropController(OsDropController* controller);
    void setRowGeometryRegistry(RowGeometryRegistry* registry);
    // The id a row registers under in the geometry registry (its key by default).
    void setRowGeometryIdOf(std::function<QString(const QString& key)> idOf);
    // Adds an empty space as tall as the viewport after the last row.
    void setBottomInsetFollowsViewport(bool on);
    // The delegate's row heights changed, nothing else: lays out again without touching a drag.
    void extentsChanged();
    // The widget of a row in view, by key; null for a painted row or one out of view (even when its
    // widget stays with it there: the one that holds the focus, or the dragged row's).
    QWidget* rowWidget(const QString& key) const;
    // Spare row widgets are dropped, not handed to rows any more (the delegate makes another kind).
    void dropSpareRowWidgets();
    // The row's index by key; -1 for a key that is not in the list.
    int indexOfKey(const QString& key) const { return m_keyIndex.value(key, -1); }
    // Scrolls the row of that key into view and gives the keyboard focus to its widget (or to its
    // first control Tab stops at); false when the list holds no such row or nothing of it takes the
    // focus.
    bool focusRow(const QString& key, Qt::FocusReason reason = Qt::OtherFocusReason);

    int count() const { return int(m_keys.size()); }
    // A row's laid-out rectangle in viewport coordinates (insert gaps included, reorder shifts not).
    QRectF itemRect(int index) const;
    std::optional<int> indexAt(QPointF viewportPosition) const;
    // A row's laid-out rectangle in window coordinates, by key; none while it is not in view.
    std::optional<QRectF> windowRectFor(const QString& key) const;
    double scrollOffset() const { return m_scrollY; }
    // Jumps to `offset` (clamped to the scroll range); stops a scroll animation under way.
    void scrollToOffset(double offset);
    // Moves to `offset` (clamped as it goes) over `duration` on `easing`, then calls `onDone`. Without
    // motion (reduced motion, animations off, no duration) it jumps and calls `onDone` at once. Any
    // other scroll (the user's, scrollToOffset, a new animation) stops it without calling `onDone`.
    void animateToOffset(double offset, Millis duration, Easing easing, std::function<void()> onDone = {});
    bool isScrollAnimating() const;
    // The largest scroll offset.
    double maxScrollOffset() const;
    // The dragged row widget's picture, taken when it was lifted; null for a painted row and while
    // nothing is dragged.
    const QPixmap& proxyPicture() const;
    // The insert gap shown (or closing) before row `index`, or null.
    OsDropInsertGap* insertGap(int index) const;

signals:
    // The user scrolled the list (wheel, scroll bar, keys); never for the owner's own scrolls.
    void userScrolled();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Watches the mouse events made up from touches on the rows (the application's), for scrolling
    // by finger.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Tab leaving a row goes on to the next row (Shift+Tab to the previous one), scrolling a row out
    // of view into it: rows off screen have no widgets in the focus chain until they are shown.
    bool focusNextPrevChild(bool next) override;

private:
    class CanvasRow;
    friend class ReorderableListAccessible;
    friend class ReorderableRowAccessible;

    // The row whose widget holds the keyboard focus, or -1.
    int indexOfFocusedRow() const;
    // Ends the list's hold of the pointer taken for a drag by a handle.
    void releasePointer();
    // Scrolls the least that shows row `index` whole (its top when it is taller than the view).
    void revealItem(int index);
    double contentTop(int index) const;
    void setScrollOffset(double offset);
    // A made-up mouse event of a touch on the rows; true when the list took it.
    bool touchPanEvent(QWidget* receiver, QMouseEvent* event);
    double contentHeight() const;
    void relayout();
    void syncRows();
    void placeBands();
    void updateBands();
    void clearAccessibleRows();
    void computeTops();
    // Makes, keeps or drops the row widgets of the rows in view and places them.
    void placeRowWidgets();
    // Whether the widget of row `key` stays with its row out of view: it holds the focus (which
    // hiding it would move), or its row is dragged.
    bool keepsRowWidget(const QString& key, const QWidget* widget) const;
    // A widget for row `index`: a spare one when the delegate reuses them, else a new one.
    QWidget* takeRowWidget(int index);
    // Widgets of rows that left the view in a pass not caused by a scroll become spares once the
    // event loop has turned.
    void keepLeftRows();
    // Hides the spares beyond what a jump needs and drops the rest.
    void trimSpareRows();
    QString geometryId(const QString& key) const { return m_geometryIdOf ? m_geometryIdOf(key) : key; }
    // Repaints only what moved since the last paint: rows whose shift or emptiness changed, and the
    // proxy's old and new places.
    void invalidateChanged();
    QRectF proxyPaintRect() const;
    // Row `index` as it is drawn now: shifted by the drag, empty while lifted.
    ReorderPaintRecord::Drawn drawnRow(int index) const;

    ReorderPaintRecord m_drawn;

    ReorderableListDelegate& m_delegate;
    Scheduler& m_scheduler;
    AnimationDriver& m_driver;
    TouchPanTracker m_touchPan;
    std::uint64_t m_touchPressTime = 0;
    bool m_touchStopsFling = false; // the touch landed on a flinging list: it is the list's alone
    bool m_flinging = false;
    bool m_touchForwarding = false;
    SliverReorderableListState m_state;
    QMarginsF m_padding;
    QStringList m_keys;
    QHash<QString, int> m_keyIndex;
    std::vector<double> m_tops; // prefix sums of the extents
    double m_scrollY = 0;
    std::unique_ptr<Animation> m_scrollAnimation;
    ReorderScrollBar m_scrollBar;
    int m_first = 0, m_last = -1; // rows in view
    QSet<QString> m_registered;

    QPointer<OsDropController> m_osDrop;
    std::map<int, OsDropInsertGap*> m_bands;

    RowGeometryRegistry* m_geometry = nullptr;
    std::unordered_map<QString, std::unique_ptr<CanvasRow>> m_geometryRows;

    std::function<QString(const QString&)> m_geometryIdOf;
    bool m_bottomInsetFollowsViewport = false;
    std::unordered_map<QString, QPointer<QWidget>> m_rowWidgets;
    // Widgets of rows that left the view, ready for rows that come into it (hidden between passes).
    std::vector<QPointer<QWidget>> m_spareRows;
    // Widgets of rows that left the view in a pass that their own event may have caused (a click
    // that changed the list): hidden, and spares only after that event is done.
    std::vector<QPointer<QWidget>> m_leftRows;
    bool m_keepScheduled = false;
    // Set while a scroll lays the rows out: no row's own event is under way, so the widgets of rows
    // that leave the view serve the rows that come into it in the same pass.
    bool m_scrolling = false;
    QString m_proxyKey;
    QPixmap m_proxyPixmap; // the dragged row widget as it looked when lifted

    ReorderPointer m_press;

    QHash<int, unsigned> m_accessibleRows; // row index → accessibility id
};

} // namespace fc::ui
