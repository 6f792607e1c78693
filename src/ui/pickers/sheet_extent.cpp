#include "ui/pickers/sheet_extent.h"

#include <algorithm>

namespace fc::ui {

SheetExtent::SheetExtent(double initial, double minimum, double maximum)
    : m_min(minimum)
    , m_max(std::max(minimum, maximum))
    , m_fraction(std::clamp(initial, m_min, m_max))
{
}

double SheetExtent::moveTop(double dy, double windowHeight)
{
    if (windowHeight <= 0)
        return 0;
    const double before = m_fraction;
    m_fraction = std::clamp(m_fraction - dy / windowHeight, m_min, m_max);
    return (before - m_fraction) * windowHeight;
}

void SheetExtent::dragHandle(double dy, double windowHeight)
{
    moveTop(dy, windowHeight);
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
