#pragma once
// What the reorderable list and grid share, so both move their items one way: an item as the drag
// tracks it with its glide out of the gap's way, the edge scrolling's steps, the press that becomes
// a drag past the slop, and the record of what the canvas last painted. The list's shifts run along
// one axis (a number), the grid's in the plane (a point); the rules stay the same.

#include "ui/dragdrop/drag_motion.h"
#include "ui/theme/motion.h"
#include "util/time/clock.h"

#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointF>
#include <QRectF>
#include <QRegion>
#include <QScrollBar>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace fc::ui {

// What a reorderable canvas shows: the owner's items by index, each with a stable key unique in it.
// The list's and the grid's delegates add how their items are painted.
class ReorderableItemsDelegate {
public:
    virtual ~ReorderableItemsDelegate() = default;
    virtual int itemCount() const = 0;
    virtual QString itemKey(int index) const = 0;
    // Where a press starts a drag (the item's handle); the whole item by default.
    virtual QRectF dragHandleRect(const QRectF& itemRect, int /*index*/) const { return itemRect; }
};

// An item's shift out of the gap's way: its target, or on the way there while its glide runs.
template <typename Shift>
class ReorderGlide {
public:
    Shift offset() const { return isAnimating() ? m_start + (m_target - m_start) * m_t : m_target; }
    Shift target() const { return m_target; }
    bool isAnimating() const { return m_animation && m_animation->isRunning(); }

    // Glides from where it shows now to `target` over `duration`, calling `onFrame` after each frame;
    // false (and nothing changes) when `target` is where it goes already.
    bool glideTo(Shift target, AnimationDriver& driver, Millis duration, std::function<void()> onFrame)
    {
        if (target == m_target)
            return false;
        m_start = offset();
        m_target = target;
        m_t = 0;
        m_animation = driver.animate(duration, Easing::easeInOutCubic, [this, onFrame = std::move(onFrame)](double p) {
            m_t = p;
            if (p >= 1)
                m_start = m_target;
            onFrame();
        });
        return true;
    }
    // Stands at `target` at once, a glide under way stopped.
    void jumpTo(Shift target)
    {
        m_animation.reset();
        m_start = m_target = target;
    }

private:
    Shift m_start{};
    Shift m_target{};
    double m_t = 0;
    std::unique_ptr<Animation> m_animation;
};

// One item (a row, a tile) as a drag tracks it: where it is laid out, whether it is the one lifted,
// and its shift. The drag state that owns it (a friend of the named item class) moves the glide.
template <typename Shift>
class ReorderTrackedItem {
public:
    QString key;
    int index = -1;
    QRectF rect; // laid out, viewport coordinates
    bool dragging = false;

    Shift offset() const { return m_glide.offset(); }
    Shift targetOffset() const { return m_glide.target(); }
    bool isAnimating() const { return m_glide.isAnimating(); }

protected:
    ReorderGlide<Shift> m_glide;
};

// Whether the owner's items moved under a drag of the item at `dragIndex` (keyed `dragKey`): it is
// past the new `count`, or another item stands at its index; the owner's indices would then name
// another entry, so the drag ends.
bool reorderItemsMovedUnder(int count, int dragIndex, const QString& dragKey, const std::function<QString(int)>& keyAt);

// The edge scrolling of a drag, one step at a time: a step scrolls, then waits its interval and asks
// for the next. A step's timer is kept until the next step ends, since the step runs inside it.
class ReorderEdgeScroll {
public:
    explicit ReorderEdgeScroll(Scheduler& scheduler)
        : m_scheduler(scheduler)
    {
    }
    bool isRunning() const { return m_timer != nullptr; }
    void stop() { m_timer.reset(); }
    // Scrolls to `target`, then after `interval` calls `next`, as long as `alive` says the drag that
    // asked is still the one under way (a scroll lays the items out again, which may end it).
    void step(double target, Millis interval, const std::function<void(double)>& scrollTo, std::function<bool()> alive,
              std::function<void()> next);

private:
    Scheduler& m_scheduler;
    std::unique_ptr<Timer> m_timer;
    std::unique_ptr<Timer> m_retired;
};

// What the list's and the grid's drag states have in common: the owner's hooks over the gap and the
// scroll view, the item count, the redraw signal, the drag serial that tells a drag from the next,
// and the edge scrolling.
class ReorderDragCore {
public:
    ReorderDragCore(const ReorderDragCore&) = delete;
    ReorderDragCore& operator=(const ReorderDragCore&) = delete;

    // true: the gap stays where it is.
    std::function<bool()> gapDeferred;
    // An index: the gap goes there (clamped to the items). Asked synchronously, from state the owner
    // already holds.
    std::function<std::optional<int>(int dragIndex, int gapIndex)> gapIndexOverride;
    // Something visible changed (offsets, proxy): redraw.
    std::function<void()> onChanged;
    // The scroll view for edge scrolling (positions along the scroll axis in viewport coordinates),
    // and how to scroll it; the owner lays out and registers its items again before scrollTo returns.
    std::function<ScrollPort()> scrollPort;
    std::function<void(double offset)> scrollTo;

    int itemCount() const { return m_count; }
    bool isAutoScrolling() const { return m_autoScroll.isRunning(); }

protected:
    ReorderDragCore(Scheduler& scheduler, AnimationDriver& driver)
        : m_driver(driver)
        , m_autoScroll(scheduler)
    {
    }
    ~ReorderDragCore() = default;

