/*
 * Turns protocol data into the plain values that the room pane, the member rows and the dialogs
 * display: texts, flags, lists of actions and widths. The functions keep no state and take the
 * current time and this device's connection id as arguments, so equal input gives equal models,
 * apart from the localized wording.
 */
#include "screens/home/room_pane_rules.h"

#include "l10n/app_localizations.h"
#include "screens/home/audio_handoff.h"
#include "util/room/member_labels.h"

#include <algorithm>

namespace fc::screens {

using l10n::AppLocalizations;
using protocol::Member;

namespace {
constexpr std::int64_t kMinuteMs = 60'000;
constexpr int kDialogInset = 88;
} // namespace

std::optional<QString> formatLastSeen(std::optional<std::int64_t> lastSeenAtMs, std::int64_t nowMs)
{
    // No known time gives no text, which memberRowModel() turns into a plain offline pill.
    if (!lastSeenAtMs)
        return std::nullopt;
    // Divisions round down: 59,999 ms is just now, 60,000 ms is 1 minute, 119 minutes are 1 hour
    // and 47 hours are 1 day. A time ahead of nowMs gives a negative age and also reads as just
    // now.
    const std::int64_t age = nowMs - *lastSeenAtMs;
    if (age < kMinuteMs)
        return AppLocalizations::lastSeenJustNow();
    const std::int64_t minutes = age / kMinuteMs;
    if (minutes < 60)
        return AppLocalizations::lastSeenMinutes(minutes);
    const std::int64_t hours = minutes / 60;
    if (hours < 24)
        return AppLocalizations::lastSeenHours(hours);
    return AppLocalizations::lastSeenDays(hours / 24);
}

MemberRowModel memberRowModel(const Member& member, const std::optional<std::string>& ownConnId,
                              const protocol::PtrList<Member>& members, std::int64_t nowMs)
{
    MemberRowModel model;
    switch (member.deviceKind()) {
    case protocol::DeviceKind::desktop: model.icon = MemberRowModel::DeviceIcon::desktop; break;
    case protocol::DeviceKind::tablet: model.icon = MemberRowModel::DeviceIcon::tablet; break;
    case protocol::DeviceKind::phone: model.icon = MemberRowModel::DeviceIcon::phone; break;
    }
    // False while the own connection id is unknown; the row then gets the disconnect action like
    // that of another device.
    model.self = ownConnId && *ownConnId == member.connId();
    model.title = memberTitle(member, model.self);
    model.subtitle = memberSubtitle(member, model.self, members);
    model.playingAudio = member.isMaster();
    switch (member.libraryShareLevel()) {
    case protocol::MemberLibraryShareLevel::none: break;
    case protocol::MemberLibraryShareLevel::read: model.shareBadge = AppLocalizations::memberShareViewOnly(); break;
    case protocol::MemberLibraryShareLevel::write:
        model.shareBadge = AppLocalizations::memberShareCanEdit();
        model.shareWrite = true;
        break;
    }
    // Decides three things: the pill, whether audio can be moved to the device, and the wording of
    // the last action.
    const bool offline = isMemberOffline(member);
    if (offline) {
        const std::optional<QString> seen = formatLastSeen(member.lastSeenAt(), nowMs);
        model.offlinePill = seen ? AppLocalizations::memberOfflineSince(*seen) : AppLocalizations::memberOffline();
    }
    // The order here is the order in the model. An online member that plays nothing gets all three
    // actions, or the first two if it is this device; this device while playing gets copyDetails
    // alone.
    model.actions.push_back(MemberAction::copyDetails);
    if (!offline && !member.isMaster())
        model.actions.push_back(MemberAction::playHere);
    if (!model.self)
        model.actions.push_back(MemberAction::disconnect);
    model.removeWording = offline;
    return model;
}

QString memberActionLabel(MemberAction action, bool removeWording)
{
    switch (action) {
    case MemberAction::copyDetails: return AppLocalizations::memberCopyDetails();
    case MemberAction::playHere: return AppLocalizations::playAudioHere();
    case MemberAction::disconnect:
        return removeWording ? AppLocalizations::memberRemoveFromRoom() : AppLocalizations::memberDisconnect();
    }
    // Reached only by a value outside the enumeration.
    return {};
}

RoomPaneModel roomPaneModel(const protocol::Room& room, const std::optional<std::string>& ownConnId)
{
    RoomPaneModel model;
    model.name = QString::fromStdString(room.name());
    model.memberCount = AppLocalizations::roomMemberCount(qint64(room.members().size()));
    const AudioSituation situation = audioSituationOf(room, ownConnId);
    // An empty member list gets no card, since there is no device to choose.
    if (!situation.masterMember && !room.members().empty()) {
        if (isMasterReconnecting(room)) {
            model.card = RecoveryCard::masterReconnecting;
            model.reconnectingLabel = reconnectingDeviceLabel(room);
        } else {
            model.card = RecoveryCard::noMaster;
            // Playing here needs this device to be among the members.
            model.canPlayHere = situation.selfMember != nullptr;
        }
    }
    model.showsDisconnectOthers = room.members().size() >= 2;
    return model;
}

QString membersDialogTitle(std::size_t memberCount)
{
    return AppLocalizations::roomMembersWithCount(qint64(memberCount));
}

std::vector<MembersDialogAction> membersDialogActions(std::size_t memberCount)
{
    // With one member there is nobody else to disconnect.
    if (memberCount > 1)
        return {MembersDialogAction::disconnectOthers, MembersDialogAction::closeRoom, MembersDialogAction::done};
    return {MembersDialogAction::closeRoom, MembersDialogAction::done};
}

int membersDialogContentWidth(int windowWidth)
{
    // A window of 400 gives 312; 300 would give 212 and is raised to 260; 1000 is cut to 480.
    return std::clamp(windowWidth - kDialogInset, 260, 480);
}

int roomInfoContentWidth(int windowWidth)
{
    // The same inset with narrower limits: 400 gives 312, 300 is raised to 220 and 500 is cut to
    // 320.
    return std::clamp(windowWidth - kDialogInset, 220, 320);
}

} // namespace fc::screens
