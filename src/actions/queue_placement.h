#pragma once
// Adding an entry to play next and placing it once it has arrived: the one flow of the library's
// play next, the break next (the queue's, the dance chips' and the break key's) and the dance actions.
//
// The flow notes the queue's ids and the active entry, sends its add after that entry, and polls
// the held room for the first entry it did not know that this user's add created and that no other
// wait of this client has claimed (ClaimedQueueItems). It claims that entry and moves it right
// after the entry it was added to follow, locally and then on the server. The placement is
// computed against that entry, not against whatever plays when the new entry arrives: a song may
// end between the add and the arrival, and the room may even have moved on to the new entry
// itself, which then stays where it is (placeAfterIndex). Nothing is sent when the entry already
// stands where it belongs. UI thread only.

#include "protocol/room.h"
#include "session/connection_controller.h"
#include "state/room_notifier.h"
#include "state/value_holder.h"
#include "util/time/clock.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>

namespace fc {

// How long a wait looks for its entry: `checks` looks at the held room, `pause` apart (none after
// the last).
struct ArrivalPoll {
    Millis pause;
    int checks;
};

// How long an entry added to play next from the library or a playlist is waited for: about four
// seconds, the room's usual answer with room to spare.
inline constexpr ArrivalPoll kPlayNextArrival{Millis(100), 41};

// The inputs of a play-next placement; each must outlive the placement.
struct PlayNextInputs {
    RoomNotifier& room;
    const ValueHolder<ConnectionState>& connection;
    ConnectionController& commands;
    Scheduler& scheduler;
};

// Waits for the first entry, in queue order, that is not among `known`, not claimed by another
// wait of this client, and passes `accepts`; claims it and gives its id. None when nothing arrived
// within the poll, when the room holder went away, or once `cancelled` (when given) holds.
QCoro::Task<std::optional<std::string>> awaitQueueArrival(Scheduler& scheduler, QPointer<RoomNotifier> room,
                                                          std::set<std::string> known,
                                                          std::function<bool(const protocol::QueueItem&)> accepts,
                                                          ArrivalPoll poll, std::function<bool()> cancelled = {});

// Moves `itemId` right after `anchorId` (see placeAfterIndex) in the held room and then on the
// server; does nothing when it is already there, has become active, or the anchor has gone.
void placeAfter(RoomNotifier& room, ConnectionController& commands, const std::string& itemId,
                const std::optional<std::string>& anchorId);

// Sends an add through `send` (with the id of the active entry to insert after, or none when no
// queued entry is active), waits for the new entry this user's add created (`matches`; by anyone's
// when nobody is signed in) and places it right after that active entry. Gives the entry's id once
// it arrived; none without a room, when the add did not go out (`send` gives false), when nothing
// arrived within `poll`, or once `cancelled` holds.
QCoro::Task<std::optional<std::string>> addAndPlaceNext(PlayNextInputs inputs,
                                                        std::function<bool(std::optional<std::string> after)> send,
                                                        std::function<bool(const protocol::QueueItem&)> matches,
                                                        ArrivalPoll poll, std::function<bool()> cancelled = {});

// Adds a break (the room's break defaults where no length or mode is given) right after the queued entry
// that plays, waiting for it as play next does (kPlayNextArrival); with no queued entry playing it is
// appended and not waited for. True when it went out and, where it is placed, arrived in time; false
// without a room or once `cancelled` holds.
QCoro::Task<bool> addBreakNext(PlayNextInputs inputs, std::optional<std::int64_t> durationMs = std::nullopt,
                               std::optional<protocol::SpacerMode> mode = std::nullopt, std::function<bool()> cancelled = {});

} // namespace fc
