#pragma once
// The height of a sheet the user can drag between two bounds, as a fraction of the window's height,
// and how a drag or a scroll of the list inside it is shared between the sheet and the list: the
// sheet takes the movement first (growing to its top bound, shrinking to its bottom bound while the
// list is scrolled to its top) and the list scrolls by what is left.
//
// The sheet follows its content: never taller than the content asks for (a short list makes a short
// sheet, and the sheet grows as the list fills, up to the chosen height), never shorter than the
// content needs to keep its fixed parts and a line of its list in view, and never taller than the
// window.

namespace fc::ui {

class SheetExtent {
public:
    SheetExtent(double initial, double minimum, double maximum);

    // The chosen height, before the content's and the window's limits.
    double fraction() const { return m_fraction; }
    double minimum() const { return m_min; }
    double maximum() const { return m_max; }

    // What the content asks for, in pixels: `wanted` shows all of it (its whole list included),
    // `least` is the least it can be laid out in. Until told, the content takes any height.
    void setContent(double wanted, double least);

    // The sheet's height in pixels in a window `windowHeight` tall.
    double height(double windowHeight) const;

    // The sheet's handle dragged by `dy` pixels (down is positive) in a window `windowHeight` tall.
    // Returns the pixels the sheet's edge moved, down positive (0 when it stood at a bound).
    double dragHandle(double dy, double windowHeight);
    // The list asked to scroll by `dy` pixels (positive: towards its end). Returns the pixels the list
    // itself should scroll by.
    double scrollList(double dy, double windowHeight, bool listAtTop);

private:
    struct Bounds {
        double lower = 0;
        double upper = 0;
    };
    // The heights in pixels the sheet may take in a window this tall.
    Bounds bounds(double windowHeight) const;
    // Moves the top edge by `dy` pixels (down is positive) within the bounds, from the height shown;
    // returns the pixels it moved, in the same sense.
    double moveTop(double dy, double windowHeight);

    double m_min;
    double m_max;
    double m_fraction;
    double m_wanted = -1; // none yet
    double m_least = 0;
};

} // namespace fc::ui
