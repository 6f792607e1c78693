#pragma once
// How the application presents its widgets to accessibility tools. Each component or screen with an
// interface of its own registers its factory beside its class (addAccessibleFactory,
// AccessibleRegistration); what one widget is set to present (a decoration, a pressable row, a
// slider) is marked through the setters below; every other widget falls to the shared rules here.
//
// Every button of the application (switches, tiles, swatches, choices, plain buttons) answers its
// press and toggle actions with a click, so assistive technology does exactly what the mouse does,
// once: the toolkit's own toggle action flips a checkable button's look without the click the
// screens act on. A checkable one-of choice (auto-exclusive, or in an exclusive group) is a radio
// button, any other checkable button a check box. A control that cannot act (disabled, or the one-of
// choice already chosen) offers no press or toggle: the desktop's bridge answers success for every
// action a control lists, whatever the control then does. Installed as the application starts, so
// that it is in place before assistive technology meets the first widget.

#include <QAccessible>
#include <QAccessibleWidget>
#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QIcon;
class QLineEdit;
class QWidget;

namespace fc::ui {

// Whether assistive technology may act on `widget` (or on the items it paints) now: not while it
// lies under an open sheet, dialog or menu, which takes every input (isBehindModalLayer).
bool assistiveActionsReach(const QWidget* widget);

// The base of the application's interfaces of widgets that act: while the widget lies under an open
// sheet, dialog or menu it offers no action and no value to change, so a screen reader that still
// holds it from before the overlay opened cannot reach past the overlay.
class AppAccessibleWidget : public QAccessibleWidget {
public:
    using QAccessibleWidget::QAccessibleWidget;
    void* interface_cast(QAccessible::InterfaceType type) override;
};

// Keeps a decoration (an icon beside a text) out of the accessibility tree's meaning and out of the
// focus chain: assistive technology sees no control there.
void markDecorative(QWidget* widget);

// Puts `icon` at the start of `field` as a decoration only: the toolkit draws such icons as small
// push buttons, which would be unnamed buttons to a screen reader.
QAction* addLeadingIcon(QLineEdit* field, const QIcon& icon);

// Where a slider or a stepper stands, as assistive technology reads it: the value within its range
// in the units the user thinks in (seconds of a song, a speed, a tempo), the change one step makes,
// and the value as it is said ("1:23 of 3:45"). The desktop's bridge carries the numbers as the
// control's value and the text as its description (Qt 6.4 does not put a value's text on the bus).
struct AccessibleValue {
    double current = 0;
    double minimum = 0;
    double maximum = 0;
    double step = 0;
    QString text;
    bool operator==(const AccessibleValue&) const = default;
};

// Presents `widget` as a slider at `value`; its increase and decrease actions press Right and Left
// on it, as the keyboard does, and `moveTo` (when given) is what setting its value does. Called
// again with each new value. A disabled slider offers neither its value nor an action: the bridge
// would answer an increase with success.
void setAccessibleSlider(QWidget* widget, const AccessibleValue& value, std::function<void(double)> moveTo = {});

// The actions a control offers assistive technology: `acts` only while it can act (enabled and
// `canAct`, which is false for a one-of choice already chosen), then SetFocus while it takes the
// focus. The shared interfaces and the screens' own ones list their actions through it.
QStringList offeredActions(const QWidget* widget, const QStringList& acts, bool canAct = true);

// The role a checkable button announces instead of the one derived from it (a row that selects a
// plan is a list item, not a check box: its checked state is then read as selected).
void setAccessibleRole(QWidget* widget, QAccessible::Role role);

// Presents a row or card that acts on a click and on Return (a dance row that opens its settings,
// a card that adds its round) with `role` and a press action that does what Return does.
void setAccessiblePressable(QWidget* widget, QAccessible::Role role = QAccessible::ListItem);
// What an assistive press on such a widget does: Return pressed and released on it, if enabled.
void pressWithReturn(QWidget* widget);

// The one route from a widget to its interface: every component, screen or presentation with an
// interface of its own adds its factory to one registry, beside its own class. The registry is asked,
// the latest added first, before the shared rules (any button, a window, a plain widget). A screen
// adds its factory as its first widget is made (before anything in its constructor can make an
// interface, then `refreshAccessible`).
void addAccessibleFactory(QAccessible::InterfaceFactory factory);

// The same registry for code linked whenever its class is: a shared component registers with one of
// these in its own .cpp, so its factory is in place before the program starts and before its first
// widget is made, and nothing central needs to know the component. Registered before main, such
// factories are asked after those screens add as they run.
class AccessibleRegistration {
public:
    explicit AccessibleRegistration(QAccessible::InterfaceFactory factory);
};

// The factory of a class presented by one interface class: `Accessible` for every `Widget`
// (`AccessibleRegistration{accessibleOf<AppCard, CardAccessible>}`).
template <class Widget, class Accessible>
QAccessibleInterface* accessibleOf(const QString&, QObject* object)
{
    auto* widget = qobject_cast<Widget*>(object);
    return widget ? new Accessible(widget) : nullptr;
}

// Assistive technology that listens meets a widget while it is being made (its base class sends
// events), before the widget's class is complete or before the factory that presents it was added:
// the interface made then is dropped, so the next one asked for comes from the factories. A widget
// presented by a factory of its own calls this at the end of its constructor, after adding it.
// Nothing is made when no interface was: assistive technology that connects later asks the factories.
void refreshAccessible(QWidget* widget);

// The interface the toolkit holds for `object` already, or null. Unlike asking the toolkit for it,
// this makes none: an interface is kept as long as its object lives, and nothing should be made for
// assistive technology that is not there.
QAccessibleInterface* heldAccessible(QObject* object);

// Registers the application's accessibility factory once per process; later calls do nothing.
void installComponentAccessibility();

} // namespace fc::ui
