/*
 * Decides what the room workspace shows, from the room, the playback snapshot and plain ids,
 * without touching widgets. Most functions turn their arguments straight into a model or a text.
 * Two classes keep state between calls: UnseenSongs remembers which song ids were seen, and
 * RemoteStallHintState remembers when the playback position last moved. Both therefore depend on
 * being called again as the room or the time changes.
 */
#include "screens/home/room_view_rules.h"

#include "l10n/app_localizations.h"
#include "screens/home/audio_handoff.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"
#include "util/room/member_labels.h"

#include <algorithm>
#include <unordered_set>

namespace fc::screens {

using l10n::AppLocalizations;

// Collects the ids the queue badge may count: tracks only, without those that carry a social
// instance id. Joined by commas, a queue of track a, spacer b and track c gives "a,c", which
// UnseenSongs::count() splits again, so an id must not contain a comma.
BadgeSongs badgeSongs(const protocol::Room* room)
{
    if (!room)
        return {};
    QStringList ids;
    for (const auto& item : room->queue()) {
        if (item && item->kind() == protocol::QueueItemKind::track && !item->socialInstanceId())
            ids << QString::fromStdString(item->id());
    }
    return {room->id(), ids.join(QLatin1Char(','))};
}

int UnseenSongs::count(const BadgeSongs& songs, bool queueShown)
{
    // Splitting an empty string yields one empty entry, which would count as an unseen song.
    const QStringList ids = songs.ids.isEmpty() ? QStringList() : songs.ids.split(QLatin1Char(','));
    // The first call, another room or a visible queue makes the present songs the seen ones and
    // returns 0. Otherwise the seen set stays as it is: after a and b were seen, a queue of a, b
    // and c gives 1 on each call until the queue is shown.
    if (!m_started || songs.roomId != m_roomId || queueShown) {
        m_started = true;
        m_roomId = songs.roomId;
        m_seen = std::set<QString>(ids.begin(), ids.end());
        return 0;
    }
    return static_cast<int>(std::count_if(ids.begin(), ids.end(), [this](const QString& id) { return !m_seen.contains(id); }));
}

// Restarts the wait from now, with the snapshot's position as the one to compare against and no
// pending time.
void RemoteStallHintState::reset(const RoomPlaybackSnapshot* snapshot, Millis now)
{
    m_lastPosition = snapshot ? std::optional(snapshot->position()) : std::nullopt;
    m_since = now;
    m_pending.reset();
}

// A reported stall value decides at once, and only without one is a stall inferred from a position
// that stands still. m_pending holds the time at which an unchanged position would turn the hint
// on, so it is empty whenever no such wait is running.
bool RemoteStallHintState::check(const StallHintInputs& in, Millis now)
{
    const RoomPlaybackSnapshot* snapshot = in.snapshot;
    if (in.isMaster || !in.room || !snapshot || snapshot->error()) {
        reset(snapshot, now);
        return false;
    }
    // The reported stall shows without a wait. Position and start time are left alone here.
    if (snapshot->stalled().value_or(false)) {
        m_pending.reset();
        return true;
    }
    const protocol::QueueItem* active = nullptr;
    if (in.room->activeItemId()) {
        for (const auto& item : in.room->queue()) {
            if (item && item->id() == *in.room->activeItemId())
                active = item.get();
        }
    }
    // A value present at this point is false, so the player itself denies a stall. Paused
    // playback, no active item and a spacer also rule out the inference, since a still position
    // says nothing then.
    if (snapshot->stalled().has_value() || !snapshot->playing() || !active || active->kind() == protocol::QueueItemKind::spacer) {
        reset(snapshot, now);
        return false;
    }
    // With the position unchanged since 1000, the hint shows from 1000 + kStillFor on; before that
    // the same moment is left in m_pending.
    if (m_lastPosition && *m_lastPosition == snapshot->position()) {
        const bool show = now - m_since >= kStillFor;
        m_pending = show ? std::nullopt : std::optional(m_since + kStillFor);
        return show;
    }
    // The position moved, or this is the first one seen: the wait starts over and the next moment
    // to check is noted.
    reset(snapshot, now);
    m_pending = m_since + kStillFor;
    return false;
}

QString stallHintText(const protocol::Room& room)
{
    const protocol::Member* master = nullptr;
    for (const auto& member : room.members()) {
        if (member && member->isMaster())
            master = member.get();
    }
    // Without a master in the member list the text falls back to a general name for the playing
    // device.
    return AppLocalizations::roomStallHint(master ? memberTitle(*master, false) : AppLocalizations::roomStallPlayingDevice());
}

std::optional<QString> degradedHintText(bool isMaster, const RoomPlaybackSnapshot* snapshot)
{
    // An error takes precedence, so the degraded hint is left out while one is set.
    if (isMaster || !snapshot || !snapshot->degraded() || snapshot->error())
        return std::nullopt;
    const std::string& reason = *snapshot->degraded();
    if (reason == "apple_fallback_youtube")
        return AppLocalizations::degradedAppleFallback();
    if (reason == "youtube_bridge_offline")
        return AppLocalizations::degradedYoutubeBridgeOffline();
    if (reason == "youtube_signin_required")
        return AppLocalizations::degradedYoutubeSignIn();
    // A reason not listed above still gets a hint, in general wording.
    return AppLocalizations::degradedGeneric();
}

bool MemberRailModel::operator==(const MemberRailModel& other) const
{
    if (selected != other.selected || entries.size() != other.entries.size())
        return false;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const MemberRailEntry& a = entries[i];
        const MemberRailEntry& b = other.entries[i];
        if (a.userId != b.userId || a.label != b.label || a.name != b.name || a.pictureUrl != b.pictureUrl
            || a.shareLevel != b.shareLevel || a.isSelf != b.isSelf)
            return false;
    }
    return true;
}

