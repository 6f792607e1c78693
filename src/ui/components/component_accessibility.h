#pragma once
// How the basic components present themselves to accessibility tools: a pill with an action is a
// button (selected when its tone says so) that can be pressed; a pill without one is static text;
// a minimum tap target and its child are one node; the application's mark is decoration and stays
// out of the tree's meaning; a segmented choice is a group of buttons; an open menu is a popup menu
// of menu items.

namespace fc::ui {

// Registers the components' accessibility factory once per process; later calls do nothing.
void installComponentAccessibility();

} // namespace fc::ui
