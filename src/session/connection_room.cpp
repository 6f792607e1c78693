// The connection controller's room: entry and exit, and the side effects of the room membership
// (the held room, the rejoining card, the rejoin and its re-asserted playback, the last room kept
// across runs).
#include "session/connection_controller.h"

#include "util/store/delete_secure_key.h"
#include "util/detached_task.h"
#include "util/log.h"

#include <algorithm>

namespace fc {

using namespace protocol;

void ConnectionController::createRoom(const std::string& name)
{
    send(CreateRoom({.name = name}));
}

void ConnectionController::joinRoom(const std::string& roomId)
{
    // The id is recorded before the message goes out, so the membership already knows which room
    // was asked for when send() runs.
    m_membership.joinAsked(roomId);
    send(JoinRoom({.roomId = roomId}));
}

// Gives the room up here whether or not the server can be told; the result of the send only
// decides what the membership remembers.
void ConnectionController::leaveRoom()
{
    m_membership.forgetPending();
    setLastRoomId(std::nullopt);
    const LeaveRoom leave;
    const Ptr<Room> shown = m_holders.room.value();
    if (sendRoom(leave)) {
        m_membership.left(shown ? std::optional(shown->id()) : std::nullopt, leave.id());
    } else {
        // The leave was not sent, so there is no leave id to pass on, and a join still waiting for
        // its answer is given up.
        m_membership.abandonJoinInFlight();
        m_membership.left();
    }
    releaseHeldRoom();
}

bool ConnectionController::closeRoom()
{
    // Not sent (a dropped session holds its room): the room is still open for everyone else, so it
    // stays here too, and the rejoin with it; the caller says that nothing happened.
    if (!sendRoom(CloseRoom()))
        return false;
    // Reached only after a successful send, so a refused close keeps both the pending room and the
    // stored one.
    m_membership.forgetPending();
    setLastRoomId(std::nullopt);
    // Sent: the room stays on screen until the server's "room_exit".
    return true;
}

void ConnectionController::releaseHeldRoom()
{
    // This id may be none; a change without a connId then keeps the published one, since that
    // field cannot be cleared this way.
    const std::optional<std::string> heldConn = m_membership.releaseHeld();
    // Without this, a later rejoin could resend the playback position of the room just given up.
    m_lastPush.reset();
    m_holders.room.clear();
    m_holders.roomPlayback.clear();
    if (heldConn || value().roomStale())
        update({.connId = heldConn, .roomStale = false});
}

// Each call drops the running timer first, so setting the same id again restarts the
// kRejoiningCard wait without publishing anything.
void ConnectionController::setRejoining(std::optional<std::string> roomId)
{
    m_rejoiningTimer.reset();
    if (roomId) {
        m_rejoiningTimer = m_scheduler.singleShot(kRejoiningCard, [this] {
            if (!m_disposed)
                setRejoining(std::nullopt);
        });
    }
    if (value().rejoiningRoomId() != roomId)
        update({.rejoiningRoomId = roomId});
}

void ConnectionController::setLastRoomId(std::optional<std::string> roomId)
{
    if (roomId == m_storedLastRoomId)
        return;
    m_storedLastRoomId = roomId;
    // In the background; a store that fails says so in its answer, which is ignored: the next
    // change writes again.
    startDetached(
        [](SecureStore& store, std::optional<std::string> id) -> QCoro::Task<> {
            // The store and the id come in as parameters because a coroutine keeps its parameters,
            // whereas captures would go with the temporary lambda at the first suspension. An
            // empty id deletes the key just as none does.
            if (id && !id->empty())
                co_await store.write(QString::fromLatin1(kLastRoomKey), QString::fromStdString(*id));
            else
                co_await deleteSecureKey(store, QString::fromLatin1(kLastRoomKey));
        }(m_store, std::move(roomId)),
        QStringLiteral("last room save"));
}

QCoro::Task<std::optional<std::string>> ConnectionController::loadLastRoomId()
{
    try {
        const std::optional<QString> stored = co_await m_store.read(QString::fromLatin1(kLastRoomKey));
        if (stored && !stored->isEmpty())
            co_return stored->toStdString();
    } catch (...) {
    }
    co_return std::nullopt;
}

bool ConnectionController::heldAsMaster() const
{
    const Ptr<Room>& shown = m_holders.room.value();
    const std::optional<std::string>& connId = value().connId();
    return m_membership.heldRoomId() && shown && connId && shown->masterConnId() == *connId;
}

void ConnectionController::completeRejoin(const Ptr<Room>& room, const RoomMembership::RoomArrival& arrival)
{
    // The old room and the old connection id are read before the update below replaces them. With
    // held master "c1" and previousConn "c1", then newConn "c2" and returned master "c2", both
    // master flags are true.
    const Ptr<Room> held = m_holders.room.value();
    const std::optional<std::string> previousConn = value().connId();
    const std::optional<std::string>& newConn = arrival.connId;
    const bool wasMaster = held && previousConn && held->masterConnId() == *previousConn;
    const bool isMasterNow = newConn && room->masterConnId() == *newConn;

    const RejoinPlan plan = planRejoin({
        .isMasterNow = isMasterNow,
        .lastSighting = arrival.lastSighting,
        .localActiveItemId = held ? held->activeItemId() : std::nullopt,
        .localPlaying = held ? held->playing() : room->playing(),
        .returned = RoomSighting::of(*room),
        .inReturnedQueue =
            [&room](const std::string& id) {
                const auto& queue = room->queue();
                return std::any_of(queue.begin(), queue.end(), [&](const Ptr<QueueItem>& item) { return item->id() == id; });
            },
        .wasMaster = wasMaster,
    });

    setLastRoomId(room->id());
    update({.connId = newConn, .roomStale = false, .lostRoomName = std::nullopt});
    // The plan's choices go into the holder first and then to the server, so both are given the
    // same item and play state.
    m_holders.room.applyRejoin(room, plan.activeItemId, plan.playing);

    if (plan.activeItemId)
        sendRoom(QueueSelect({.itemId = *plan.activeItemId}));
    if (plan.playing)
        sendRoom(SetPlaying({.playing = *plan.playing}));
    if (plan.resendPush)
        resendLastPush();

    const bool adopted = !plan.activeItemId && !plan.playing;
    const QString active = plan.activeItemId ? QString::fromStdString(*plan.activeItemId) : QStringLiteral("null");
    const QString playing = plan.playing ? (*plan.playing ? QStringLiteral("true") : QStringLiteral("false")) : QStringLiteral("null");
    log::line(QStringLiteral("[ws] rejoined %1: %2 (active=%3, playing=%4)")
                  .arg(QString::fromStdString(room->id()), adopted ? QStringLiteral("adopted") : QStringLiteral("re-asserted"), active, playing));
}

void ConnectionController::resendLastPush()
{
    if (!m_lastPush)
        return;
    PlaybackStatePush::Fields fields = m_lastPush->fields;
    std::int64_t position = fields.positionMs;
    // A playing position has moved on since the push was built: 60000 built 5000 ms ago becomes
    // 65000. Paused or loading positions stay as they are.
    if (fields.playing && !fields.loading)
        position += (m_scheduler.clock().now() - m_lastPush->builtAt).count();
    // A duration of 62000 would cap that at 62000; an unknown or zero duration sets no cap.
    if (fields.durationMs && *fields.durationMs > 0 && position > *fields.durationMs)
        position = *fields.durationMs;
    fields.positionMs = position;
    sendRoom(PlaybackStatePush(std::move(fields)));
}

} // namespace fc
