#include "ui/pickers/sheet_extent.h"

#include <algorithm>

namespace fc::ui {

SheetExtent::SheetExtent(double initial, double minimum, double maximum)
    : m_min(minimum)
    , m_max(std::max(minimum, maximum))
    , m_fraction(std::clamp(initial, m_min, m_max))
{
}

void SheetExtent::setContent(double wanted, double least)
{
    m_wanted = std::max(0.0, wanted);
    m_least = std::max(0.0, least);
}

SheetExtent::Bounds SheetExtent::bounds(double windowHeight) const
{
    const double window = std::max(0.0, windowHeight);
    // The content caps the top bound: a sheet never shows empty space under a short list.
    double upper = m_max * window;
    if (m_wanted >= 0)
        upper = std::min(upper, m_wanted);
    double lower = std::min(m_min * window, upper);
    // What the content needs stays in the window whatever the bounds say; the window is the last word.
    const double least = std::min(m_least, window);
    lower = std::max(lower, least);
    upper = std::max(upper, lower);
    return {lower, upper};
}

double SheetExtent::height(double windowHeight) const
{
    const Bounds b = bounds(windowHeight);
    return std::clamp(m_fraction * std::max(0.0, windowHeight), b.lower, b.upper);
}

double SheetExtent::moveTop(double dy, double windowHeight)
{
    if (windowHeight <= 0)
        return 0;
    // From the height on screen: a sheet shorter than its chosen height (a short list) moves at once.
    const Bounds b = bounds(windowHeight);
    const double before = height(windowHeight);
    const double after = std::clamp(before - dy, b.lower, b.upper);
    if (after != before)
        m_fraction = after / windowHeight;
    return before - after;
}

double SheetExtent::dragHandle(double dy, double windowHeight)
{
    return moveTop(dy, windowHeight);
}

double SheetExtent::scrollList(double dy, double windowHeight, bool listAtTop)
{
    // Towards the list's end the sheet grows first; back towards the start it shrinks only once the
    // list shows its top, so a user reading the middle of the list never loses the sheet under them.
    if (dy > 0)
        return dy + moveTop(-dy, windowHeight); // moveTop answers the (negative) rise
    if (!listAtTop)
        return dy;
    return dy + moveTop(-dy, windowHeight);
}

} // namespace fc::ui
