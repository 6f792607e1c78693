/*
 * Works out, from the room's queue and the sets of collapsed groups, which row stands for the
 * active entry and where the list has to scroll to show it. The functions keep nothing between
 * calls, so a caller asks again after the queue, the collapsed groups or the viewport change. The
 * anchor and the estimated offset both test heat, then round, then social, and that order has to
 * stay the same in both, or the offset may be counted for a different row than the one shown.
 * followAlignment builds on the anchor, and its result is the kind of fraction offsetToReveal
 * takes.
 */
#include "screens/queue/queue_follow_rules.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace fc::screens {

using protocol::QueueItem;
using protocol::QueueItemKind;

namespace {

// The pointer belongs to the queue's element and lasts as long as that does. `index` is left
// untouched when nothing matches.
const QueueItem* findItem(const QueueList& queue, const std::string& id, int* index = nullptr)
{
    for (std::size_t i = 0; i < queue.size(); ++i) {
        if (queue[i]->id() == id) {
            if (index)
                *index = int(i);
            return queue[i].get();
        }
    }
    return nullptr;
}

// `idOf` hands back a reference, so the lambdas passed in spell out `const auto&`; returning by
// value would leave that reference bound to a dead temporary.
std::optional<std::string> firstOfGroup(const QueueList& queue, const std::function<const std::optional<std::string>&(const QueueItem&)>& idOf,
                                        const std::string& groupId)
{
    for (const auto& item : queue)
        if (idOf(*item) == groupId)
            return item->id();
    return std::nullopt;
}

// The group a row is framed in for the alignment: its round, else its social, else its heat.
std::optional<std::string> groupKeyOf(const QueueItem& item)
{
    // Round comes first here, unlike the heat-first order of the collapse tests. The prefixes keep
    // equal ids of different kinds apart.
    if (hasGroupId(item.roundInstanceId()))
        return "r:" + *item.roundInstanceId();
    if (hasGroupId(item.socialInstanceId()))
        return "s:" + *item.socialInstanceId();
    if (hasGroupId(item.heatInstanceId()))
        return "h:" + *item.heatInstanceId();
    return std::nullopt;
}

} // namespace

std::optional<std::string> activeScrollAnchorId(const protocol::Room* room, const CollapsedGroups& collapsed)
{
    if (!room || !room->activeItemId())
        return std::nullopt;
    const QueueList& queue = room->queue();
    const QueueItem* active = findItem(queue, *room->activeItemId());
    if (!active)
        return std::nullopt;
    // Dereferencing the id relies on inGroupSet accepting just entries that have one. The active
    // entry is itself a member, so the search finds at least that.
    if (inGroupSet(active->heatInstanceId(), collapsed.heats))
        return firstOfGroup(queue, [](const QueueItem& i) -> const auto& { return i.heatInstanceId(); }, *active->heatInstanceId());
    if (inGroupSet(active->roundInstanceId(), collapsed.rounds))
        return firstOfGroup(queue, [](const QueueItem& i) -> const auto& { return i.roundInstanceId(); }, *active->roundInstanceId());
    if (inGroupSet(active->socialInstanceId(), collapsed.socials))
        return firstOfGroup(queue, [](const QueueItem& i) -> const auto& { return i.socialInstanceId(); }, *active->socialInstanceId());
    return active->id();
}

std::optional<double> estimatedOffsetOf(const protocol::Room& room, const CollapsedGroups& collapsed, const std::string& itemId)
{
    double offset = 0;
    std::set<std::string> seen;
    for (const auto& item : room.queue()) {
        std::optional<std::string> key;
        if (inGroupSet(item->heatInstanceId(), collapsed.heats))
            key = "h:" + *item->heatInstanceId();
        else if (inGroupSet(item->roundInstanceId(), collapsed.rounds))
            key = "r:" + *item->roundInstanceId();
        else if (inGroupSet(item->socialInstanceId(), collapsed.socials))
            key = "s:" + *item->socialInstanceId();
        bool shown = true;
        // insert reports true for the first member alone, so three songs of a collapsed heat add
        // 62 px, not 186.
        if (key)
            shown = seen.insert(*key).second;
        // Tested before the row's height is added, so the result is the row's top: the third of
        // three plain songs gives 124.
        if (item->id() == itemId)
            return offset;
        if (shown)
            offset += item->kind() == QueueItemKind::spacer ? kEstimatedBreakRowHeight : kEstimatedSongRowHeight;
    }
    return std::nullopt;
}

Millis scrollDurationFor(double distance)
{
    // Distances of 0, -500 and 3000 give 600, 1100 and 1800 ms.
    const double ms = std::clamp(std::abs(distance) + double(kShortestScroll.count()), double(kShortestScroll.count()),
                                 double(kLongestScroll.count()));
    return Millis(std::llround(ms));
}

double followAlignment(const FollowAlignmentInputs& in)
{
    if (!in.hasScrollPosition || !in.room || !in.room->activeItemId())
        return 0;
    static const CollapsedGroups none;
    const CollapsedGroups& collapsed = in.collapsed ? *in.collapsed : none;
    const std::string& activeId = *in.room->activeItemId();
    // A row standing in for a hidden active entry goes to the top. An active entry that is first
    // in its collapsed heat passes, and can still sit below its round's header.
    if (activeScrollAnchorId(in.room, collapsed) != activeId)
        return 0;
    int index = -1;
    const QueueItem* active = findItem(in.room->queue(), activeId, &index);
    // The first entry has no row above it, and index - 1 below needs this.
    if (!active || index <= 0)
        return 0;
    const std::optional<std::string> group = groupKeyOf(*active);
    if (!group || groupKeyOf(*in.room->queue()[std::size_t(index - 1)]) != group)
        return 0;
    const double v = in.viewportHeight;
    const double h = in.pinnedHeaderHeight;
    // A header that fills half the viewport or more leaves too little room below it, so the row
    // goes to the top.
    if (v <= 2 * h || v <= 0)
        return 0;
    // With a 40 px header in a 600 px viewport this is 46 / 600, about 0.077; in a 100 px viewport
    // 0.46 is cut to 0.3.
    return std::clamp((h + kPinnedHeaderGap) / v, 0.0, kMaxFollowAlignment);
}

double offsetToReveal(double rowTop, double rowHeight, double viewportHeight, double alignment)
{
    // A 62 px row at 1000 in a 600 px viewport with alignment 0.2 gives 1000 - 0.2 * 538 = 892.4.
    // The result is not limited to the list's scroll range and can be negative.
    return rowTop - alignment * (viewportHeight - rowHeight);
}

FollowDecision decideOnActiveItemChanged(const std::optional<std::string>& previous, const std::optional<std::string>& next,
                                         bool reordering)
{
    if (previous == next || !next || reordering)
        return {};
    return {.followOn = true, .scroll = true};
}

} // namespace fc::screens