    void changed()
    {
        if (onChanged)
            onChanged();
    }
    // Takes the owner's new `count`; true when it ends the drag of the item at `dragIndex` (keyed
    // `dragKey`): the count changed, or (with `checkKey`) the items moved under it.
    bool takeItemCount(int count, std::optional<int> dragIndex, const QString& dragKey, const std::function<QString(int)>& keyAt,
                       bool checkKey = true);
    // Whether edge scrolling may step now: the owner hooked the scroll view in and no step waits.
    bool canAutoScroll() const { return !m_autoScroll.isRunning() && scrollPort && scrollTo; }
    // One step of edge scrolling to `target`, then `next` after `interval` while this drag lasts.
    void autoScrollStep(double target, Millis interval, std::function<void()> next);

    AnimationDriver& m_driver;
    int m_count = 0;
    ReorderEdgeScroll m_autoScroll;
    unsigned m_serial = 0; // a new drag, or the end of one, moves it on
};

// A press on a reorderable canvas and the drag it becomes: a press on a handle arms the drag state,
// which starts once the pointer passes the slop, carrying the movement before it. `State` is the
// list's or the grid's drag state (isArmed, isDragging, dragStart, dragUpdate, dragEnd).
class ReorderPointer {
public:
    // A press of the left button begins (the canvas then arms a drag when it is on a handle); false
    // for any other button, which the canvas leaves to its base.
    bool press(const QMouseEvent* event)
    {
        if (event->button() != Qt::LeftButton)
            return false;
        m_pressed = true;
        m_pressPosition = m_lastPosition = event->position();
        return true;
    }
    bool isPressed() const { return m_pressed; }
    // A move of the pointer, taken while something is pressed and past the slop of an armed drag.
    template <typename State>
    void moved(QMouseEvent* event, State& state)
    {
        if (move(event->position(), state))
            event->accept();
    }
    // The release drops a drag under way.
    template <typename State>
    void released(QMouseEvent* event, State& state)
    {
        release(state);
        event->accept();
    }
    // Escape drops the drag (where `cancellable`, as the state allows) without a move; false for
    // any other key, which the canvas leaves to its base.
    template <typename State>
    bool escape(QKeyEvent* event, State& state, bool cancellable)
    {
        if (event->key() != Qt::Key_Escape || !cancellable)
            return false;
        state.dragCancel();
        m_pressed = false;
        event->accept();
        return true;
    }

    // Feeds a move; false while nothing is pressed or the pointer is still inside the slop of an
    // armed drag (the move is not the canvas's yet).
    template <typename State>
    bool move(QPointF position, State& state)
    {
        if (!m_pressed)
            return false;
        if (state.isArmed()) {
            if ((position - m_pressPosition).manhattanLength() < QApplication::startDragDistance())
                return false;
            state.dragStart(m_pressPosition);
            state.dragUpdate(position - m_pressPosition); // carries the movement before the slop
        } else if (state.isDragging()) {
            state.dragUpdate(position - m_lastPosition);
        }
        m_lastPosition = position;
        return true;
    }
    template <typename State>
    void release(State& state)
    {
        m_pressed = false;
        if (state.isDragging())
            state.dragEnd();
    }
private:
    QPointF m_pressPosition;
    QPointF m_lastPosition;
    bool m_pressed = false;
};

// The vertical scroll bar of a reorderable canvas, kept in step with the canvas's own offset (in
// pixels, not rounded), so that the canvas tells its own changes of the bar from the user's.
class ReorderScrollBar {
public:
    // The bar's range and steps for content `contentHeight` tall in a view `viewHeight` tall;
    // `offset` is then clamped into it.
    void setRange(QScrollBar& bar, double contentHeight, int viewHeight, double& offset);
    // Sets `offset` to `target` clamped to the bar's range, and the bar to it.
    void setOffset(QScrollBar& bar, double target, double& offset);
    // The bar's value after it moved, or none when the canvas moved it itself.
    std::optional<double> userOffset(const QScrollBar& bar) const;

private:
    bool m_setting = false;
};

// What a reorderable canvas last painted of each item in view and of the proxy, so a change repaints
// only what moved: items whose shift or emptiness changed, and the proxy's old and new places.
class ReorderPaintRecord {
public:
    struct Drawn {
        QRectF rect;
        bool dragging = false;
        bool operator==(const Drawn&) const = default;
    };
    // A paint of the items `first`..`last` as they are drawn `now`, and of the proxy's paint
    // rectangle: `paintItem` draws each item that meets the `exposed` rectangle, except the lifted
    // one, whose place stays empty. What was drawn before is forgotten.
    void paint(const QRect& exposed, int first, int last, const std::function<Drawn(int)>& now,
               const std::function<void(int index, const QRectF& rect)>& paintItem, const QRectF& proxy);
    // What to repaint for the items `first`..`last` as they would be drawn now, and the proxy's
    // paint rectangle now.
    QRegion dirty(int first, int last, const std::function<Drawn(int)>& now, const QRectF& proxy) const;

private:
    QHash<int, Drawn> m_drawn;
    QRectF m_proxy;
};

} // namespace fc::ui
