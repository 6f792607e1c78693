/*
 * Tracks one session's way through drop, welcome, join and leave, and classifies each room state
 * that arrives. After a drop hold() keeps the room on screen; welcome() gives it the new
 * connection id, and planWelcomeJoin() takes that result to pick the room to join. roomArrived()
 * then ends the rejoin and hands out the sighting from before the drop, which planRejoin()
 * compares with the returned room.
 */
#include "session/room_membership.h"

#include <utility>

namespace fc {

RoomSighting RoomSighting::of(const protocol::Room& room)
{
    return {.revision = room.revision(), .incarnation = room.incarnation(), .activeItemId = room.activeItemId(), .playing = room.playing()};
}

RejoinPlan planRejoin(const RejoinInput& in)
{
    if (!in.wasMaster || !in.isMasterNow)
        return {};
    const std::optional<RoomSighting>& last = in.lastSighting;
    const RoomSighting& now = in.returned;
    // Unchanged: the same incarnation at the same revision, or a restarted server that has not
    // counted a single change since.
    const bool unchanged = last && last->revision && now.revision
        && ((last->incarnation == now.incarnation && *last->revision == *now.revision)
            || (last->incarnation != now.incarnation && *now.revision == 0));
    // Where the room changed, a choice counts only while the server still shows what was last seen.
    const auto movedOn = [&](const auto& field) { return !unchanged && (!last || now.*field != (*last).*field); };

    RejoinPlan plan{.resendPush = true};
    const std::optional<std::string>& local = in.localActiveItemId;
    // Last seen item a at revision 5, local choice b: if the server is still at 5, b is
    // re-asserted; at 7 it is only while the server still shows a. Without a last sighting
    // movedOn() is true, so neither choice is set.
    if (local && local != now.activeItemId && in.inReturnedQueue && in.inReturnedQueue(*local) && !movedOn(&RoomSighting::activeItemId))
        plan.activeItemId = local;
    if (in.localPlaying != now.playing && !movedOn(&RoomSighting::playing))
        plan.playing = in.localPlaying;
    return plan;
}

void RoomMembership::restoreLastRoom(std::optional<std::string> roomId)
{
    if (!m.pendingRoomId)
        m.pendingRoomId = std::move(roomId);
}

RoomMembership::Welcomed RoomMembership::welcome(const std::string& connectionId, const std::optional<std::string>& shownRoomId)
{
    m.inRoom = false;
    forgetLeave(); // a new socket: the old one's leave has no answer left to wait for
    // Two empty optionals compare equal, so without the first test nothing held and nothing shown
    // would count as a held room.
    const bool heldCounts = m.heldRoomId && shownRoomId == m.heldRoomId;
    if (!heldCounts)
        m.heldRoomId.reset();
    m.heldConnId = heldCounts ? std::optional(connectionId) : std::nullopt;
    // Taking the waiting room out means a second welcome cannot join it again.
    return {.heldCounts = heldCounts, .heldRoomId = m.heldRoomId, .pendingRoomId = std::exchange(m.pendingRoomId, std::nullopt)};
}

RoomMembership::WelcomeJoin RoomMembership::planWelcomeJoin(const Welcomed& welcomed, const std::optional<std::string>& outsideJoinRoomId)
{
    forgetJoin();
    if (!welcomed.heldCounts)
        return {.target = outsideJoinRoomId ? std::nullopt : welcomed.pendingRoomId};
    // This only reports the release; the held room stays in the value until releaseHeld() is
    // called.
    if (outsideJoinRoomId && outsideJoinRoomId != welcomed.heldRoomId)
        return {.releaseHeld = true};
    // The user may have left the held room since the welcome; then there is nothing to rejoin.
    return {.target = m.heldRoomId};
}

void RoomMembership::trackJoin(std::string requestId, std::string roomId)
{
    m.joinRequestId = std::move(requestId);
    m.joinRoomId = std::move(roomId);
    m.abandonJoin = false;
}

void RoomMembership::hold(const std::optional<ShownRoom>& shown)
{
    m.heldConnId.reset();
    if (!shown)
        return;
    // Set along with heldRoomId as a fallback: if the room is no longer on screen at the welcome,
    // planWelcomeJoin() can still join it as the waiting room.
    m.pendingRoomId = shown->id;
    m.rejoinRoomName = shown->name;
    m.heldRoomId = shown->id;
}

std::optional<std::string> RoomMembership::releaseHeld()
{
    m.heldRoomId.reset();
    return std::exchange(m.heldConnId, std::nullopt);
}

void RoomMembership::abandonJoinInFlight()
{
    // The join ids stay, since roomArrived() and joinAnswered() recognise the answer by them.
    if (m.joinRequestId && m.joinRoomId)
        m.abandonJoin = true;
}

void RoomMembership::left(const std::optional<std::string>& roomId, const std::optional<std::string>& leaveRequestId)
{
    m.inRoom = false;
    if (roomId && leaveRequestId) {
        m.leavingRoomId = roomId;
        m.leaveRequestId = leaveRequestId;
    }
}

void RoomMembership::answered(const std::string& answeredId)
{
    if (m.leaveRequestId == answeredId)
        forgetLeave();
}

RoomMembership::RoomArrival RoomMembership::roomArrived(const std::string& roomId, const RoomSighting& sighting)
{
    // One socket keeps the server's order: whatever it sent about the room before it handled the
    // leave arrives before the leave's answer.
    if (m.leavingRoomId == roomId)
        return {.kind = RoomArrival::Kind::stale};
    // Forgetting the join makes this a single answer: the next state of the room is judged afresh.
    if (m.abandonJoin && m.joinRoomId == roomId) {
        forgetJoin();
        return {.kind = RoomArrival::Kind::leaveAgain};
    }
    if (m.heldConnId && m.heldRoomId == roomId) {
        m.joinRequestId.reset();
        m.joinRoomId.reset();
        // The sighting is copied before enter() overwrites it with the new one.
        RoomArrival arrival{.kind = RoomArrival::Kind::rejoined, .connId = m.heldConnId, .lastSighting = m.lastSighting};
        releaseHeld();
        enter(sighting);
        return arrival;
    }
    if (m.joinRoomId == roomId) {
        m.joinRequestId.reset();
        m.joinRoomId.reset();
    }
    RoomArrival arrival{.kind = RoomArrival::Kind::entered};
    // heldConnId is none when no welcome has followed the drop; then releasedHeld is true and
    // connId stays empty.
    if (m.heldConnId || m.heldRoomId) {
        arrival.releasedHeld = true;
        arrival.connId = releaseHeld();
    }
    enter(sighting);
    return arrival;
}

std::optional<RoomMembership::JoinRefusal> RoomMembership::joinAnswered(const std::optional<std::string>& errorId)
{
    // The errorId test matters because an error without an id would equal an absent joinRequestId.
    if (!errorId || m.joinRequestId != errorId)
        return std::nullopt;
    m.joinRequestId.reset();
    m.joinRoomId.reset();
    if (std::exchange(m.abandonJoin, false))
        return JoinRefusal{.abandoned = true};
    std::optional<QString> name = std::exchange(m.rejoinRoomName, std::nullopt);
    if (name && name->isEmpty())
        name.reset();
    return JoinRefusal{.lostRoomName = std::move(name)};
}

void RoomMembership::roomExited()
{
    m.pendingRoomId.reset();
    forgetJoin();
    m.inRoom = false;
}

void RoomMembership::restart()
{
    // Unlike roomExited(), this leaves a tracked join alone.
    m.pendingRoomId.reset();
    m.inRoom = false;
}

void RoomMembership::forgetLeave()
{
    m.leavingRoomId.reset();
    m.leaveRequestId.reset();
}

void RoomMembership::forgetJoin()
{
    m.joinRequestId.reset();
    m.joinRoomId.reset();
    m.abandonJoin = false;
}

void RoomMembership::enter(const RoomSighting& sighting)
{
    m.inRoom = true;
    m.lastSighting = sighting;
    m.rejoinRoomName.reset();
}

} // namespace fc
