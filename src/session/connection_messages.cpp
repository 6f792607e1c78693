// The connection controller's server messages: the session's own (room state, error, room exit, a
// frame that does not read) change the session, the welcome goes to the lifecycle, and every other
// message goes to the holder of its topic.
#include "session/connection_controller.h"

#include "l10n/app_localizations.h"
#include "protocol/playback_relay.h"
#include "services/rest/humanize_error.h"
#include "session/ws_client.h"
#include "util/log.h"
#include "util/room/member_labels.h"

namespace fc {

using namespace protocol;
using Text = l10n::AppLocalizations;

namespace {

bool isAuthenticationCode(const std::string& code)
{
    return code == "invalid_session" || code == "user_not_found" || code == "missing_auth" || code == "dev_auth_disabled";
}

} // namespace

void ConnectionController::onMessage(const Ptr<ServerToClientMessage>& pointer)
{
    const ServerToClientMessage& message = *pointer;
    switch (message.messageKind()) {
    case ServerMessageKind::welcome:
        onWelcome(*message.as<Welcome>());
        return;
    case ServerMessageKind::roomState:
        onRoomState(message.as<RoomState>()->room());
        return;
    case ServerMessageKind::error:
        onError(*message.as<ErrorMsg>());
        return;
    case ServerMessageKind::roomExit:
        onRoomExit(*message.as<RoomExit>());
        return;
    case ServerMessageKind::linkedAccountsState:
        m_holders.linkedAccounts.set(message.as<LinkedAccountsState>()->accounts());
        return;
    case ServerMessageKind::roomList:
        m_holders.roomList.set(message.as<RoomList>()->rooms());
        return;
    case ServerMessageKind::playlistsState:
        m_holders.playlists.set(message.as<PlaylistsState>()->playlists());
        return;
    case ServerMessageKind::libraryState:
        m_holders.library.set(message.as<LibraryState>()->library());
        return;
    case ServerMessageKind::libraryDelta:
        m_holders.library.applyDelta(*message.as<LibraryDelta>());
        return;
    case ServerMessageKind::roundsState:
        m_holders.rounds.apply(message.as<RoundsState>()->rounds());
        return;
    case ServerMessageKind::heatsState:
        m_holders.heats.apply(message.as<HeatsState>()->heats());
        return;
    case ServerMessageKind::socialsState:
        m_holders.socials.apply(message.as<SocialsState>()->socials());
        return;
    case ServerMessageKind::roomPlaybackState:
        m_holders.roomPlayback.apply(*message.as<RoomPlaybackState>());
        return;
    case ServerMessageKind::playbackCommand:
        m_holders.playbackCommand.deliver(*message.as<PlaybackCommand>());
        return;
    case ServerMessageKind::youTubeBridgeState:
        m_holders.youtubeBridgeState.set(std::static_pointer_cast<const YouTubeBridgeState>(pointer));
        return;
    case ServerMessageKind::appleMusicBridgeState:
        m_holders.appleMusicBridgeState.set(std::static_pointer_cast<const AppleMusicBridgeState>(pointer));
        return;
    case ServerMessageKind::ack:
        m_membership.answered(message.as<Ack>()->id());
        return;
    case ServerMessageKind::presence:
    case ServerMessageKind::statePatch:
        return;
    }
}

void ConnectionController::onRoomState(const Ptr<Room>& room)
{
    if (!room)
        return;
    const std::string& id = room->id();
    const RoomMembership::RoomArrival arrival = m_membership.roomArrived(id, RoomSighting::of(*room));
    if (arrival.kind == RoomMembership::RoomArrival::Kind::stale)
        return; // the room the user just left, as it was before the server handled the leave
    setRejoining(std::nullopt);
    switch (arrival.kind) {
    case RoomMembership::RoomArrival::Kind::leaveAgain:
        // The user left while the controller's own rejoin was in flight: leave again, show nothing.
        send(LeaveRoom());
        return;
    case RoomMembership::RoomArrival::Kind::rejoined:
        completeRejoin(room, arrival);
        return;
    case RoomMembership::RoomArrival::Kind::stale:
    case RoomMembership::RoomArrival::Kind::entered:
        break;
    }
    if (arrival.releasedHeld)
        update({.connId = arrival.connId, .roomStale = false});
    setLastRoomId(id);
    // A notice that came from a server error ends with the next room, and so does the notice of a
    // room that ended ("This room was closed."): notices of a room go with it. Others stay.
    const bool roomNotice = m_roomExitNotice && value().lastError() == m_roomExitNotice;
    m_roomExitNotice.reset();
    if (value().lastErrorCode() || roomNotice)
        update({.errorSentinel = true});
    if (value().lostRoomName())
        update({.lostRoomName = std::nullopt});
    m_holders.room.apply(room);
}

void ConnectionController::onError(const ErrorMsg& error)
{
    if (error.id())
        m_membership.answered(*error.id());
    // An answer to the controller's own join after a welcome.
    if (const std::optional<RoomMembership::JoinRefusal> refusal = m_membership.joinAnswered(error.id())) {
        setRejoining(std::nullopt);
        if (refusal->abandoned)
            return; // the user had already left
        releaseHeldRoom();
        if (refusal->lostRoomName)
            update({.lostRoomName = *refusal->lostRoomName});
        return;
    }

    if (value().status() == Status::authenticating) {
        if (error.code() == "schema_violation" && m_helloWasResume) {
            m_nextHelloMayResume = false;
            if (m_session && value().deviceId()) {
                // Again on the same socket, without resumption; the hello timer keeps running.
                sendHello(*m_session, *value().deviceId(), std::nullopt);
                return;
            }
        }
        if (isAuthenticationCode(error.code())) {
            forceSignOut(Text::connectionSessionExpired(), AppNoticeTone::error);
            return;
        }
    }

    update({.lastError = humanizeError(QString::fromStdString(error.message())),
            .lastErrorCode = error.code(),
            .lastNoticeTone = error.code() == "master_reconnecting" ? AppNoticeTone::info : AppNoticeTone::error,
            .errorSentinel = true});
}

void ConnectionController::onRoomExit(const RoomExit& exit)
{
    m_membership.roomExited();
    setRejoining(std::nullopt);
    setLastRoomId(std::nullopt);
    releaseHeldRoom();

    if (exit.reason() == RoomExitReason::closed) {
        m_roomExitNotice = Text::connectionRoomClosed();
        update({.lastError = m_roomExitNotice, .lastNoticeTone = AppNoticeTone::info});
    } else {
        const std::optional<QString> by
            = cleanMemberDisplayName(exit.byDisplayName() ? std::optional(QString::fromStdString(*exit.byDisplayName())) : std::nullopt);
        m_roomExitNotice = Text::connectionRemovedFromRoom(by);
        update({.lastError = m_roomExitNotice, .lastNoticeTone = AppNoticeTone::warning});
    }
}

void ConnectionController::onDecodeError(const WsDecodeError& error)
{
    ++m_decodeErrors;
    log::line(QStringLiteral("[ws] dropped an unreadable message (#%1): %2").arg(m_decodeErrors).arg(QString::fromStdString(error.cause())));
    if (m_decodeErrors == 1)
        update({.lastError = Text::connectionUnreadable(), .lastNoticeTone = AppNoticeTone::warning});
    // The connection stays open.
}

} // namespace fc
