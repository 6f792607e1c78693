/*
 * Adds a queue entry and moves it behind the one now playing, working from the held room instead
 * of a reply to the add. Control runs from addBreakNext through addAndPlaceNext, which snapshots
 * the queue, sends, and waits in awaitQueueArrival until the held room shows a fresh entry;
 * placeAfter then issues the move. Snapshot and anchor must be taken before the send, since both
 * describe the queue without the new entry. Waits running side by side share the claimed ids kept
 * per room holder, so two of them do not settle on the same entry.
 */
#include "actions/queue_placement.h"

#include "actions/claimed_queue_items.h"
#include "util/dance/dance_queue_rules.h"
#include "util/time/pause.h"

#include <algorithm>

namespace fc {

namespace {

using protocol::QueueItem;

// The room's active entry when it still stands in the queue.
std::optional<std::string> queuedActiveItem(const protocol::Room& room)
{
    // The active id can name an entry that has left the queue. Such an id gives none here, so
    // callers treat it like a room where nothing plays.
    const auto& active = room.activeItemId();
    if (active && std::any_of(room.queue().begin(), room.queue().end(), [&](const auto& i) { return i->id() == *active; }))
        return active;
    return std::nullopt;
}

} // namespace

QCoro::Task<std::optional<std::string>> awaitQueueArrival(Scheduler& scheduler, QPointer<RoomNotifier> room,
                                                          std::set<std::string> known,
                                                          std::function<bool(const QueueItem&)> accepts, ArrivalPoll poll,
                                                          std::function<bool()> cancelled)
{
    // The first look happens at once and a pause follows each failed look except the last. With 41
    // checks 100 ms apart that makes 40 pauses, 4 s in all.
    for (int attempt = 1;; ++attempt) {
        // Tested again after each pause, because the holder may have been destroyed or the caller
        // cancelled while this was suspended.
        if (!room || (cancelled && cancelled()))
            co_return std::nullopt;
        // A holder without a room counts as an empty queue, so the wait goes on and uses up its
        // checks instead of ending early.
        const auto current = room->value();
        const ClaimedQueueItems& claimed = ClaimedQueueItems::of(*room);
        const std::optional<std::string> found
            = arrivedItemId(current ? current->queue() : QueueList{}, known,
                            [&](const QueueItem& item) { return !claimed.contains(item.id()) && accepts(item); });
        // Nothing suspends between finding the entry and claiming it. On the one UI thread no
        // other wait can pick it in between.
        if (found) {
            ClaimedQueueItems::of(*room).claim(*found);
            co_return found;
        }
        if (attempt >= poll.checks)
            co_return std::nullopt;
        Pause pause(scheduler, poll.pause);
        co_await pause;
    }
}

void placeAfter(RoomNotifier& room, ConnectionController& commands, const std::string& itemId,
                const std::optional<std::string>& anchorId)
{
    const auto current = room.value();
    if (!current)
        return;
    // One index, computed from the held queue, serves both the command and the local patch, so
    // both describe the same move. No index means there is nothing to move.
    if (const auto index = placeAfterIndex(current->queue(), current->activeItemId(), anchorId, itemId)) {
        // A move that did not go out would show an order the room does not have.
        if (commands.reorderQueue(itemId, *index))
            room.patchQueueReorder(itemId, *index);
    }
}

QCoro::Task<std::optional<std::string>> addAndPlaceNext(PlayNextInputs inputs,
                                                        std::function<bool(std::optional<std::string> after)> send,
                                                        std::function<bool(const QueueItem&)> matches, ArrivalPoll poll,
                                                        std::function<bool()> cancelled)
{
    const protocol::Ptr<protocol::Room> room = inputs.room.value();
    if (!room)
        co_return std::nullopt;
    QPointer<RoomNotifier> holder(&inputs.room);
    // Copied out now, so a sign-in change during the wait does not alter whose entry is accepted.
    const auto& user = inputs.connection.value().user();
    const std::optional<std::string> userId = user ? std::optional(user->id()) : std::nullopt;
    // Filled before the send: an id recorded afterwards could already be the new entry, which the
    // wait would then skip as known.
    std::set<std::string> known;
    for (const auto& item : room->queue())
        known.insert(item->id());
    const std::optional<std::string> anchor = queuedActiveItem(*room);
    if (!send(anchor))
        co_return std::nullopt; // nothing went out, so nothing will arrive

    // Captures by value, because the predicate is still called after suspensions.
    std::function<bool(const QueueItem&)> accepts = [userId, matches = std::move(matches)](const QueueItem& item) {
        return (!userId || item.addedByUserId() == *userId) && matches(item);
    };
    // Made before its co_await: the co_await rule in the code map.
    QCoro::Task<std::optional<std::string>> wait
        = awaitQueueArrival(inputs.scheduler, holder, std::move(known), std::move(accepts), poll, cancelled);
    const std::optional<std::string> arrived = co_await std::move(wait);
    // Checked once more after the wait. If cancelled here, an entry that did arrive stays claimed
    // but is not moved.
    if (!arrived || !holder || (cancelled && cancelled()))
        co_return std::nullopt;
    placeAfter(*holder, inputs.commands, *arrived, anchor);
    co_return arrived;
}

QCoro::Task<bool> addBreakNext(PlayNextInputs inputs, std::optional<std::int64_t> durationMs, std::optional<protocol::SpacerMode> mode,
                               std::function<bool()> cancelled)
{
    const protocol::Ptr<protocol::Room> room = inputs.room.value();
    if (!room)
        co_return false;
    ConnectionController* commands = &inputs.commands;
    // Nothing plays: the end of the queue is already "next", and nothing needs moving.
    if (!queuedActiveItem(*room))
        co_return commands->addSpacerToQueue(durationMs, mode);
    std::function<bool(std::optional<std::string>)> send = [commands, durationMs, mode](std::optional<std::string> after) {
        return commands->addSpacerToQueue(durationMs, mode, std::move(after));
    };
    // The kind is the sole mark of a break here; length and mode are not compared with what was
    // asked for.
    std::function<bool(const QueueItem&)> isBreak = [](const QueueItem& item) { return item.kind() == protocol::QueueItemKind::spacer; };
    QCoro::Task<std::optional<std::string>> place
        = addAndPlaceNext(inputs, std::move(send), std::move(isBreak), kPlayNextArrival, std::move(cancelled));
    const std::optional<std::string> placed = co_await std::move(place);
    co_return placed.has_value();
}

} // namespace fc
