#pragma once
// What the desktop queue workspace shows beside the timeline, without widgets: the summary bar's
// counts and total, the structure list of heats and rounds (with the playing group's progress),
// the entry that plays after the active one, and the title and second line of an entry in the
// side panel's now and next rows. Pure functions of the room's queue.

#include "util/queue_durations.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fc::screens {

// The summary bar's figures: songs (track entries), breaks (spacer entries), distinct round
// instance ids anywhere in the queue (rounds inside heats too), distinct heat instance ids, and
// the sum of the entries' timeline lengths (ms). Absent and empty ids do not count.
struct QueueWorkspaceSummary {
    int songs = 0;
    int breaks = 0;
    int rounds = 0;
    int heats = 0;
    std::int64_t total = 0;
    bool operator==(const QueueWorkspaceSummary&) const = default;
};

QueueWorkspaceSummary summarizeQueueWorkspace(const QueueList& queue);

// One line of the structure list: a heat (stacked layers) or a round (numbered list), its name,
// its counts and time, and whether the playing entry belongs to it.
struct QueueWorkspaceGroup {
    enum class Icon { heat, round };
    Icon icon = Icon::round;
    QString title;
    QString detail;
    bool active = false;
    bool operator==(const QueueWorkspaceGroup&) const = default;
};

// The heats, and the rounds outside heats, in the order they first appear in the queue; the group
// of the active entry carries its progress at `positionMs` in its detail. Socials are not listed.
std::vector<QueueWorkspaceGroup> queueWorkspaceGroups(const QueueList& queue, const std::optional<std::string>& activeItemId,
                                                      std::int64_t positionMs);

// "<n> dance(s)" then the time ("elapsed / total" with a progress of at least 1 ms, else the total
// when above 0, else nothing), joined with " · ".
QString workspaceRoundDetail(const RoundGroupSummary& summary, const std::optional<GroupProgress>& progress);
// "<n> round(s) · <n> dance(s)" then the time as for a round.
QString workspaceHeatDetail(const HeatGroupSummary& summary, const std::optional<GroupProgress>& progress);

// The entry after the active index (the first entry when `activeIndex` is below 0); none for an
// empty queue or past the end.
protocol::Ptr<protocol::QueueItem> nextQueueItem(const QueueList& queue, int activeIndex);

// "Nothing queued" for none; "Clap break" or "Break" for a break; the song's title ("Song" when it
// has none) for a song.
QString queueWorkspaceItemTitle(const protocol::QueueItem* item);
// A break: its length ("No max wait" / "Max m:ss" for a clap break) and its count-in beeps; a
// song: artist, tempo and length; each joined with " · ". None for none, a song without a record,
// or nothing to say.
std::optional<QString> queueWorkspaceItemSubtitle(const protocol::QueueItem* item);

// The structure list shows at most this many groups.
inline constexpr int kWorkspaceGroupLimit = 12;

} // namespace fc::screens
