/*
 * Derives one connection state from another and compares them. copyWith starts from a copy of the
 * current fields, lays the given changes over it and returns a new value, leaving the original as
 * it was. The equality operator checks every field and hands the user to sameUser, which looks at
 * contents when the pointers differ. A new field therefore needs a line in both copyWith and the
 * comparison.
 */
#include "session/connection_state.h"

#include "protocol/track.h"

namespace fc {

const char* debugText(Status status)
{
    switch (status) {
    case Status::idle: return "idle";
    case Status::connecting: return "connecting";
    case Status::authenticating: return "authenticating";
    case Status::ready: return "ready";
    case Status::disconnected: return "disconnected";
    }
    // Reached only for a value outside the enumerators; without a default case, compilers can warn
    // about a missing one.
    return "?";
}

ConnectionState ConnectionState::copyWith(const Changes& changes) const
{
    Fields next = m_fields;
    if (changes.status)
        next.status = *changes.status;
    if (changes.user)
        next.user = changes.user;
    if (changes.deviceId)
        next.deviceId = changes.deviceId;
    if (changes.connId)
        next.connId = changes.connId;
    if (changes.reconnectAttempt)
        next.reconnectAttempt = *changes.reconnectAttempt;
    if (changes.serverProtocolVersion)
        next.serverProtocolVersion = changes.serverProtocolVersion;
    if (changes.roomStale)
        next.roomStale = *changes.roomStale;
    // given() is asked here, not the value, because none is a real request to clear the field.
    if (changes.rejoiningRoomId.given())
        next.rejoiningRoomId = changes.rejoiningRoomId.value();
    if (changes.lostRoomName.given())
        next.lostRoomName = changes.lostRoomName.value();
    if (changes.bearerSentinel)
        next.bearerToken = changes.bearerToken;
    // With a code "x" stored, passing only lastError and the sentinel clears the code; without the
    // sentinel "x" would stay beside the new text.
    if (changes.errorSentinel) {
        next.lastError = changes.lastError;
        next.lastErrorCode = changes.lastErrorCode;
        next.lastNoticeTone = changes.lastNoticeTone.value_or(AppNoticeTone::error);
    } else {
        if (changes.lastError)
            next.lastError = changes.lastError;
        if (changes.lastErrorCode)
            next.lastErrorCode = changes.lastErrorCode;
        if (changes.lastNoticeTone)
            next.lastNoticeTone = *changes.lastNoticeTone;
    }
    return ConnectionState(std::move(next));
}

bool sameUser(const protocol::Ptr<protocol::User>& a, const protocol::Ptr<protocol::User>& b)
{
    // Also covers two absent users, so the next check only meets one absent side.
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    const auto& x = a->fields();
    const auto& y = b->fields();
    return x.id == y.id && x.displayName == y.displayName && x.pictureUrl == y.pictureUrl && x.isAdmin == y.isAdmin
        && x.colorSeed == y.colorSeed;
}

bool operator==(const ConnectionState& a, const ConnectionState& b)
{
    const auto& x = a.m_fields;
    const auto& y = b.m_fields;
    return x.status == y.status && sameUser(x.user, y.user) && x.lostRoomName == y.lostRoomName
        && x.deviceId == y.deviceId && x.connId == y.connId && x.bearerToken == y.bearerToken
        && x.lastError == y.lastError && x.lastNoticeTone == y.lastNoticeTone && x.lastErrorCode == y.lastErrorCode
        && x.reconnectAttempt == y.reconnectAttempt && x.serverProtocolVersion == y.serverProtocolVersion
        && x.roomStale == y.roomStale && x.rejoiningRoomId == y.rejoiningRoomId;
}

} // namespace fc
