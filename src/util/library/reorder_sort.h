#pragma once
// Fractional sort orders for moving one song or folder within its list: the moved item takes the
// midpoint of its new neighbours, so no other item has to be renumbered.

#include <optional>
#include <utility>
#include <vector>

namespace fc {

// The moved item's new sort order. `sortOrders` are the list's orders in display order; `from` is
// the item's current index and `to` the index it is to have after the move (clamped into the
// list). None when there is nothing to move (from outside the list, or from == to), and none when
// no number fits strictly between the new neighbours (equal or out-of-order neighbours, or a gap
// too small for a double): the caller then renumbers the list instead of creating a tie.
std::optional<double> reorderSortOrder(int from, const std::vector<double>& sortOrders, int to);

// The renumbering for a move that reorderSortOrder finds no room for: the list in its order after
// the move (the item at `from` taken out and put back at `to`, clamped as above) takes the orders
// 1, 2, 3…, which leaves every neighbour strictly apart. Gives (index in `sortOrders`, new order) for
// the entries whose order changes, in their new display order; empty when `from` is outside the
// list or equals `to`.
std::vector<std::pair<int, double>> renumberedSortOrders(int from, const std::vector<double>& sortOrders, int to);

} // namespace fc
