#pragma once
// The height of a sheet the user can drag between two bounds, as a fraction of the window's height,
// and how a drag or a scroll of the list inside it is shared between the sheet and the list: the
// sheet takes the movement first (growing to its top bound, shrinking to its bottom bound while the
// list is scrolled to its top) and the list scrolls by what is left.

namespace fc::ui {

class SheetExtent {
public:
    SheetExtent(double initial, double minimum, double maximum);

    double fraction() const { return m_fraction; }
    double minimum() const { return m_min; }
    double maximum() const { return m_max; }

    // The sheet's handle dragged by `dy` pixels (down is positive) in a window `windowHeight` tall.
    void dragHandle(double dy, double windowHeight);
    // The list asked to scroll by `dy` pixels (positive: towards its end). Returns the pixels the list
    // itself should scroll by.
    double scrollList(double dy, double windowHeight, bool listAtTop);

private:
    // Moves the top edge by `dy` pixels within the bounds; returns the pixels it moved.
    double moveTop(double dy, double windowHeight);

    double m_min;
    double m_max;
    double m_fraction;
};

} // namespace fc::ui
