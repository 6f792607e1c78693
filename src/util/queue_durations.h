#pragma once
// How long the queue's entries and groups last, and the m:ss texts the queue workspace and the plan
// editors show. Pure functions over the room's queue: they read nothing else and change nothing, so
// a screen may call them on every build.
//
// A group is a round, heat or social launched into the queue; its entries carry the instance id. An
// absent and an empty id both mean "no group".

#include "protocol/room.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace fc {

// Milliseconds as m:ss, the seconds rounded to the nearest whole second (halves away from zero);
// minutes are not padded and there is no hour field (3,600,000 ms gives 60:00). A negative input
// reads 0:00.
QString formatDuration(std::int64_t ms);
// The same text for a real number of seconds (the settings sheets' slider readouts).
QString formatDurationSec(double seconds);

// How long one entry counts on the timeline: a song its own fade start plus its own fade length when
// it has both, else the song's length; a break its length; 0 when unknown. Neither the speed nor
// the room's defaults change it.
std::int64_t queueItemTimelineMs(const protocol::QueueItem& item);

// True when the group id is present (not absent and not empty).
bool hasGroupId(const std::optional<std::string>& id);

enum class GroupKind { round, heat, social };

struct RoundGroupSummary {
    QString name;
    bool random = false; // a song of the group was drawn at random
    int songs = 0;
    std::int64_t total = 0; // ms, songs and breaks
    bool operator==(const RoundGroupSummary&) const = default;
};

struct HeatGroupSummary {
    QString name;
    int rounds = 0; // distinct round ids among the members
    int songs = 0;
    std::int64_t total = 0;
    bool operator==(const HeatGroupSummary&) const = default;
};

struct SocialGroupSummary {
    QString name;
    int songs = 0;
    std::int64_t total = 0;
    bool operator==(const SocialGroupSummary&) const = default;
};

// How much of a group has played: 0 <= elapsed <= total, total > 0.
struct GroupProgress {
    std::int64_t elapsed = 0;
    std::int64_t total = 0;
    bool operator==(const GroupProgress&) const = default;
};

// The group whose header is pinned over the list; `pushOffset` is 0 or negative (logical pixels).
// Two values name the same group when kind and id match.
struct PinnedGroup {
    QString id;
    GroupKind kind = GroupKind::round;
    double pushOffset = 0;
    bool sameGroup(const PinnedGroup& other) const { return kind == other.kind && id == other.id; }
    bool operator==(const PinnedGroup&) const = default;
};

using QueueList = protocol::PtrList<protocol::QueueItem>;

// The unbroken run of members from `startIndex` (an entry at the start index that is not a member
// does not end it), or with `wholeGroup` every member anywhere in the queue. Names fall back to
// "Round", "Heat" and "Social".
RoundGroupSummary summarizeRoundGroup(const QueueList& queue, int startIndex, const std::string& roundId, bool wholeGroup = false);
HeatGroupSummary summarizeHeatGroup(const QueueList& queue, int startIndex, const std::string& heatId, bool wholeGroup = false);
SocialGroupSummary summarizeSocialGroup(const QueueList& queue, int startIndex, const std::string& socialId, bool wholeGroup = false);

// Played time of the entries that pass `isMember`: entries before the active one count in full, the
// active one up to `positionMs` (clamped to its length). Entries of no length are skipped. None
// without an active entry in the queue, or when the members add up to nothing.
std::optional<GroupProgress> summarizeGroupProgress(const QueueList& queue, const std::optional<std::string>& activeItemId,
                                                    std::int64_t positionMs,
                                                    const std::function<bool(const protocol::QueueItem&)>& isMember);

// A group header's time: "elapsed / total" with progress, else the total (none below 1 ms).
std::optional<QString> groupTimeText(std::int64_t totalMs, const std::optional<GroupProgress>& progress);

} // namespace fc
