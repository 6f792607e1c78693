#pragma once
// How the basic components present themselves to accessibility tools: a pill with an action is a
// button (selected when its tone says so) that can be pressed; a pill without one is static text;
// a minimum tap target and its child are one node; the application's mark is decoration and stays
// out of the tree's meaning; a segmented choice is a group of one-of choices; an open menu is a
// popup menu of menu items.
//
// Every button of the application (switches, tiles, swatches, choices, plain buttons) answers its
// press and toggle actions with a click, so assistive technology does exactly what the mouse does,
// once: the toolkit's own toggle action flips a checkable button's look without the click the
// screens act on. A checkable one-of choice (auto-exclusive, or in an exclusive group) is a radio
// button, any other checkable button a check box. Installed as the application starts, so that it
// is in place before assistive technology meets the first widget.

#include <QAccessible>
#include <QAccessibleWidget>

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

// Presents `widget` as a slider whose value reads `valueText` (a time, not a raw number); its
// increase and decrease actions press Right and Left on it, as the keyboard does. Called again with
// each new value.
void setAccessibleSlider(QWidget* widget, const QString& valueText);

// The role a checkable button announces instead of the one derived from it (a row that selects a
// plan is a list item, not a check box: its checked state is then read as selected).
void setAccessibleRole(QWidget* widget, QAccessible::Role role);

// Presents a row or card that acts on a click and on Return (a dance row that opens its settings,
// a card that adds its round) with `role` and a press action that does what Return does.
void setAccessiblePressable(QWidget* widget, QAccessible::Role role = QAccessible::ListItem);
// What an assistive press on such a widget does: Return pressed and released on it, if enabled.
void pressWithReturn(QWidget* widget);

// Adds a screen's or a component's own accessibility factory. Added factories are asked, the latest
// first, before the shared rules above, whatever order the screens were first made in.
void addAccessibleFactory(QAccessible::InterfaceFactory factory);

// Assistive technology that listens meets a widget while it is being made (its base class sends
// events), before the widget's class is complete or before the factory that presents it was added:
// the interface made then is dropped, so the next one asked for comes from the factories. A widget
// presented by a factory of its own calls this at the end of its constructor, after adding it.
void refreshAccessible(QWidget* widget);

// Registers the application's accessibility factory once per process; later calls do nothing.
void installComponentAccessibility();

} // namespace fc::ui
