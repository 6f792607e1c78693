/*
 * Works out which queue item follows the active one, mostly on plain id lists. advanceActionFor
 * turns a mode into the kind of step, resolveLinearAdvance and resolveRandomAdvance find the
 * target or the candidates, and stepQueueTarget moves by a number of places. The set of played ids
 * belongs to the caller, who passes it in and gets a cleaned copy from prunedRandomPlayed. Nothing
 * here changes the room or makes the random choice itself.
 */
#include "audio/rules/queue_advance.h"

#include <algorithm>
#include <iterator>

namespace fc::audio {

namespace {

using protocol::PlaybackMode;

// Index of the active id, or -1 without one or when the queue lacks it.
std::ptrdiff_t indexOf(const std::optional<std::string>& activeId, const ItemIds& ids)
{
    if (!activeId)
        return -1;
    // If an id occurs twice, the first place counts.
    const auto found = std::find(ids.begin(), ids.end(), *activeId);
    return found == ids.end() ? -1 : std::distance(ids.begin(), found);
}

} // namespace

AdvanceAction advanceActionFor(PlaybackMode mode)
{
    switch (mode) {
    case PlaybackMode::play_one: return AdvanceAction::restartStopped;
    case PlaybackMode::play_all: return AdvanceAction::linear;
    case PlaybackMode::play_all_repeat_last: return AdvanceAction::linearOrRepeatLast;
    case PlaybackMode::repeat_one: return AdvanceAction::restartPlaying;
    case PlaybackMode::repeat_all: return AdvanceAction::linearWrap;
    case PlaybackMode::random: return AdvanceAction::random;
    case PlaybackMode::repeat_random: return AdvanceAction::randomRepeat;
    }
    return AdvanceAction::linear;
}

ItemIds queueItemIds(const protocol::Room& room)
{
    ItemIds ids;
    ids.reserve(room.queue().size());
    for (const auto& item : room.queue())
        ids.push_back(item->id());
    return ids;
}

LinearAdvance resolveLinearAdvance(const std::optional<std::string>& activeId, const ItemIds& ids, bool wrap)
{
    if (ids.empty())
        return {LinearAdvanceKind::endOfQueue, std::nullopt};
    const std::ptrdiff_t i = indexOf(activeId, ids);
    const auto last = static_cast<std::ptrdiff_t>(ids.size()) - 1;
    // An active item that is missing or no longer queued starts the queue from the top, with or
    // without wrap.
    if (i < 0)
        return {LinearAdvanceKind::advance, ids.front()};
    if (i < last)
        return {LinearAdvanceKind::advance, ids[static_cast<std::size_t>(i + 1)]};
    // With a, b, c and c active, wrap leads to a; a queue of one leads back to the same item.
    if (wrap)
        return {LinearAdvanceKind::advance, ids.front()};
    return {LinearAdvanceKind::endOfQueue, std::nullopt};
}

RandomAdvance resolveRandomAdvance(const std::optional<std::string>& activeId, const std::set<std::string>& played,
                                   const ItemIds& ids, bool repeat)
{
    ItemIds unplayed;
    // Only played ids are left out, not the active one as such. The active item stays a candidate
    // unless the caller has put it into the set, as prunedRandomPlayed does.
    std::copy_if(ids.begin(), ids.end(), std::back_inserter(unplayed), [&](const std::string& id) { return !played.contains(id); });
    if (!unplayed.empty())
        return {std::move(unplayed), RandomAdvanceKind::pick, false};
    if (!repeat)
        return {{}, RandomAdvanceKind::endOfQueue, false};
    // A single item has to follow itself; leaving out the active one below would leave no
    // candidate.
    if (ids.size() < 2)
        return {ids, RandomAdvanceKind::pick, true};
    ItemIds others;
    // Leaving out the active item keeps a new pass from opening with the item that just played.
    // The final true marks that every queued id had been played and the pass starts over.
    std::copy_if(ids.begin(), ids.end(), std::back_inserter(others), [&](const std::string& id) { return id != activeId; });
    return {std::move(others), RandomAdvanceKind::pick, true};
}

std::set<std::string> prunedRandomPlayed(std::set<std::string> played, const std::optional<std::string>& activeId,
                                         const ItemIds& ids)
{
    std::erase_if(played, [&](const std::string& id) { return std::find(ids.begin(), ids.end(), id) == ids.end(); });
    // Inserted after the pruning, so the active id stays in the set even when the queue no longer
    // holds it.
    if (activeId)
        played.insert(*activeId);
    return played;
}

bool isAtLastItem(const std::optional<std::string>& activeId, const ItemIds& ids)
{
    return !ids.empty() && activeId && ids.back() == *activeId;
}

std::optional<std::string> firstAddedItemId(const ItemIds& oldIds, const ItemIds& newIds)
{
    const std::set<std::string> old(oldIds.begin(), oldIds.end());
    for (const std::string& id : newIds) {
        // The order of the new list decides: from a, b to a, c, d, b the result is c. Items that
        // only moved are not reported.
        if (!old.contains(id))
            return id;
    }
    return std::nullopt;
}

bool advanceRepeatsCurrent(PlaybackMode mode, bool activeHasRandomSource, const std::optional<std::string>& activeId,
                           const ItemIds& ids)
{
    switch (mode) {
    case PlaybackMode::repeat_one: return true;
    // On the last item, an active random source rules the repeat out.
    case PlaybackMode::play_all_repeat_last: return isAtLastItem(activeId, ids) && !activeHasRandomSource;
    case PlaybackMode::repeat_all:
    // With fewer than two items the wrap or the new pass has no other item to go to.
    case PlaybackMode::repeat_random: return ids.size() < 2;
    case PlaybackMode::play_one:
    case PlaybackMode::play_all:
    case PlaybackMode::random: return false;
    }
    return false;
}

std::optional<std::string> stepQueueTarget(const std::optional<std::string>& activeId, const ItemIds& ids, int places)
{
    if (ids.empty())
        return std::nullopt;
    const std::ptrdiff_t i = indexOf(activeId, ids);
    // Without a place to count from, a forward step of any size lands on the first item and a
    // backward step has no target.
    if (i < 0)
        return places > 0 ? std::optional(ids.front()) : std::nullopt;
    const std::ptrdiff_t target = i + places;
    // Steps do not wrap: from b in a, b, c one place forward gives c and two give none. Zero
    // places gives the active item itself.
    if (target < 0 || target >= static_cast<std::ptrdiff_t>(ids.size()))
        return std::nullopt;
    return ids[static_cast<std::size_t>(target)];
}

protocol::Ptr<protocol::QueueItem> upcomingLinearItem(const protocol::Room& room)
{
    const auto& queue = room.queue();
    const std::ptrdiff_t i = indexOf(room.activeItemId(), queueItemIds(room));
    // Past this check the active id is set and the queue is not empty; the modulo and the
    // dereference below rely on both.
    if (i < 0)
        return nullptr;
    const auto next = static_cast<std::size_t>(i + 1);
    protocol::Ptr<protocol::QueueItem> upcoming;
    switch (room.playbackMode()) {
    case PlaybackMode::play_all:
    case PlaybackMode::play_all_repeat_last:
        upcoming = next < queue.size() ? queue[next] : nullptr;
        break;
    case PlaybackMode::repeat_all: upcoming = queue[next % queue.size()]; break;
    // The remaining modes stop, repeat the active item or pick at random, so they have no next
    // item in queue order.
    default: break;
    }
    // In repeat_all a queue of one wraps to the active item, which does not count as upcoming.
    if (upcoming && upcoming->id() == *room.activeItemId())
        return nullptr;
    return upcoming;
}

} // namespace fc::audio
