#pragma once
// The queue panel's rules without widgets: the snapshot of the room that every row reads, the plan of
// one timeline position (its group frames, whether it shows at all, its summary and progress, the
// actions it offers, its dimming), the bookkeeping of rows that enter and leave when the queue's ids
// change (with the arrivals of a pending file drop), and the layout rule of the queue area.
//
// Everything here is a pure function of its inputs, so the panel recomputes it on each change and
// the tests read it from tables.

#include "protocol/room.h"
#include "ui/layout/app_layout.h"
#include "util/queue_durations.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace fc::screens {

// A queue row's key in the timeline list: "queue-" and the entry id.
QString queueRowKey(const std::string& itemId);

// One build's view of the room's queue.
class QueueTimelineData {
public:
    // `room` may be null (no room: an empty queue).
    QueueTimelineData(protocol::Ptr<protocol::Room> room, QString serverBase, std::optional<std::string> myUserId);

    const protocol::Ptr<protocol::Room>& room() const { return m_room; }
    const QueueList& queue() const;
    int size() const { return int(queue().size()); }
    const protocol::QueueItem& item(int index) const { return *queue()[std::size_t(index)]; }
    const std::optional<std::string>& myUserId() const { return m_myUserId; }
    const QString& serverBase() const { return m_serverBase; }
    // The first index of the active entry; -1 without one in the queue.
    int activeIndex() const { return m_activeIndex; }
    const std::optional<std::string>& activeItemId() const;
    const std::optional<std::string>& activeHeatId() const { return m_activeHeatId; }
    const std::optional<std::string>& activeRoundId() const { return m_activeRoundId; }
    const std::optional<std::string>& activeSocialGroupId() const { return m_activeSocialId; }
    // The first index of each group; -1 for an id that is not in the queue.
    int firstIndexOfRound(const std::string& id) const;
    int firstIndexOfHeat(const std::string& id) const;
    int firstIndexOfSocial(const std::string& id) const;
    // The member's display name, else the user id itself (computed on first use; a later member of
    // the same user id wins).
    QString memberName(const std::string& userId) const;

private:
    protocol::Ptr<protocol::Room> m_room;
    QString m_serverBase;
    std::optional<std::string> m_myUserId;
    int m_activeIndex = -1;
    std::optional<std::string> m_activeHeatId, m_activeRoundId, m_activeSocialId;
    std::unordered_map<std::string, int> m_firstRound, m_firstHeat, m_firstSocial;
    mutable std::optional<std::unordered_map<std::string, QString>> m_memberNames;
};

// A song entry that differs from the room's defaults: its own fade start or fade length differing
// from the defaults', or a speed at least 0.005 away from 1. Breaks never.
bool itemHasOverrides(const protocol::QueueItem& item, const protocol::QueueDefaults& defaults);

// The groups shown collapsed (by instance id); ids stay after their group leaves the queue.
struct CollapsedGroups {
    std::set<std::string> rounds = {};
    std::set<std::string> heats = {};
    std::set<std::string> socials = {};
};

// Whether `id` names one of the groups in `set` (no id and an empty one name none).
inline bool inGroupSet(const std::optional<std::string>& id, const std::set<std::string>& set)
{
    return hasGroupId(id) && set.count(*id) > 0;
}

using GroupSummary = std::variant<RoundGroupSummary, HeatGroupSummary, SocialGroupSummary>;

// One group frame around a row (or standing alone for a collapsed group).
struct GroupFramePlan {
    GroupKind kind = GroupKind::round;
    std::string id = {};
    bool start = false;     // the frame's top edge (and its header) is drawn here
    bool end = false;       // the frame's bottom edge is drawn here
    bool collapsed = false;
    std::optional<GroupSummary> summary = std::nullopt;
    // Only for a collapsed group that holds the active entry; needs the playback position.
    bool showsProgress = false;
    std::optional<GroupProgress> progress = std::nullopt;
    bool running = false;        // a social that the room runs now
    bool offersReshuffle = false; // round: songs drawn at random
    bool offersSettings = false;  // round settings (at the frame's start)
    bool offersOptions = false;   // social options (at the start, while it runs)
    bool offersRemove = false;    // remove the whole group (at the frame's start)
    bool operator==(const GroupFramePlan&) const = default;
};

