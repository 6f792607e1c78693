#pragma once
// One rule for every tooltip of the application: what a tooltip holds is shown to the letter. A
// tooltip often carries a name from the room (a folder's, a member's, a song's title), and Qt
// reads a tooltip that looks like markup as rich text: a folder named "<b>x</b>" would show bold,
// and one named after an image tag would load that file into the tooltip. Widgets keep their plain
// text as their tooltip (which assistive technology reads as their description); the rule escapes
// it only when it is shown, and lays out only its head (layoutText), however long it is.
//
// The rule covers a widget's own tooltip and the tooltips of the items of item views. The
// application style installs it with the theme (applyAppTheme).

class QApplication;

namespace fc::ui {

// Installs the rule on the application; again changes nothing.
void showToolTipsAsPlainText(QApplication& app);

} // namespace fc::ui
