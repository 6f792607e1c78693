#pragma once
// Tab in reading order. A screen made of regions (the app bar, the content, the console, the bottom
// navigation) lists them in the order a person reads them; Tab and Shift+Tab then walk the regions'
// controls in that order, whenever and in whatever order the regions were built. Within a region the
// controls keep their own focus chain's order, or, for a single row (an app bar), left to right.

#include <QList>

#include <functional>
#include <QPointer>
#include <QWidget>

class QLayout;

namespace fc::ui {

struct ReadingRegion {
    QPointer<QWidget> widget;
    bool leftToRight = false; // a single row: its controls in the order they stand
};

// Marks `widget` as read after the rest of any region that holds it: controls floating over the
// bottom of a list are met once the list has been read, whenever they were built.
void readLast(QWidget* widget);

// Declares the order Tab reads `scope`'s controls in (a screen that rebuilds its parts at different
// times knows it better than the focus chain, which keeps them where each was made). A region that
// holds `scope` reads its Tab stops from `stops`, all together where the scope's first control
// stands in the chain. The declaration ends with `scope`.
void declareTabOrder(QWidget* scope, std::function<QList<QWidget*>()> stops);

// The widgets a layout holds directly, in the order they stand in it (nested layouts flattened).
QList<QWidget*> widgetsOfLayout(const QLayout* layout);

// `widget`'s parts as they stand in its layout, each taken apart the same way `depth` levels down,
// then `widget` itself (for what stands outside its layout): reading regions in the order a person
// reads them, whatever order their controls were built in.
QList<QWidget*> layoutParts(QWidget* widget, int depth);

// Whether Tab stops at `widget` now: shown, enabled, taking Tab focus, and not handing it on.
bool takesTabFocus(const QWidget* widget);

// The controls of `region` that Tab stops at (shown, enabled, taking Tab focus), in its focus
// chain's order or, with `leftToRight`, by where they stand.
QList<QWidget*> tabStopsOf(const ReadingRegion& region);

// Every Tab stop of `regions` in reading order, then those of `scope` that no region holds.
QList<QWidget*> readingOrderOf(QWidget* scope, const QList<ReadingRegion>& regions);

// Links the Tab stops of `parts` (each part's own controls, shown or not, in its focus chain's
// order) one after the other in the window's focus chain, so Tab reads the parts in the order given
// whatever order they were built in. Called again whenever a part gets new controls.
void chainTabOrder(const QList<QWidget*>& parts);

// Scrolls every scrolling area around `widget` so it is in view (the list follows the focus).
void revealFocused(QWidget* widget);

// Moves the keyboard focus from the focused control to the next (or previous) one of `stops`, round
// from the last to the first. False, leaving the focus alone, when the focused control is none of
// them.
bool focusAlong(const QList<QWidget*>& stops, bool next);

} // namespace fc::ui
