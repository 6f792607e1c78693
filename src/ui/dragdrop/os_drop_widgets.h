#pragma once
// What a list shows for files dragged from the desktop: the insert gap with placeholder rows shaped
// like song rows (at most three, then "+N more"), the tile placeholder of grid views, the pulsing
// bars that stand in for unknown names, and the region that turns the desktop's drag events into
// OsDropController calls. Painted to the theme; the painters are shared with the list canvas.

#include "ui/dragdrop/os_drop_controller.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/motion.h"
#include "util/library/drop_tree.h"

#include <QWidget>

class QMimeData;

#include <array>
#include <functional>
#include <memory>

namespace fc::ui {

// Heights and sizes of the placeholders, in logical pixels.
inline constexpr double kOsDropItemRowHeight = 56; // 1 + 7 + 40 + 7 + 1
inline constexpr double kOsDropPendingOpacity = 0.55;
inline constexpr Millis kOsDropGapResize{160};
inline constexpr Millis kOsDropGapFade{220};
inline constexpr Millis kPulseBarHalfPeriod{1100};

// A rounded rectangle with a border drawn inside its edge, as two anti-aliased fills: a stroked
// outline costs the raster engine about twenty times as much, too much for rows painted each frame.
// A transparent `fill` leaves the inside alone.
void fillRoundedFrame(QPainter& painter, const QRectF& rect, double radius, const QColor& fill, const QColor& border,
                      double borderWidth = 1);

// A rounded bar in surfaceContainerHigh at `opacity` (the pulse's current value, 0.45..0.85).
void paintPulseBar(QPainter& painter, const QRectF& rect, const AppTheme& theme, double opacity);
// One placeholder row in `rect` (its full height, kOsDropItemRowHeight), mirrored in right-to-left text.
void paintOsDropItemRow(QPainter& painter, const QRectF& rect, const OsDropItem& item, const AppTheme& theme, double pulse,
                        Qt::LayoutDirection direction);
// The gap's content at full height: the rows of osDropGapRows and the "+N more" line.
double osDropGapHeight(const OsDropItems& items);
void paintOsDropGap(QPainter& painter, const QRectF& rect, const OsDropItems& items, const AppTheme& theme, double pulse,
                    Qt::LayoutDirection direction);
// A grid tile placeholder of edge `size`: the first item with "+N more", its name and a bar below.
QSizeF osDropTileSkeletonSize(double size);
void paintOsDropTileSkeleton(QPainter& painter, QPointF topLeft, double size, const OsDropItems& items, const AppTheme& theme,
                             double pulse);

// The pulse of the bars of one component: opacity 0.45 → 0.85 → 0.45 on an ease-in-out curve, 1,100 ms
// each way, for as long as it runs. Without animations it rests at the middle.
class PulseClock {
public:
    PulseClock(AnimationDriver& driver, std::function<void()> onFrame);
    void setRunning(bool running);
    double opacity() const { return m_opacity; }

private:
    void next();

    AnimationDriver& m_driver;
    std::function<void()> m_onFrame;
    std::array<std::unique_ptr<Animation>, 2> m_slots; // a finished one is replaced only from the other's frame
    int m_slot = 0;
    bool m_forwards = true;
    bool m_running = false;
    double m_opacity = 0.65;
};

// A standalone pulsing bar.
class PulseBar final : public QWidget {
public:
    PulseBar(double width, double height, AnimationDriver& driver, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QSizeF m_size;
    PulseClock m_pulse;
};

// One placeholder row as a widget.
class OsDropItemRow final : public QWidget {
public:
    OsDropItemRow(const OsDropItem& item, AnimationDriver& driver, QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(320, int(kOsDropItemRowHeight)); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    OsDropItem m_item;
    PulseClock m_pulse;
};

// The gap at one row position: zero high while not visible; opening and closing animate the height
// (160 ms, ease-out cubic, anchored at the top) and uploading rows fade to 0.55 (220 ms).
class OsDropInsertGap final : public QWidget {
    Q_OBJECT
public:
    explicit OsDropInsertGap(AnimationDriver& driver, QWidget* parent = nullptr);

    void setGap(const OsDropGap& gap);
    const OsDropGap& gap() const { return m_gap; }
    // The current (animated) height.
    double currentHeight() const { return m_height; }
    QSize sizeHint() const override;

signals:
    void heightChanged(double height);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AnimationDriver& m_driver;
    OsDropGap m_gap;
    OsDropItems m_shownItems; // kept while the gap closes
    double m_height = 0;
    double m_opacity = 1;
    std::unique_ptr<Animation> m_resize;
    std::unique_ptr<Animation> m_fade;
    PulseClock m_pulse;
};

// The tile placeholder of grid views.
class OsDropTileSkeleton final : public QWidget {
public:
    OsDropTileSkeleton(double size, const OsDropItems& items, bool pending, AnimationDriver& driver, QWidget* parent = nullptr);
    void setPending(bool pending);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    AnimationDriver& m_driver;
    double m_size;
    OsDropItems m_items;
    double m_opacity;
    std::unique_ptr<Animation> m_fade;
    PulseClock m_pulse;
};

// Wraps a list and feeds its controller from the desktop's drag events (positions in window
// coordinates): enter with the dragged items and the resolved hover, update on every move, exit
// when the drag leaves, and on a drop release first, then onLeave, then onDrop with the release
// and the dropped files. Disabled, it swallows drags without effect.
class OsDropRegion final : public QWidget {
public:
    using Resolve = std::function<OsDropHover(QPointF windowPosition)>;
    using OnDrop = std::function<void(const OsDropRelease& release, const QList<DropItem>& files)>;

    OsDropRegion(OsDropController* controller, Resolve resolve, OnDrop onDrop, QWidget* child, QWidget* parent = nullptr);

    void setEnabledForDrops(bool enabled) { m_enabled = enabled; }
    std::function<void(const OsDropHover&)> onHover;
    std::function<void()> onLeave;
    // Reads the dragged items from the announced paths; captureOsDropHoverItems by default.
    std::function<OsDropItems(const QStringList& paths)> captureItems;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    OsDropHover resolveAt(QPointF local);

    OsDropController* m_controller;
    Resolve m_resolve;
    OnDrop m_onDrop;
    bool m_enabled = true;
};

// The local files of a drag's data, in order (folders as the desktop names them).
QStringList osDropPaths(const QMimeData* mime);

} // namespace fc::ui
