#pragma once
// What the room workspace shows, decided without widgets: the unseen-songs badge of the queue
// destination, the hints a remote device shows about the master's playback, the member library
// rail, the presence stack and the room actions menu of the app bar, and the sizes that follow the
// window.

#include "protocol/room.h"
#include "state/navigation_signals.h"
#include "state/topic_holders.h"
#include "ui/layout/app_layout.h"
#include "util/time/clock.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace fc::screens {

// ---- the unseen-songs badge ----

// The room's id and the ids of its badge-counted entries (songs outside any social, queue order)
// joined with ","; navigation watches only this pair, so queue edits that keep it rebuild nothing.
struct BadgeSongs {
    std::optional<std::string> roomId;
    QString ids;
    bool operator==(const BadgeSongs&) const = default;
};
BadgeSongs badgeSongs(const protocol::Room* room);

// Songs queued since the queue was last seen. One per navigation; a new one counts everything as
// seen, and so does a change of room.
class UnseenSongs {
public:
    int count(const BadgeSongs& songs, bool queueShown);

private:
    std::optional<std::string> m_roomId;
    std::set<QString> m_seen;
    bool m_started = false;
};

// ---- the hints under the audio status of a remote device ----

struct StallHintInputs {
    bool isMaster = false;
    const protocol::Room* room = nullptr;
    const RoomPlaybackSnapshot* snapshot = nullptr;
};

// Whether the master's playback looks stalled: at once when the master says so, after the position
// stood still for 6 s while a song plays when it says neither; never on the master or in a break.
class RemoteStallHintState {
public:
    static constexpr Millis kStillFor{6000};

    explicit RemoteStallHintState(Millis created)
        : m_since(created)
    {
    }

    // Runs the check at `now`; true: show the hint.
    bool check(const StallHintInputs& inputs, Millis now);
    // When a still position would show the hint if nothing changes (none: nothing pending).
    std::optional<Millis> pendingUntil() const { return m_pending; }

private:
    void reset(const RoomPlaybackSnapshot* snapshot, Millis now);

    std::optional<Millis> m_lastPosition;
    Millis m_since;
    std::optional<Millis> m_pending;
};

// "Playback looks stalled on <master> — check that device."
QString stallHintText(const protocol::Room& room);

// The degraded hint's text; none when it is hidden (on the master, without a snapshot or a reason,
// or when the snapshot carries an error).
std::optional<QString> degradedHintText(bool isMaster, const RoomPlaybackSnapshot* snapshot);

// ---- the member library rail ----

struct MemberRailEntry {
    QString userId;
    QString label;
    QString name;
    std::optional<QString> pictureUrl;
    protocol::MemberLibraryShareLevel shareLevel = protocol::MemberLibraryShareLevel::none;
    bool isSelf = false;
};

struct MemberRailModel {
    // The own library first, then the sharing peers by name; empty: the rail is not shown.
    std::vector<MemberRailEntry> entries;
    int selected = 0;
    bool operator==(const MemberRailModel&) const;
};

MemberRailModel memberRailModel(const protocol::Room* room, const std::optional<std::string>& ownUserId,
                                const std::optional<std::string>& viewedOwner);

// The selection ring's top edge for a slot.
inline double memberRingTop(int slot) { return 72.0 * slot + 7; }

// ---- the presence stack ----

struct PresenceModel {
    std::vector<protocol::Ptr<protocol::Member>> shown; // at most 3, room order
    int more = 0;                                       // online members not shown
    QString tooltip;                                    // "In the room: " and the names
    QString label;                                      // "Members (n)" of every member
    double width = 0;                                   // of the avatars
};
PresenceModel presenceOf(const protocol::Room& room);

// Whether the title area leaves room for the presence stack after the room's title.
bool titleShowsPresence(double titleAreaWidth, double textScale);

// ---- the room actions menu ----

enum class RoomAction { playHere, info, members, stage, leave, close };

struct RoomActionEntry {
    RoomAction action = RoomAction::info;
    QString text;
    char16_t icon = 0;
    bool destructive = false;
    bool dividerBefore = false;
};

std::vector<RoomActionEntry> roomActionEntries(const protocol::Room& room, const std::optional<std::string>& ownConnId,
                                               bool asTitle);

// ---- the workspace's layout ----

// The narrow bar's maximum height under the tabs: min(h − 220, 0.4 h).
double tabBarMaxHeight(double roomViewHeight);
// The wide bar's maximum height in the console.
inline double consoleBarMaxHeight(double consoleHeight) { return consoleHeight - 220; }
// The queue keeps at least this many song rows under the bar in the console.
inline constexpr int kConsoleLeastQueueRows = 4;
inline constexpr double kConsoleQueueRowHeight = 66; // a song row
// The most the bar may take of the height it shares with the queue's rows (`shared`: the bar's and
// the rows' heights now), leaving the rows their least.
inline double consoleBarShare(double shared) { return shared - kConsoleLeastQueueRows * kConsoleQueueRowHeight; }

// What the desktop's content pane shows for a destination.
enum class DesktopContent { library, practice, room };
DesktopContent desktopContentOf(RoomDestination destination);

// The destination a rail in desktop form sets for a chosen index (music, practice, room).
RoomDestination desktopRailDestination(int index);

} // namespace fc::screens
