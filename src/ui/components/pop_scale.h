#pragma once
// A one-shot emphasis: each time its trigger fires while it is on screen, the child grows a little
// (to `peakScale`) and settles back with a slight overshoot, over 220 ms, about its centre. A new
// trigger restarts the pop; between pops the scale is 1. The component keeps the few pixels the
// grown child needs around it, since a widget cannot paint beyond its parent.

#include "ui/components/component_rules.h"

#include <QGraphicsEffect>
#include <QMargins>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace fc::ui {

class Animation;

// The observable a screen fires to make its PopScale pop.
class PopTrigger final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void notify() { emit fired(); }
signals:
    void fired();
};

// The room a pop needs around a child of this size: widgets are clipped to their parents, so the
// grown child must fit inside the PopScale itself.
QMargins popRoom(QSize child, double peakScale);

// Paints the widget it is set on scaled about its centre, within its own bounds.
class ScaleEffect final : public QGraphicsEffect {
    Q_OBJECT
public:
    explicit ScaleEffect(QObject* parent = nullptr);
    void setScale(double scale);
    double scale() const { return m_scale; }
    QRectF boundingRectFor(const QRectF& rect) const override;

protected:
    void draw(QPainter* painter) override;

private:
    double m_scale = 1.0;
};

class PopScale final : public QWidget {
    Q_OBJECT
public:
    PopScale(PopTrigger* trigger, double peakScale, QWidget* child, QWidget* parent = nullptr);
    ~PopScale() override;

    // Listens to `trigger` from now on, and no longer to the one before.
    void setTrigger(PopTrigger* trigger);
    QWidget* child() const { return m_child; }
    double scale() const { return m_effect->scale(); }
    bool isPopping() const;

    // Plays the pop from its start (the trigger's slot).
    void pop();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    double m_peak;
    QWidget* m_child;
    ScaleEffect* m_effect;
    QMetaObject::Connection m_connection;
    std::unique_ptr<Animation> m_animation;
};

} // namespace fc::ui
