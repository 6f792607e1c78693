/*
 * Reads a room's queue to name plans, find a plan's items and work out how to gather them behind
 * an anchor. placementMoves builds on belongingItemIds for the items and on indexOf for positions,
 * and only returns the moves; the room stays unchanged.
 */
#include "util/plans/plan_launch_rules.h"

namespace fc {

namespace {

std::optional<int> indexOf(const protocol::Room& room, const std::string& itemId)
{
    const auto& queue = room.queue();
    for (std::size_t i = 0; i < queue.size(); ++i) {
        if (queue[i]->id() == itemId)
            return int(i);
    }
    return std::nullopt;
}

} // namespace

std::string planKindName(PlanKind kind)
{
    switch (kind) {
    case PlanKind::round: return "round";
    case PlanKind::heat: return "heat";
    case PlanKind::social: return "social";
    }
    // Reached only by a value outside the three kinds.
    return "round";
}

std::string planKey(PlanKind kind, std::string_view templateId)
{
    std::string key = planKindName(kind);
    key += ':';
    key += templateId;
    return key;
}

std::optional<std::string> planAnchorItemId(const protocol::Room& room)
{
    const auto& active = room.activeItemId();
    // The active id can name an item that is not in the queue; such an id cannot serve as an
    // anchor.
    if (!active || !indexOf(room, *active))
        return std::nullopt;
    return active;
}

std::optional<std::string> firstBelongingItemId(const protocol::Room& room, const PlanItemTest& belongs)
{
    for (const auto& item : room.queue()) {
        if (belongs(*item))
            return item->id();
    }
    return std::nullopt;
}

std::vector<std::string> belongingItemIds(const protocol::Room& room, const PlanItemTest& belongs)
{
    std::vector<std::string> ids;
    for (const auto& item : room.queue()) {
        if (belongs(*item))
            ids.push_back(item->id());
    }
    return ids;
}

std::vector<PlanMove> placementMoves(const protocol::Room& room, const std::string& anchorId, const PlanItemTest& belongs)
{
    const std::vector<std::string> ids = belongingItemIds(room, belongs);
    std::optional<int> anchor = indexOf(room, anchorId);
    if (ids.empty() || !anchor)
        return {};
    int a = *anchor;
    // An active item of the plan itself is passed over, since it is one of the items to be moved
    // and cannot be their anchor.
    if (const auto& active = room.activeItemId()) {
        if (const auto b = indexOf(room, *active); b && *b > a && !belongs(*room.queue()[std::size_t(*b)]))
            a = *b;
    }
    std::vector<PlanMove> moves;
    moves.reserve(ids.size());
    // Each index allows for the moves before it. With the queue A, B, X, Y, anchor A at 0 and plan
    // items X and Y, X goes to 1 (A, X, B, Y) and then Y to 2 (A, X, Y, B).
    for (std::size_t i = 0; i < ids.size(); ++i)
        moves.push_back({ids[i], a + int(i) + 1});
    return moves;
}

} // namespace fc
