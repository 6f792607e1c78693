#pragma once
// What one widget is set to present, whatever its class: a decoration (and a label of icon glyphs)
// kept out of the tree, a row or card pressed with Return, a control drawn as a slider. The setters
// in component_accessibility.h mark the widget; the shared rules ask this for the interface the mark
// calls for, before their rules for any button, a window or a plain widget.

class QAccessibleInterface;
class QObject;

namespace fc::ui {

// The interface `object` is marked to present (checked in this order: decorative, pressable,
// slider), or null.
QAccessibleInterface* presentedAccessible(QObject* object);

} // namespace fc::ui
