// Server messages: the session's own (welcome, room state, error, room exit) change the session;
// every other message goes to the holder of its topic.
#include "session/connection_controller.h"

#include "protocol/playback_relay.h"
#include "services/humanize_error.h"
#include "session/ws_client.h"
#include "util/log.h"
#include "util/member_labels.h"

namespace fc {

using namespace protocol;

namespace {

// Consulted by onError only while the hello is unanswered: there one of these codes ends the
// session through forceSignOut. The same code on a connection that is already ready becomes an
// ordinary notice.
bool isAuthenticationCode(const std::string& code)
{
    return code == "invalid_session" || code == "user_not_found" || code == "missing_auth" || code == "dev_auth_disabled";
}

} // namespace

// Entered from the messageReceived handler in open(), which has dropped null messages and messages
// of an older socket and has called noteFrame, so the pointer can be dereferenced at once. Each
// case relies on messageKind() naming the concrete type that as<>() then reads.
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
        // The bridge holders take shared ownership of the whole message rather than a part of it.
        // The static cast checks nothing at run time; the case label is what makes it valid.
        m_holders.youtubeBridgeState.set(std::static_pointer_cast<const YouTubeBridgeState>(pointer));
        return;
    case ServerMessageKind::appleMusicBridgeState:
        m_holders.appleMusicBridgeState.set(std::static_pointer_cast<const AppleMusicBridgeState>(pointer));
        return;
    // Nothing to apply, but the frame has already counted as a sign of life in noteFrame.
    case ServerMessageKind::ack:
    case ServerMessageKind::presence:
    case ServerMessageKind::statePatch:
        return;
    }
}

// Sorts an arriving room into three cases, tested in this order: a join the user gave up, the held
// room coming back after a drop, and any other room, which becomes the current one. The give-up
// test has to come first, because the room given up may also be the held one and would otherwise
// be completed as a rejoin.
void ConnectionController::onRoomState(const Ptr<Room>& room)
{
    if (!room)
        return;
    const std::string& id = room->id();

    // The user left while the controller's own rejoin was in flight: leave again, show nothing.
    if (m_abandonJoin && m_joinRoomId == id) {
        setRejoining(std::nullopt);
        m_abandonJoin = false;
        m_joinRequestId.reset();
        m_joinRoomId.reset();
        send(LeaveRoom());
        return;
    }
    // onWelcome sets m_heldConnId only if the held room was still on screen, and handleDrop clears
    // it, so a held room with no welcome behind it does not match here.
    if (m_heldConnId && m_heldRoomId == id) {
        m_joinRequestId.reset();
        m_joinRoomId.reset();
        setRejoining(std::nullopt);
        completeRejoin(room);
        return;
    }
    // A room other than the one asked for leaves the join pending, so that an error answering it
    // is still recognised in onError.
    if (m_joinRoomId == id) {
        m_joinRequestId.reset();
        m_joinRoomId.reset();
    }
    setRejoining(std::nullopt);
    // Another room arrived while one was held: with A held and B arriving, A is given up.
    // onWelcome had left the old connection id in the state for A's sake, so the new one is
    // published now and the stale mark goes.
    if (m_heldConnId || m_heldRoomId) {
        const std::optional<std::string> heldConn = std::exchange(m_heldConnId, std::nullopt);
        m_heldRoomId.reset();
        update({.connId = heldConn, .roomStale = false});
    }
    m_inRoom = true;
    m_lastSighting = RoomSighting::of(*room);
    setLastRoomId(id);
    // A notice that came from a server error ends with the next room; other notices stay.
    if (value().lastErrorCode())
        update({.errorSentinel = true});
    // Kept by handleDrop for the lost-room notice; once a room is entered there is no loss left to
    // report.
    m_rejoinRoomName.reset();
    if (value().lostRoomName())
        update({.lostRoomName = std::nullopt});
    // Published last, so whoever reacts to the room finds the connection state already up to date.
    m_holders.room.apply(room);
}

