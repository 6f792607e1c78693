#pragma once
// An indeterminate progress ring: a 270° arc turning once a second in the theme's primary colour.
// It turns only while shown and while motion is wanted (reduceMotionOf); otherwise the arc stands
// still. Its frames come from the animation driver up the tree, so tests drive it with virtual time.

#include "ui/theme/motion.h"

#include <QWidget>

#include <memory>

class QPainter;

namespace fc::ui {

// The ring's angle in degrees after `elapsed` of turning: one turn a second.
double spinnerAngle(Millis elapsed);
// Paints the ring's 270° arc inside `box` with a round-capped stroke of `stroke` px.
void paintSpinnerArc(QPainter& painter, const QRectF& box, double angle, quint32 color, double stroke);

class ProgressSpinner final : public QWidget {
    Q_OBJECT
public:
    explicit ProgressSpinner(int size, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {m_size, m_size}; }
    bool turning() const { return m_clock != nullptr; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_size;
    double m_angle = 0;
    std::unique_ptr<Animation> m_clock;
};

} // namespace fc::ui
