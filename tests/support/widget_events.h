#pragma once
// Input events for widget tests that QTest does not make, and finding the widgets they go to.

#include <QAbstractButton>
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QScrollArea>
#include <QSpontaneKeyEvent>
#include <QTextDocument>
#include <QToolTip>
#include <QWheelEvent>
#include <QWidget>

#include <optional>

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

// The tooltip `widget` shows when the pointer rests at `at` (its middle by default), as a person
// reads it: the text of the tooltip the application pops up, its markup taken as formatting (so a
// name that is shown to the letter reads back to the letter, and one read as rich text does not).
// Empty when no tooltip shows. The tooltip is hidden again.
inline QString shownToolTip(QWidget* widget, std::optional<QPoint> at = std::nullopt)
{
    QToolTip::hideText();
    const QPoint point = at.value_or(widget->rect().center());
    QHelpEvent event(QEvent::ToolTip, point, widget->mapToGlobal(point));
    QApplication::sendEvent(widget, &event);
    QString shown;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* label = qobject_cast<QLabel*>(top);
        if (!label || !label->inherits("QTipLabel") || !label->isVisible())
            continue;
        if (label->textFormat() == Qt::PlainText || (label->textFormat() == Qt::AutoText && !Qt::mightBeRichText(label->text()))) {
            // The word joiners that keep a text from being taken for markup draw nothing.
            shown = label->text().remove(QChar(0x2060));
        } else {
            QTextDocument document;
            document.setHtml(label->text());
            shown = document.toPlainText();
        }
    }
    QToolTip::hideText();
    return shown;
}

} // namespace fc::test
