/*
 * Works out sort orders for one item moved within a list. reorderSortOrder looks for a single
 * value beside the new neighbours; if none fits, renumberedSortOrders numbers the list afresh in
 * its new order.
 */
#include "util/library/reorder_sort.h"

#include <algorithm>

namespace fc {

std::optional<double> reorderSortOrder(int from, const std::vector<double>& sortOrders, int to)
{
    const int count = int(sortOrders.size());
    if (from < 0 || from >= count || from == to)
        return std::nullopt;

    std::vector<double> rest = sortOrders;
    rest.erase(rest.begin() + from);
    // `to` is a position in the list without the moved item. Moving the last of 1, 2, 3 to index 1
    // leaves 1, 2, and the item lands between them at 1.5.
    const int at = std::clamp(to, 0, int(rest.size()));
    const std::optional<double> before = at > 0 ? std::optional<double>(rest[at - 1]) : std::nullopt;
    const std::optional<double> after = at < int(rest.size()) ? std::optional<double>(rest[at]) : std::nullopt;

    // A value that does not land strictly beside its neighbours would tie with one of them and the
    // move would be lost on the next sort.
    if (before && after) {
        const double middle = (*before + *after) / 2.0;
        if (!(*before < middle && middle < *after))
            return std::nullopt;
        return middle;
    }
    if (after) {
        // For a huge order such as 1e17, taking away 1 changes nothing in a double, hence the
        // check.
        const double value = *after - 1.0;
        if (!(value < *after))
            return std::nullopt;
        return value;
    }
    if (before) {
        const double value = *before + 1.0;
        if (!(*before < value))
            return std::nullopt;
        return value;
    }
    // No neighbours: the list holds only this item.
    return 1.0;
}

std::vector<std::pair<int, double>> renumberedSortOrders(int from, const std::vector<double>& sortOrders, int to)
{
    const int count = int(sortOrders.size());
    if (from < 0 || from >= count || from == to)
        return {};
    std::vector<int> order;
    order.reserve(sortOrders.size());
    for (int index = 0; index < count; ++index) {
        if (index != from)
            order.push_back(index);
    }
    order.insert(order.begin() + std::clamp(to, 0, int(order.size())), from);

    std::vector<std::pair<int, double>> changes;
    for (int position = 0; position < count; ++position) {
        const double next = position + 1.0;
        // Orders 1, 1, 2 with the last moved to index 1 give only (1, 3.0), as the other two
        // already match.
        if (sortOrders[order[position]] != next)
            changes.emplace_back(order[position], next);
    }
    return changes;
}

} // namespace fc
