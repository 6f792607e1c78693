#pragma once
// Input events for widget tests that QTest does not make, and finding the widgets they go to.

#include <QAbstractButton>
#include <QApplication>
#include <QScrollArea>
#include <QSpontaneKeyEvent>
#include <QWheelEvent>
#include <QWidget>

namespace fc::test {

// `notches` turns of a mouse wheel over the middle of `target`, one event each (up when positive),
// sent through the application as coming from the platform: an event the widget ignores goes on
// to its parents (the application propagates only such events).
inline void wheelNotches(QWidget* target, int notches)
{
    const QPointF at = QRectF(target->rect()).center();
    for (int i = 0; i < std::abs(notches); ++i) {
        QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, notches > 0 ? 120 : -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // As QTest sends its key events: sendEvent() would make the event the program's own.
        QSpontaneKeyEvent::setSpontaneous(&event);
        qApp->notify(target, &event);
    }
}

// The scroll area `widget` sits in, or null.
inline QScrollArea* scrollAreaOf(QWidget* widget)
{
    for (QWidget* above = widget ? widget->parentWidget() : nullptr; above; above = above->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(above))
            return area;
    }
    return nullptr;
}

// The visible button named `name` for assistive technology under `scope`, or null.
inline QAbstractButton* visibleButton(QWidget* scope, const QString& name)
{
    for (auto* button : scope->findChildren<QAbstractButton*>()) {
        if (button->accessibleName() == name && button->isVisible())
            return button;
    }
    return nullptr;
}

} // namespace fc::test