// Tries three readings in turn: the answer to the controller's own join, a refused hello, and
// otherwise a notice for the user. The join test needs error.id() to be present, since two empty
// optionals compare equal and an error without an id would otherwise match when no join is
// pending.
void ConnectionController::onError(const ErrorMsg& error)
{
    // An answer to the controller's own join after a welcome.
    if (error.id() && m_joinRequestId == error.id()) {
        m_joinRequestId.reset();
        m_joinRoomId.reset();
        setRejoining(std::nullopt);
        if (std::exchange(m_abandonJoin, false))
            return; // the user had already left
        // Taken out of the member so that one lost room is reported once; an empty name gives no
        // notice.
        const std::optional<QString> name = std::exchange(m_rejoinRoomName, std::nullopt);
        releaseHeldRoom();
        if (name && !name->isEmpty())
            update({.lostRoomName = *name});
        return;
    }

    // This status lasts from the opened socket until onWelcome sets ready, so the codes below are
    // read as answers to the hello.
    if (value().status() == Status::authenticating) {
        // Falling back to version 1 also keeps later openings from resuming, as open() passes the
        // old connection id only from version 5. The hello sent again clears m_helloWasResume, so
        // a second schema_violation cannot loop and ends as a notice.
        if (error.code() == "schema_violation" && m_helloWasResume) {
            m_protocolVersion = 1;
            if (m_session && value().deviceId()) {
                // Again on the same socket, without resumption; the hello timer keeps running.
                sendHello(*m_session, *value().deviceId(), std::nullopt);
                return;
            }
        }
        // The return matters: forceSignOut replaces the whole state with its own notice, which the
        // update below would overwrite.
        if (isAuthenticationCode(error.code())) {
            forceSignOut();
            return;
        }
    }

    // Storing the code ties the notice to the current room: onRoomState removes a notice when a
    // code is set.
    update({.lastError = humanizeError(QString::fromStdString(error.message())),
            .lastErrorCode = error.code(),
            .lastNoticeTone = error.code() == "master_reconnecting" ? AppNoticeTone::info : AppNoticeTone::error,
            .errorSentinel = true});
}

// Drops everything that could bring the user back into the room, then says why it ended.
void ConnectionController::onRoomExit(const RoomExit& exit)
{
    // Left in place, this id would be joined by the next onWelcome.
    m_pendingRoomId.reset();
    m_joinRequestId.reset();
    m_joinRoomId.reset();
    m_abandonJoin = false;
    setRejoining(std::nullopt);
    setLastRoomId(std::nullopt);
    m_inRoom = false;
    releaseHeldRoom();

    const std::optional<QString> by
        = cleanMemberDisplayName(exit.byDisplayName() ? std::optional(QString::fromStdString(*exit.byDisplayName())) : std::nullopt);
    if (exit.reason() == RoomExitReason::closed) {
        update({.lastError = QString::fromUtf8(connectiontext::roomClosed), .lastNoticeTone = AppNoticeTone::info});
    } else {
        // With the name Guest the text reads "You were disconnected from the room by Guest.";
        // without a name it ends after "room".
        QString text = QStringLiteral("You were disconnected from the room");
        if (by)
            text += QStringLiteral(" by ") + *by;
        text += QLatin1Char('.');
        update({.lastError = text, .lastNoticeTone = AppNoticeTone::warning});
    }
}

// Logs each unreadable frame with its running number but tells the user only about the first, so a
// series of them does not keep raising the same notice.
void ConnectionController::onDecodeError(const WsDecodeError& error)
{
    ++m_decodeErrors;
    log::line(QStringLiteral("[ws] dropped an unreadable message (#%1): %2").arg(m_decodeErrors).arg(QString::fromStdString(error.cause())));
    if (m_decodeErrors == 1)
        update({.lastError = QString::fromUtf8(connectiontext::unreadable), .lastNoticeTone = AppNoticeTone::warning});
    // The connection stays open.
}

} // namespace fc
