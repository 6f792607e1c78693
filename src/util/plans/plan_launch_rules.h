#pragma once
// The rules every start of a plan (round, heat, social) shares, with no state and no commands:
// which kind a plan is and the key that names it everywhere, how the user asked to start it, what a
// failed start hands to the plan list to fix, the item a plan started "after this song" follows,
// and where the plan's items must move to sit right behind it.

#include "protocol/room.h"
#include "util/time/clock.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fc {

// The kinds of plan a user keeps. Unrelated to audio::PlanPlaceKind (where a queue item sits in a plan).
enum class PlanKind { round, heat, social };

// "round", "heat" or "social": the first part of every plan key.
std::string planKindName(PlanKind kind);
// The name of a plan across the plan list, the recent-use store and the fix requests: the kind's
// name, a colon and the template id ("heat:h1").
std::string planKey(PlanKind kind, std::string_view templateId);

enum class PlanStartMode {
    now,          // queued, and its first item made active and played
    afterCurrent, // queued to follow the current song
    end,          // left where the server puts it, at the end of the queue
};

// The dance a failed start asks the plan list to open: which plan, and which of its dances.
struct PlanFixTarget {
    PlanKind kind = PlanKind::round;
    std::string planId;
    std::string slotId;

    friend bool operator==(const PlanFixTarget&, const PlanFixTarget&) = default;
};

// An editor's request to open one dance. The sequence grows with every request one plan list makes
// (from 1), so asking twice for the same dance is still a new request.
struct PlanFixRequest {
    std::string slotId;
    int sequence = 1;

    friend bool operator==(const PlanFixRequest&, const PlanFixRequest&) = default;
};

// The waits for a started plan's items: a look at the room at once, then up to 63 more, 80 ms apart
// (about 5 s in all).
inline constexpr int kPlanPolls = 63;
inline constexpr Millis kPlanPollInterval{80};
constexpr int planPolls() { return kPlanPolls; }

// Whether a queue item is one of the plan instance the server has just made.
using PlanItemTest = std::function<bool(const protocol::QueueItem&)>;

// The item a plan started "after this song" follows: the room's active item while it is still in
// the queue; none otherwise.
std::optional<std::string> planAnchorItemId(const protocol::Room& room);

// The first queue item, in queue order, that belongs to the plan.
std::optional<std::string> firstBelongingItemId(const protocol::Room& room, const PlanItemTest& belongs);
// Every queue item that belongs to the plan, in queue order.
std::vector<std::string> belongingItemIds(const protocol::Room& room, const PlanItemTest& belongs);

// One move of a placement: the item and the queue index it goes to.
struct PlanMove {
    std::string itemId;
    int toIndex = 0;

    friend bool operator==(const PlanMove&, const PlanMove&) = default;
};

// The moves that put the plan's items, in queue order, right behind the anchor; all indexes count
// from the same anchor index, for moves made one after the other. None when the anchor has left the
// queue (or no item belongs yet). When the room moved on to a later active item that is not one of
// the plan's own, the items follow that item instead of the anchor.
std::vector<PlanMove> placementMoves(const protocol::Room& room, const std::string& anchorId, const PlanItemTest& belongs);

} // namespace fc
