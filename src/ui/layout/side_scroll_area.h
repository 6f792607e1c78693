#pragma once
// A one-line strip that scrolls sideways: breadcrumbs, recent folders, source tiles. A mouse has
// only a vertical wheel, so the wheel scrolls the strip across (either axis) until it reaches an
// end, then the page beneath takes it. A strip can keep one of its widgets in view (the place a
// breadcrumb stands at), brought back into view whenever the strip or its content is laid out anew.

#include <QPointer>
#include <QScrollArea>

#include <optional>

namespace fc::ui {

// Pixels one notch of a wheel moves a strip.
inline constexpr double kSideWheelNotchPixels = 60;

// The strip's next offset for a wheel turn of `deltaX`/`deltaY` pixels (the horizontal one wins when
// both are given), clamped to 0..extent; none when nothing moves (no turn, or already at that end).
std::optional<double> sideWheelOffset(double offset, double extent, double deltaX, double deltaY);

class SideScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit SideScrollArea(QWidget* parent = nullptr);

    // Keeps `widget` (a child of the strip's content) in view from now on; none lets the strip be.
    void keepInView(QWidget* widget);

protected:
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void reveal();

    QPointer<QWidget> m_kept;
    QPointer<QWidget> m_watched;
};

} // namespace fc::ui