MemberRailModel memberRailModel(const protocol::Room* room, const std::optional<std::string>& ownUserId,
                                const std::optional<std::string>& viewedOwner)
{
    MemberRailModel model;
    // An empty model means there is nothing to choose from; the same is returned below when no
    // other user shares a library.
    if (!room || !ownUserId || room->members().empty())
        return model;
    std::vector<const protocol::Member*> peers;
    std::unordered_set<std::string> users;
    for (const auto& member : room->members()) {
        // A user with several devices appears once. The id is recorded before the share level is
        // looked at, so the user's first member in the list decides whether and how they appear.
        if (!member || member->userId() == *ownUserId || !users.insert(member->userId()).second)
            continue;
        if (member->libraryShareLevel() != protocol::MemberLibraryShareLevel::none)
            peers.push_back(member.get());
    }
    if (peers.empty())
        return model;
    // Plain text order, the same on every device: "Zoe" before "alice".
    std::stable_sort(peers.begin(), peers.end(), [](const protocol::Member* a, const protocol::Member* b) {
        // QString's comparison goes by character code and ignores the locale. The sort is stable,
        // so equal names keep the room's order.
        return QString::fromStdString(a->displayName()) < QString::fromStdString(b->displayName());
    });
    // If the own user is not among the members, the first one lends its name and picture. That
    // entry may be null, hence the checks on own below.
    const protocol::Member* own = room->members().front().get();
    for (const auto& member : room->members()) {
        if (member && member->userId() == *ownUserId) {
            own = member.get();
            break;
        }
    }
    auto picture = [](const protocol::Member& member) {
        return member.pictureUrl() ? std::optional(QString::fromStdString(*member.pictureUrl())) : std::nullopt;
    };
    // The own entry comes first and has write access regardless of the share level its member
    // carries.
    model.entries.push_back({.userId = QString::fromStdString(*ownUserId),
                           .label = AppLocalizations::memberYou(),
                           .name = own ? QString::fromStdString(own->displayName()) : QString(),
                           .pictureUrl = own ? picture(*own) : std::nullopt,
                           .shareLevel = protocol::MemberLibraryShareLevel::write,
                           .isSelf = true});
    for (std::size_t i = 0; i < peers.size(); ++i) {
        const QString name = QString::fromStdString(peers[i]->displayName());
        model.entries.push_back({.userId = QString::fromStdString(peers[i]->userId()),
                               .label = name,
                               .name = name,
                               .pictureUrl = picture(*peers[i]),
                               .shareLevel = peers[i]->libraryShareLevel(),
                               .isSelf = false});
        // Peers start at index 1, after the own entry: with Ann and Bob as peers, viewing Bob (i =
        // 1) selects 2. An owner who is not among the peers leaves the default selection.
        if (viewedOwner && *viewedOwner != *ownUserId && peers[i]->userId() == *viewedOwner)
            model.selected = static_cast<int>(i) + 1;
    }
    return model;
}

