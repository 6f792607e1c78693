#pragma once
// How a screen replaces a widget of its own. The change often comes from inside the widget being
// replaced (its own button's handler, a transport press that ends the queue): deleting it there
// pulls the object out from under the running handler. So the widget leaves the screen at once
// (hidden, out of its parent and layout) and is deleted once control returns to the event loop.

class QBoxLayout;
class QWidget;

namespace fc::ui {

// Takes `widget` off the screen now and deletes it later; nothing for none.
void retireWidget(QWidget* widget);
// The same for a large subtree, without leaving its parent until it is deleted: a widget that
// changes parent is styled anew with everything it holds (under the application's style sheet,
// a costly matching of rules and a style change for every widget), only to be deleted here. Until
// then it is hidden and out of the layout, but still among the parent's children: whatever acts
// on its own asks isRetired.
void retireInPlace(QWidget* widget);
// Whether `widget` or one of its parents was retired in place: it is on its way out.
bool isRetired(const QWidget* widget);

// Puts `fresh` where `old` stands in `layout` (at `index` when there is no old one) and retires the
// old one (a rebuilt editor header, say).
void replaceInLayout(QBoxLayout& layout, QWidget* old, QWidget* fresh, int index = 0);

} // namespace fc::ui
