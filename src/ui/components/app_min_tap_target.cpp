/*
 * Wraps one control in a larger box and hands mouse events that land in the surrounding margin to
 * that control. event() picks out the mouse events, forward() moves their position onto the child
 * and resends them, and m_pressTarget ties the moves and the release to the widget that got the
 * press. The size methods and resizeEvent() keep the child centred at its preferred size where
 * there is room. For accessibility the box answers with what the child's own interface reports.
 */
#include "ui/components/app_min_tap_target.h"

#include "ui/components/access/component_accessibility.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include <cmath>

namespace fc::ui {

AppMinTapTarget::AppMinTapTarget(QWidget* child, int minSize, QWidget* parent)
    : QWidget(parent)
    , m_child(child)
    , m_minSize(minSize)
{
    installComponentAccessibility();
    if (child) {
        // setParent() hides a widget, so the child has to be shown again. From here on the box
        // owns it.
        child->setParent(this);
        child->show();
        setFocusProxy(child);
        if (!child->toolTip().isEmpty())
            setToolTip(child->toolTip());
    }
    // The child may give up width (a pill's label shrinks); never below the minimum box.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

QSize AppMinTapTarget::childSize() const
{
    if (!m_child)
        return {};
    // The largest of the three wins in each dimension, so a child with a fixed minimum size is not
    // laid out below it when its hint is smaller.
    return m_child->sizeHint().expandedTo(m_child->minimumSizeHint()).expandedTo(m_child->minimumSize());
}

QSize AppMinTapTarget::sizeHint() const
{
    return childSize().expandedTo(QSize(m_minSize, m_minSize));
}

QSize AppMinTapTarget::minimumSizeHint() const
{
    if (!m_child)
        return {m_minSize, m_minSize};
    return m_child->minimumSizeHint().expandedTo(m_child->minimumSize()).expandedTo(QSize(m_minSize, m_minSize));
}

void AppMinTapTarget::resizeEvent(QResizeEvent*)
{
    if (!m_child)
        return;
    // A box narrower than the child's hint squeezes the child instead of letting it stick out. A
    // 20 × 20 child in a 48 × 48 box lands at (14, 14).
    const QSize size = childSize().boundedTo(this->size());
    m_child->setGeometry((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height());
}

bool AppMinTapTarget::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
        if (forward(static_cast<QMouseEvent*>(event)))
            return true;
        break;
    case QEvent::LayoutRequest:
        // The box has no layout of its own, so a child whose hint changed is handled here: the
        // surrounding layout is told, and the child is placed again at once in case the box keeps
        // its size.
        updateGeometry();
        resizeEvent(nullptr);
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool AppMinTapTarget::forward(QMouseEvent* event)
{
    // If the target ignores the forwarded event, Qt passes it up to its parents and so back to
    // this box; m_forwarding stops it from being sent down again.
    if (!m_child || !m_child->isEnabled() || m_forwarding)
        return false;
    const QRectF childRect = m_child->geometry();
    const bool press = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    if (press) {
        // A press the child itself turned down comes back up here: leave it.
        if (childRect.contains(event->position()))
            return false;
        const QPointF inChild = redirectToChild(event->position(), childRect) - childRect.topLeft();
        // childAt() returns null where the child has no nested widget, and then the child itself
        // takes the press.
        QWidget* target = m_child->childAt(inChild.toPoint());
        m_pressTarget = target ? target : m_child.data();
    } else if (!m_pressTarget) {
        // Moves and releases without a press redirected from the margin, such as plain hovering,
        // keep their normal handling.
        return false;
    }
    QWidget* target = m_pressTarget;
    // Widgets hit-test whole pixels: the last 0.1 of the child rounds onto its last pixel.
    const QPointF redirected = redirectToChild(event->position(), childRect);
    // For a 20-wide child at x = 14, a redirected x of 33.9 becomes 33, its last column; rounding
    // would give 34, already outside.
    const QPointF clamped(std::floor(redirected.x()), std::floor(redirected.y()));
    const QPointF local = target->mapFrom(this, clamped);
    QMouseEvent forwarded(event->type(), local, mapTo(window(), clamped), mapToGlobal(clamped),
                          event->button(), event->buttons(), event->modifiers(), event->pointingDevice());
    m_forwarding = true;
    QCoreApplication::sendEvent(target, &forwarded);
    m_forwarding = false;
    // The target is kept until the last button is up, so a gesture with several buttons stays with
    // one widget.
    if (event->type() == QEvent::MouseButtonRelease && event->buttons() == Qt::NoButton)
        m_pressTarget = nullptr;
    // The target's answer is copied back, so an event it ignored can travel on to the box's
    // parents.
    event->setAccepted(forwarded.isAccepted());
    return true;
}

namespace {

// The tap target and its child are one node: the box speaks with the child's role, name, state and
// actions, and shows no children of its own.
class TapTargetAccessible final : public AppAccessibleWidget {
public:
    explicit TapTargetAccessible(AppMinTapTarget* target)
        : AppAccessibleWidget(target)
    {
    }

    QAccessibleInterface* inner() const
    {
        // Looked up for each query because the child may be destroyed before the box; the callers
        // handle null.
        QWidget* child = static_cast<AppMinTapTarget*>(widget())->child();
        return child ? QAccessible::queryAccessibleInterface(child) : nullptr;
    }

    QAccessible::Role role() const override { return inner() ? inner()->role() : QAccessible::Client; }
    QString text(QAccessible::Text t) const override { return inner() ? inner()->text(t) : QString(); }
    QAccessible::State state() const override
    {
        // Only the five flags below come from the child; the rest of the state is the box's own.
        QAccessible::State s = QAccessibleWidget::state();
        if (QAccessibleInterface* i = inner()) {
            const QAccessible::State c = i->state();
            s.selectable = c.selectable;
            s.selected = c.selected;
            s.checkable = c.checkable;
            s.checked = c.checked;
            s.disabled = c.disabled;
        }
        return s;
    }
    // These four overrides have to agree: a child found by position but missing from the count
    // would bring the control back as a second node.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QStringList actionNames() const override
    {
        QAccessibleInterface* i = inner();
        return i && i->actionInterface() ? i->actionInterface()->actionNames() : QStringList();
    }
    void doAction(const QString& actionName) override
    {
        if (QAccessibleInterface* i = inner(); i && i->actionInterface())
            i->actionInterface()->doAction(actionName);
    }
};

const AccessibleRegistration tapTargetRegistration{accessibleOf<AppMinTapTarget, TapTargetAccessible>};

} // namespace

} // namespace fc::ui
