#pragma once
// Fractional sort orders for moving one song or folder within its list: the moved item takes the
// midpoint of its new neighbours, so no other item has to be renumbered.

#include <optional>
#include <vector>

namespace fc {

// The moved item's new sort order. `sortOrders` are the list's orders in display order; `from` is
// the item's current index and `to` the index it is to have after the move (clamped into the
// list). None when there is nothing to move (from outside the list, or from == to), and none when
// no number fits strictly between the new neighbours (equal or out-of-order neighbours, or a gap
// too small for a double): the caller then renumbers the list instead of creating a tie.
std::optional<double> reorderSortOrder(int from, const std::vector<double>& sortOrders, int to);

} // namespace fc
