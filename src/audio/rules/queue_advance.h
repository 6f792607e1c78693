#pragma once
// The master's rules for what plays next under the room's playback mode.
//
// The master never changes the queue itself: it asks the server to select an item or to draw a new
// random song into one, or it restarts or stops the current item in place. These functions decide
// which; the player controller carries the decision out. A queue is given as its item ids in queue
// order. All of them are pure.

#include "protocol/enums.h"
#include "protocol/room.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace fc::audio {

using ItemIds = std::vector<std::string>;

enum class LinearAdvanceKind { advance, endOfQueue };
enum class RandomAdvanceKind { pick, endOfQueue };

struct LinearAdvance {
    LinearAdvanceKind kind = LinearAdvanceKind::endOfQueue;
    std::optional<std::string> nextId{}; // only with advance

    friend bool operator==(const LinearAdvance&, const LinearAdvance&) = default;
};

struct RandomAdvance {
    ItemIds candidates{};
    RandomAdvanceKind kind = RandomAdvanceKind::endOfQueue;
    bool resetPlayed = false; // a new pass begins: forget what has played

    friend bool operator==(const RandomAdvance&, const RandomAdvance&) = default;
};

// How the master advances in each mode.
enum class AdvanceAction {
    restartStopped,     // rewind the current item and stop ("play_one")
    restartPlaying,     // play the current item again ("repeat_one")
    linear,             // the next item; stop at the end ("play_all")
    linearWrap,         // the next item; after the last, the first ("repeat_all")
    linearOrRepeatLast, // the next item; the last one again, or re-drawn ("play_all_repeat_last")
    random,             // an unplayed item at random; stop when all have played ("random")
    randomRepeat,       // as random, then a new pass ("repeat_random")
};

AdvanceAction advanceActionFor(protocol::PlaybackMode mode);

// The queue's item ids, in order.
ItemIds queueItemIds(const protocol::Room& room);

// The item after the active one (an active id that is absent counts as before the first); after the
// last, the first with wrap and the end of the queue otherwise.
LinearAdvance resolveLinearAdvance(const std::optional<std::string>& activeId, const ItemIds& ids, bool wrap);

// The items not played yet, in queue order. When all have played: the end without repeat; with
// repeat a new pass over every item but the active one (unless it is the only one).
RandomAdvance resolveRandomAdvance(const std::optional<std::string>& activeId, const std::set<std::string>& played,
                                   const ItemIds& ids, bool repeat);

// The played set as a random advance starts from it: ids no longer queued are dropped and the
// active item counts as played.
std::set<std::string> prunedRandomPlayed(std::set<std::string> played, const std::optional<std::string>& activeId,
                                         const ItemIds& ids);

// The queue is not empty and the active item is its last.
bool isAtLastItem(const std::optional<std::string>& activeId, const ItemIds& ids);

// The first id of `newIds`, in order, that `oldIds` lacks.
std::optional<std::string> firstAddedItemId(const ItemIds& oldIds, const ItemIds& newIds);

// Advancing in this mode would play the current item again (so a failing item is not retried
// forever): always in "repeat_one"; in "play_all_repeat_last" at a last item that cannot be
// re-drawn; in "repeat_all" and "repeat_random" with fewer than two items.
bool advanceRepeatsCurrent(protocol::PlaybackMode mode, bool activeHasRandomSource,
                           const std::optional<std::string>& activeId, const ItemIds& ids);

// The item `places` away from the active one, for previous/next on any device; an absent active
// item leads to the first item for a forward step and to nothing otherwise. No wrap-around.
std::optional<std::string> stepQueueTarget(const std::optional<std::string>& activeId, const ItemIds& ids, int places);

// The item that follows the active one in the linear modes (wrapping in "repeat_all"); none in the
// other modes, after the last item, without an active item in the queue, or when it would be the
// active item itself.
protocol::Ptr<protocol::QueueItem> upcomingLinearItem(const protocol::Room& room);

} // namespace fc::audio
