#pragma once
// The handle between two panes: a 48 px wide zone whose middle 16 px strip takes pointer drags and
// double clicks (reset) and shows a divider line that thickens while hovered, focused or dragged.
// It reports horizontal deltas in logical pixels (positive: to the right on screen) and never
// decides a width itself. Arrow keys move by 16 px (64 px with Shift). Screen readers meet a slider
// with a label, its value (the number within its range, and as said), and the values an increase or
// a decrease would give; increasing widens the pane at the end (the divider moves towards the start).

#include "ui/components/access/component_accessibility.h"

#include <QPixmap>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace fc::ui {

class Animation;

struct DragSplitterConfig {
    std::function<void(double delta)> onDrag;
    QString label;
    AccessibleValue value;
    QString increasedValue;
    QString decreasedValue;
    std::function<void()> onReset;
};

class DragSplitter final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kZoneWidth = 48;
    static constexpr int kStripStart = 16;
    static constexpr int kStripWidth = 16;
    static constexpr int kKeyStep = 16;
    static constexpr int kShiftKeyStep = 64;

    explicit DragSplitter(DragSplitterConfig config, QWidget* parent = nullptr);
    ~DragSplitter() override;

    // New texts and callbacks (the owner rebuilds them at every width change).
    void setConfig(DragSplitterConfig config);
    const DragSplitterConfig& config() const { return m_config; }

    bool isDragging() const { return m_dragging; }
    bool isHovered() const { return m_hovered; }
    // The divider as drawn now: its width and how far it has moved towards the active look (0..1).
    double lineWidth() const { return m_lineWidth; }

    // The screen reader's increase and decrease actions.
    void increase();
    void decrease();

    QSize sizeHint() const override { return {kZoneWidth, 100}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool inStrip(const QPointF& pos) const;
    void endDrag();
    // Moves the divider's look towards the state's target over 140 ms.
    void restyle();

    DragSplitterConfig m_config;
    bool m_hovered = false;
    bool m_dragging = false;
    bool m_focused = false;
    std::optional<double> m_lastX;
    double m_lineWidth = 4;
    double m_active = 0; // 0: resting look, 1: the look while hovered, focused or dragged
    double m_shadow = 0; // 1 while dragging
    std::unique_ptr<Animation> m_animation;

    // The line as last drawn, and what it was drawn for.
    struct PictureKey {
        QSize size;
        double dpr = 0;
        double lineWidth = 0;
        double shadow = 0;
        quint32 ink = 0;
        quint32 shade = 0;
        bool operator==(const PictureKey&) const = default;
    };
    PictureKey m_pictureKey;
    QPixmap m_picture;
};

} // namespace fc::ui
