#pragma once
// What the room pane, its member rows and the room dialogs show, decided from the room and the own
// connection id alone. Pure, so the rows, cards and menus are table-tested without widgets.

#include "protocol/room.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fc::screens {

// The pane puts the invite column beside the members from this width on.
inline constexpr int kRoomPaneSideBySideWidth = 720;
inline constexpr int kRoomPaneInviteWidth = 320;
inline constexpr int kRoomPaneColumnGap = 32;
inline constexpr int kRoomPaneQrSize = 240;
// A member row of an offline member is drawn at this opacity.
inline constexpr double kOfflineRowOpacity = 0.55;

// "just now" (under a minute, also a time in the future), "<m>m ago", "<h>h ago", "<d>d ago"; none
// without a time.
std::optional<QString> formatLastSeen(std::optional<std::int64_t> lastSeenAtMs, std::int64_t nowMs);

// One entry of a member's menu.
enum class MemberAction { copyDetails, playHere, disconnect };

struct MemberRowModel {
    enum class DeviceIcon { desktop, tablet, phone };
    DeviceIcon icon = DeviceIcon::desktop;
    QString title;
    QString subtitle;
    bool self = false;
    bool playingAudio = false;
    // "Library · view only" or "Library · can edit"; none for a member who shares nothing.
    std::optional<QString> shareBadge;
    bool shareWrite = false;
    // "offline" or "offline · <last seen>"; none for a member online.
    std::optional<QString> offlinePill;
    // The menu's entries in order, and the disconnect entry's wording.
    std::vector<MemberAction> actions;
    bool removeWording = false; // "Remove from room" (offline) instead of "Disconnect"

    bool faded() const { return offlinePill.has_value(); }
    friend bool operator==(const MemberRowModel&, const MemberRowModel&) = default;
};
// `members`: the current room's members (empty without a room), which tell a user's devices apart.
MemberRowModel memberRowModel(const protocol::Member& member, const std::optional<std::string>& ownConnId,
                              const protocol::PtrList<protocol::Member>& members, std::int64_t nowMs);
// The menu entry's label.
QString memberActionLabel(MemberAction action, bool removeWording);

enum class RecoveryCard { none, noMaster, masterReconnecting };

struct RoomPaneModel {
    QString name;
    QString memberCount; // "1 member", "<n> members"
    RecoveryCard card = RecoveryCard::none;
    // The reconnecting card's device label; the no-device card's own member exists (play-here).
    std::optional<QString> reconnectingLabel;
    bool canPlayHere = false;
    bool showsDisconnectOthers = false;

    friend bool operator==(const RoomPaneModel&, const RoomPaneModel&) = default;
};
RoomPaneModel roomPaneModel(const protocol::Room& room, const std::optional<std::string>& ownConnId);

// The members dialog: the title, its content width and its actions in order.
enum class MembersDialogAction { disconnectOthers, closeRoom, done };
QString membersDialogTitle(std::size_t memberCount);
std::vector<MembersDialogAction> membersDialogActions(std::size_t memberCount);
// clamp(window width − 88, 260, 480) and clamp(window width − 88, 220, 320).
int membersDialogContentWidth(int windowWidth);
int roomInfoContentWidth(int windowWidth);

} // namespace fc::screens
