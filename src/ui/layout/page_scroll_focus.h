#pragma once
// A scrolling page a keyboard can scroll. A page of controls is no Tab stop of its own (a keyboard
// user would land on a nameless box; Tab goes to the controls and the page follows them), but a page
// of text only would leave the keyboard no way to read what lies below the fold. Such a page takes
// the focus itself while it has something to scroll: it shows the focus ring, carries a name, and
// the arrows, Page Up/Down, Home and End scroll it.

class QScrollArea;
class QWidget;

namespace fc::ui {

// Keeps `area`'s focus policy in step with its page from now on (the style does this for every
// scroll area it polishes).
void keepPageReachable(QScrollArea* area);

// Whether a keyboard user reaches `page`'s text only through its scroll area: nothing inside it that
// Tab stops at.
bool pageHoldsNoControl(const QWidget* page);

} // namespace fc::ui
