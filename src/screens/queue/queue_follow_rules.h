#pragma once
// The queue panel's rules for following the playing entry, without widgets: which row stands for
// the active entry (a collapsed group's frame when the entry is hidden in it), where a row lies
// before it is laid out, how long a scroll lasts, where the active row stands in the viewport and
// what a change of the active entry does to follow mode.

#include "protocol/room.h"
#include "screens/queue/queue_timeline_model.h"
#include "util/time/clock.h"


#include <optional>
#include <string>
#include <vector>

namespace fc::screens {

inline constexpr double kEstimatedSongRowHeight = 62;
inline constexpr double kEstimatedBreakRowHeight = 48;
inline constexpr double kPinnedHeaderGap = 6;      // kept below the pinned group header
inline constexpr double kMaxFollowAlignment = 0.3;
inline constexpr Millis kShortestScroll{600};
inline constexpr Millis kLongestScroll{1800};
inline constexpr Millis kSettleScroll{450};
inline constexpr double kRevealAlignment = 0.2;

// The row that stands for the room's active entry: the first entry of the collapsed heat, round or
// social (tested in that order) that hides it, else the entry itself; none without an active entry
// in the queue.
std::optional<std::string> activeScrollAnchorId(const protocol::Room* room, const CollapsedGroups& collapsed);

// The list offset of `itemId`'s row counted from 62 px per song and 48 px per break row shown (a
// collapsed group shows one row, its first); group headers, drop gaps and real heights are left out.
// None when the entry is not queued.
std::optional<double> estimatedOffsetOf(const protocol::Room& room, const CollapsedGroups& collapsed, const std::string& itemId);

// round(clamp(|distance| + 600, 600, 1800)) ms.
Millis scrollDurationFor(double distance);

struct FollowAlignmentInputs {
    bool hasScrollPosition = false;
    const protocol::Room* room = nullptr;
    const CollapsedGroups* collapsed = nullptr;
    double viewportHeight = 0;
    double pinnedHeaderHeight = 0;
};

// Where the active row stands in the viewport (0 its top at the viewport's top, 1 its bottom at the
// bottom): just below the pinned header, (H + 6) / V capped at 0.3, when the active entry follows
// another member of its group (so its group's header is pinned over it); else 0.
double followAlignment(const FollowAlignmentInputs& in);

// The list offset that puts a row (top `rowTop` in the content, `rowHeight` high) at `alignment`
// in a viewport `viewportHeight` high.
double offsetToReveal(double rowTop, double rowHeight, double viewportHeight, double alignment);

// What a change of the active entry does: nothing for the same id, for none, or during a reorder
// drag; else follow mode goes on and the list scrolls to the new entry.
struct FollowDecision {
    bool followOn = false;
    bool scroll = false;
    bool operator==(const FollowDecision&) const = default;
};
FollowDecision decideOnActiveItemChanged(const std::optional<std::string>& previous, const std::optional<std::string>& next,
                                         bool reordering);

} // namespace fc::screens