PresenceModel presenceOf(const protocol::Room& room)
{
    PresenceModel model;
    QStringList names;
    int online = 0;
    for (const auto& member : room.members()) {
        if (!member || isMemberOffline(*member))
            continue;
        ++online;
        // Up to three online members are shown, in room order; with five online, more becomes 2.
        if (model.shown.size() < 3)
            model.shown.push_back(member);
        const QString name = QString::fromStdString(member->displayName());
        if (!names.contains(name))
            names << name;
    }
    model.more = online - static_cast<int>(model.shown.size());
    model.tooltip = AppLocalizations::roomPresenceTooltip(names.join(QStringLiteral(", ")));
    // The label counts the whole member list, offline ones included, while the tooltip names only
    // those online, each name once.
    model.label = AppLocalizations::roomPresenceLabel(static_cast<qint64>(room.members().size()));
    // Each further avatar adds 20 to the first one's 28, so three take 20 * 2 + 28 = 68.
    model.width = model.shown.empty() ? 0 : 20.0 * static_cast<double>(model.shown.size() - 1) + 28;
    return model;
}

bool titleShowsPresence(double titleAreaWidth, double textScale)
{
    // Only part of the needed width grows with the text: 266 at scale 1, 336 at scale 1.5.
    return titleAreaWidth >= 126 + 140 * textScale;
}

std::vector<RoomActionEntry> roomActionEntries(const protocol::Room& room, const std::optional<std::string>& ownConnId,
                                               bool asTitle)
{
    std::vector<RoomActionEntry> entries;
    const AudioSituation situation = audioSituationOf(room, ownConnId);
    const std::optional<std::string> masterConn =
        situation.masterMember ? std::optional(situation.masterMember->connId()) : std::nullopt;
    // Offered outside the title menu to a member whose connection is not already the master's; a
    // room without a master qualifies too.
    if (!asTitle && situation.selfMember && masterConn != ownConnId)
        entries.push_back({RoomAction::playHere, AppLocalizations::playAudioHere(), ui::icons::kSpeaker});
    if (asTitle)
        entries.push_back({RoomAction::info, AppLocalizations::roomActionInvite(), ui::icons::kQrCode});
    else
        entries.push_back({RoomAction::info, AppLocalizations::roomActionInfo(), ui::icons::kInfoOutline});
    entries.push_back({RoomAction::members, AppLocalizations::roomPresenceLabel(static_cast<qint64>(room.members().size())),
                       ui::icons::kGroup});
    if (asTitle)
        entries.push_back({RoomAction::stage, AppLocalizations::stageViewLabel(), ui::icons::kSlideshow});
    entries.push_back({RoomAction::leave, AppLocalizations::homeLeaveRoom(), ui::icons::kExitToApp, false, asTitle});
    entries.push_back({RoomAction::close, AppLocalizations::roomCloseRoom(), ui::icons::kMeetingRoom, true});
    return entries;
}

double tabBarMaxHeight(double roomViewHeight)
{
    // Takes the smaller bound: a view 800 high allows 320 (0.4 of it), one 300 high only 80 (300 -
    // 220). Below 220 the result is negative and the caller has to clamp it.
    return std::min(roomViewHeight - 220, 0.4 * roomViewHeight);
}

DesktopContent desktopContentOf(RoomDestination destination)
{
    switch (destination) {
    case RoomDestination::practice: return DesktopContent::practice;
    case RoomDestination::room: return DesktopContent::room;
    case RoomDestination::now:
    case RoomDestination::queue:
    // Now and queue have no pane of their own on the desktop, where the console carries the player
    // and the queue, so they show the library.
    case RoomDestination::music: break;
    }
    return DesktopContent::library;
}

RoomDestination desktopRailDestination(int index)
{
    switch (index) {
    case 1: return RoomDestination::practice;
    case 2: return RoomDestination::room;
    // Index 0 and any unexpected index lead to the library.
    default: return RoomDestination::music;
    }
}

} // namespace fc::screens
