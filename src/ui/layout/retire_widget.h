#pragma once
// How a screen replaces a widget of its own. The change often comes from inside the widget being
// replaced (its own button's handler, a transport press that ends the queue): deleting it there
// pulls the object out from under the running handler. So the widget leaves the screen at once
// (hidden, out of its parent and layout) and is deleted once control returns to the event loop.

class QWidget;

namespace fc::ui {

// Takes `widget` off the screen now and deletes it later; nothing for none.
void retireWidget(QWidget* widget);

} // namespace fc::ui
