#pragma once
// The queue rows' parts as assistive technology sees them: each part says its role, whether it is
// selected and whether it can be pressed, and the accessibility factory turns that into an
// interface with a press action.

#include <QAccessible>
#include <QWidget>

namespace fc::screens {

// A part of a row as assistive technology sees it.
class RowPart : public QWidget {
public:
    using QWidget::QWidget;
    virtual QAccessible::Role accessibleRole() const = 0;
    virtual bool selected() const { return false; }
    virtual bool pressable() const { return false; }
    virtual void press() {}

protected:
    // Parts draw their focus ring themselves.
    void focusInEvent(QFocusEvent* event) override
    {
        QWidget::focusInEvent(event);
        update();
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        QWidget::focusOutEvent(event);
        update();
    }
};

// Installs the factory for RowPart (once; later calls do nothing).
void installRowAccessibility();

} // namespace fc::screens
