#pragma once
// The two waits of a plan's start, once the server has accepted it and is about to put the plan's
// items into the room's queue:
//  - startFirstQueueItem (mode "now"): selects the plan's first item and starts playback;
//  - placePlanAfter (mode "after this song", when the server did not place the items itself):
//    moves the plan's items, in queue order, right behind the anchor item.
// Each looks at the room at once and then up to 63 more times, 80 ms apart, reading the room holder
// afresh each time, so it sees every "room_state" that arrives meanwhile. It ends quietly, sending
// nothing more, at the first look that finds no room or finds the caller's view gone.

#include "session/connection_controller.h"
#include "state/room_notifier.h"
#include "util/plans/plan_launch_rules.h"
#include "util/time/clock.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <string>

namespace fc {

// What the waits read and command; each must outlive the wait (the room holder and the controller
// are also watched, and a wait that outlives them ends).
struct PlanLaunchInputs {
    RoomNotifier& room;
    ConnectionController& commands;
    Scheduler& scheduler;
};

// True when an item of the plan turned up: it was selected ("queue_select") and playback started
// ("set_playing" true). False when none turned up in time, the room was left, or `view` went away.
QCoro::Task<bool> startFirstQueueItem(PlanLaunchInputs inputs, QPointer<QObject> view, PlanItemTest belongs);

// Once the plan's items are in the queue, moves each right behind the anchor (or behind the later
// song the room moved on to): locally first, then "queue_reorder", back to back without waiting for
// answers. Moves nothing when the anchor has left the queue, the items never turned up, the room was
// left or `view` went away.
QCoro::Task<> placePlanAfter(PlanLaunchInputs inputs, QPointer<QObject> view, PlanItemTest belongs, std::string anchorId);

} // namespace fc
