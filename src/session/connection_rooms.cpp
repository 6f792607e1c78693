// Room entry and exit, the held room across a drop, the rejoin after a welcome, and the last room
// kept across runs.
#include "session/connection_controller.h"

#include "util/delete_secure_key.h"
#include "util/log.h"

#include <QPointer>

namespace fc {

using namespace protocol;

RoomSighting RoomSighting::of(const Room& room)
{
    return {.revision = room.revision(), .incarnation = room.incarnation(), .activeItemId = room.activeItemId(), .playing = room.playing()};
}

// Decides, without sending anything, which local choices survive a rejoin. An item or play state
// left out of the plan means the server's value is adopted.
RejoinPlan planRejoin(const RejoinInput& in)
{
    // Only a client that was master before the drop and is master again may overrule the server;
    // anyone else gets an empty plan.
    if (!in.wasMaster || !in.isMasterNow)
        return {};
    // Last seen A at revision 7: A at 7 is unchanged, A at 9 changed; a new incarnation B at 0 is
    // unchanged, B at 3 changed. A missing sighting or revision counts as changed.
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
    // Say x was last seen and y is chosen locally. If a changed room still shows x, y is
    // re-asserted, provided it is still in the queue; if it shows z, z stays. With no sighting,
    // nothing is re-asserted.
    if (local && local != now.activeItemId && in.inReturnedQueue && in.inReturnedQueue(*local) && !movedOn(&RoomSighting::activeItemId))
        plan.activeItemId = local;
    if (in.localPlaying != now.playing && !movedOn(&RoomSighting::playing))
        plan.playing = in.localPlaying;
    return plan;
}

void ConnectionController::createRoom(const std::string& name)
{
    send(CreateRoom({.name = name}));
}

void ConnectionController::joinRoom(const std::string& roomId)
{
    send(JoinRoom({.roomId = roomId}));
}

void ConnectionController::leaveRoom()
{
    m_pendingRoomId.reset();
    setLastRoomId(std::nullopt);
    // A rejoin already asked for could still bring the room back, so it is marked as abandoned
    // when the leave cannot be sent.
    if (!sendRoom(LeaveRoom()))
        abandonRejoinInFlight();
    m_inRoom = false;
    releaseHeldRoom();
}

void ConnectionController::closeRoom()
{
    m_pendingRoomId.reset();
    setLastRoomId(std::nullopt);
    // Sent: the room stays on screen until the server's "room_exit".
    if (!sendRoom(CloseRoom())) {
        // With no close sent there is no "room_exit" to wait for, so the room is let go at once.
        abandonRejoinInFlight();
        releaseHeldRoom();
    }
}

void ConnectionController::abandonRejoinInFlight()
{
    // Only raises a flag, and only when both the request id and its room id are set; neither id is
    // cleared here.
    if (m_joinRequestId && m_joinRoomId)
        m_abandonJoin = true;
}

void ConnectionController::releaseHeldRoom()
{
    m_heldRoomId.reset();
    m_lastPush.reset();
    // The exchange empties the held id as it is read, so a second call finds none and does not
    // publish it again.
    const std::optional<std::string> heldConn = std::exchange(m_heldConnId, std::nullopt);
    m_holders.room.clear();
    m_holders.roomPlayback.clear();
    if (heldConn || value().roomStale())
        update({.connId = heldConn, .roomStale = false});
}

void ConnectionController::setRejoining(std::optional<std::string> roomId)
{
    m_rejoiningTimer.reset();
    if (roomId) {
        m_rejoiningTimer = m_scheduler.singleShot(kRejoiningCard, [this] {
            if (!m_disposed)
                setRejoining(std::nullopt);
        });
    }
    // None counts as given for this Clearable field, so passing it removes the published id.
    if (value().rejoiningRoomId() != roomId)
        update({.rejoiningRoomId = roomId});
}

void ConnectionController::setLastRoomId(std::optional<std::string> roomId)
{
    // The comparison is with the last value asked for, not with what the store holds, which saves
    // a write for each repeat.
    if (roomId == m_storedLastRoomId)
        return;
    m_storedLastRoomId = roomId;
    // In the background; a failure is ignored and the next change writes again.
    [](SecureStore& store, std::optional<std::string> id) -> QCoro::Task<> {
        // Nobody awaits this task, so a failure has to end inside it.
        try {
            if (id && !id->empty())
                co_await store.write(QString::fromLatin1(kLastRoomKey), QString::fromStdString(*id));
            else
                co_await deleteSecureKey(store, QString::fromLatin1(kLastRoomKey));
        } catch (...) {
        }
    }(m_store, std::move(roomId));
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
    return m_heldRoomId && shown && connId && shown->masterConnId() == *connId;
}

void ConnectionController::completeRejoin(const Ptr<Room>& room)
{
    // What the plan needs is read before the resets and the update below overwrite it,
    // m_heldConnId and m_lastSighting included.
    const Ptr<Room> held = m_holders.room.value();
    const std::optional<std::string> previousConn = value().connId();
    const std::optional<std::string> newConn = m_heldConnId;
    const bool wasMaster = held && previousConn && held->masterConnId() == *previousConn;
    const bool isMasterNow = newConn && room->masterConnId() == *newConn;

    const RejoinPlan plan = planRejoin({
        .isMasterNow = isMasterNow,
        .lastSighting = m_lastSighting,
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

    m_heldConnId.reset();
    m_heldRoomId.reset();
    m_inRoom = true;
    // The next rejoin is judged against the room as the server returned it, without the plan's
    // overrides.
    m_lastSighting = RoomSighting::of(*room);
    m_rejoinRoomName.reset();
    setLastRoomId(room->id());
    update({.connId = newConn, .roomStale = false, .lostRoomName = std::nullopt});
    m_holders.room.applyRejoin(room, plan.activeItemId, plan.playing);

    if (plan.activeItemId)
        sendRoom(QueueSelect({.itemId = *plan.activeItemId}));
    if (plan.playing)
        sendRoom(SetPlaying({.playing = *plan.playing}));
    // planRejoin asks for this whenever the master role continued, so the position is sent even
    // when item and play state are adopted.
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
    // Works on a copy, so m_lastPush keeps its original position and build time and elapsed time
    // is not added twice.
    PlaybackStatePush::Fields fields = m_lastPush->fields;
    std::int64_t position = fields.positionMs;
    if (fields.playing && !fields.loading)
        position += (m_scheduler.clock().now() - m_lastPush->builtAt).count();
    // A position of 90000 with a duration of 80000 is sent as 80000.
    if (fields.durationMs && *fields.durationMs > 0 && position > *fields.durationMs)
        position = *fields.durationMs;
    fields.positionMs = position;
    sendRoom(PlaybackStatePush(std::move(fields)));
}

} // namespace fc