// What one timeline position shows.
struct QueueRowPlan {
    // A member of a collapsed group other than the one that stands for it: a zero-size position.
    bool hidden = false;
    // A collapsed heat stands alone: its frame, no row inside.
    bool showsRow = true;
    bool active = false;
    bool played = false;
    bool dimmed = false; // drawn at 45 % opacity
    bool ownItem = false;
    bool isBreak = false;
    QString adderName;
    bool hasOverrides = false;
    bool offersPlayNext = false; // songs that are not active
    bool offersReroll = false;   // songs drawn at random
    bool swipeToRemove = false;  // not the active row
    bool swipeToPlayNext = false;
    // From the outside in: the heat frame first when there is one, then the round or social frame.
    std::vector<GroupFramePlan> frames;
    // The plan reads the playback position (a collapsed group that holds the active entry).
    bool watchesPosition = false;
    bool operator==(const QueueRowPlan&) const = default;
};

// Whether two versions of an entry look alike in a row (a new room brings new records of unchanged
// entries): the same record, or the same id, kind, song, lengths, overrides and random source.
bool sameShownEntry(const protocol::QueueItem& a, const protocol::QueueItem& b);

// The plan of position `index`; `activePositionMs` is the playing entry's position in whole seconds
// (only collapsed groups holding the active entry read it).
QueueRowPlan planQueueRow(const QueueTimelineData& data, int index, const CollapsedGroups& collapsed, std::int64_t activePositionMs);

inline constexpr double kDimmedOpacity = 0.45;

// ---- rows that enter and leave ----------------------------------------------------------------

// The panel's bookkeeping of entering and exiting rows, by entry id.
struct QueueRowBook {
    QSet<QString> entering;
    QSet<QString> exiting;
    QSet<QString> knownIds; // the ids seen at the last change, plus the exiting ones
    bool knownIdsReady = false;
};

// A pending file drop as the ids diff sees it: where its next arrival is expected and how many are
// still to come.
struct PendingDropView {
    int expectedPosition = 0;
    int remaining = 0;
};

struct QueueIdsChange {
    bool rebuild = false;
    int arrivals = 0;          // placeholders the new rows replace
    QSet<QString> entered;     // ids that play their enter animation
    QSet<QString> gone;        // exiting ids the server has removed
};

// The queue's ids are now `nextJoined` (the ids joined by single spaces, in queue order). Updates
// `book` and says what changed. `ownIds` are the ids of the entries the signed-in user added.
QueueIdsChange applyQueueIdsChange(QueueRowBook& book, const QString& nextJoined, const std::optional<PendingDropView>& pending,
                                   const QSet<QString>& ownIds);

// The queue's ids joined by single spaces, in order.
QString joinedQueueIds(const QueueList& queue);

// ---- the queue area -------------------------------------------------------------------------------

inline constexpr double kSidePanelMinWidth = 1040;
inline constexpr double kSidePanelWideFrom = 1320;
inline constexpr double kSidePanelNarrow = 330;
inline constexpr double kSidePanelWide = 380;
inline constexpr double kSidePanelGap = 12;
inline constexpr double kActionsInset = 12;
inline constexpr double kActionsInsetUploading = 60;

struct QueueAreaInputs {
    bool workspaceMode = false;
    bool hasOpenWorkspace = false; // the creator gave onOpenWorkspace
    double width = 0;              // the whole queue area, side panel included
    int queueLength = 0;
    int uploading = 0;
    bool follow = true;
    int activeIndex = -1;
    bool hasMouse = false;
};

struct QueueAreaPlan {
    ui::QueueRowLayout rowLayout;
    bool showsList = false;       // else the empty views (getting started, or the empty queue)
    bool showsGuidance = false;
    bool showsBottomFade = false;
    double sidePanelWidth = 0;    // 0: no side panel
    double actionsRight = kActionsInset;
    double actionsBottom = kActionsInset;
    bool showFollowPill = false;
    bool offersOpenWorkspace = false;
    bool offersAddBreak = false;
    bool hasActive = false;
    bool canClear = false;
    bool operator==(const QueueAreaPlan&) const = default;
};

QueueAreaPlan planQueueArea(const QueueAreaInputs& in);

} // namespace fc::screens
