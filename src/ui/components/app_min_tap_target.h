#pragma once
// A tap target of at least 48 × 48 around a smaller control. The child keeps its own size, centred
// in the box (which grows with a larger child); a press anywhere in the box reaches the child, at the
// point of the child nearest to it, so a 20 × 20 icon is as easy to hit as a 48 × 48 one.

#include "ui/components/component_rules.h"

#include <QPointer>
#include <QWidget>

namespace fc::ui {

class AppMinTapTarget final : public QWidget {
    Q_OBJECT
public:
    // Takes `child` (may be null: an empty 48 × 48 box) into the box.
    explicit AppMinTapTarget(QWidget* child, int minSize = kMinTapTarget, QWidget* parent = nullptr);

    QWidget* child() const { return m_child; }
    int minSize() const { return m_minSize; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Sends a mouse event that reached the box outside the child to the child, at the clamped point.
    bool forward(QMouseEvent* event);
    QSize childSize() const;

    QPointer<QWidget> m_child;
    int m_minSize;
    QPointer<QWidget> m_pressTarget;
    bool m_forwarding = false;
};

} // namespace fc::ui
