/*
 * Polls the room until a launched plan's items appear in its queue, then starts the first one or
 * moves them all behind an anchor. Both coroutines run the same loop: look, act and finish if
 * something belongs to the plan, otherwise pause and look again. The room is fetched anew after
 * each pause, because a kept pointer would go on showing the old queue.
 */
#include "actions/plan_launch.h"

#include "util/time/pause.h"

namespace fc {

namespace {

// The room as it stands now, or none when the wait must end: no room, or a caller or a holder gone.
protocol::Ptr<protocol::Room> roomForPlanLook(const QPointer<RoomNotifier>& room, const QPointer<ConnectionController>& commands,
                                   const QPointer<QObject>& view)
{
    // Has to come before the room is read: after a pause any of the three may be gone.
    if (!view || !room || !commands)
        return nullptr;
    return room->value();
}

} // namespace

QCoro::Task<bool> startFirstQueueItem(PlanLaunchInputs inputs, QPointer<QObject> view, PlanItemTest belongs)
{
    const QPointer<RoomNotifier> room(&inputs.room);
    const QPointer<ConnectionController> commands(&inputs.commands);
    Scheduler& scheduler = inputs.scheduler;
    // The count is tested after the look, so n waits give n + 1 looks.
    for (int waitsLeft = planPolls();; --waitsLeft) {
        const auto current = roomForPlanLook(room, commands, view);
        if (!current)
            co_return false;
        if (const auto first = firstBelongingItemId(*current, belongs)) {
            commands->selectQueueItem(*first);
            commands->setPlaying(true);
            co_return true;
        }
        if (waitsLeft == 0)
            co_return false;
        co_await Pause(scheduler, kPlanPollInterval);
    }
}

QCoro::Task<> placePlanAfter(PlanLaunchInputs inputs, QPointer<QObject> view, PlanItemTest belongs, std::string anchorId)
{
    const QPointer<RoomNotifier> room(&inputs.room);
    const QPointer<ConnectionController> commands(&inputs.commands);
    Scheduler& scheduler = inputs.scheduler;
    for (int waitsLeft = planPolls();; --waitsLeft) {
        const auto current = roomForPlanLook(room, commands, view);
        if (!current)
            co_return;
        if (!belongingItemIds(*current, belongs).empty()) {
            // All moves come from this one look, as `current` does not change with the local
            // patches, so they are applied in the order given.
            for (const PlanMove& move : placementMoves(*current, anchorId, belongs)) {
                room->patchQueueReorder(move.itemId, move.toIndex);
                commands->reorderQueue(move.itemId, move.toIndex);
            }
            co_return;
        }
        if (waitsLeft == 0)
            co_return;
        co_await Pause(scheduler, kPlanPollInterval);
    }
}

} // namespace fc
