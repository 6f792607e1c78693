#pragma once
// Tells the mouse events the toolkit makes up from touches from a real mouse's.

class QMouseEvent;

namespace fc::ui {

// Starts watching the touches the application receives (once; later calls do nothing).
void watchTouches();

// A press or move made up from a touch: from a touch screen, or within a touch or right after its
// end (its made-up release and moves follow at once). Not every platform marks the made-up events
// with the touch screen as their device.
bool fromTouch(const QMouseEvent* event);

} // namespace fc::ui
