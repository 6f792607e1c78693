/*
 * Turns the end of an item, or a step through the queue, into one select or reroll command, or
 * into an in-place restart through the hook. The room's mode picks the branch in advance().
 * Branches that move on secure the playing intent before they send; those that find nothing
 * further mark the load as parked and rewind. The random branch carries its set of played ids from
 * one call to the next.
 */
#include "audio/engine/queue_advancer.h"

#include "audio/rules/queue_advance.h"

#include <QRandomGenerator>

#include <utility>

namespace fc::audio {

using protocol::Ptr;
using protocol::QueueItem;
using protocol::Room;

QueueAdvancer::QueueAdvancer(EngineCore& core, Hooks hooks)
    : m_core(core)
    , m_hooks(std::move(hooks))
{
}

void QueueAdvancer::stepQueue(int places)
{
    const Ptr<Room> room = m_core.room();
    if (!room || room->queue().empty())
        return;
    if (const auto target = stepQueueTarget(room->activeItemId(), queueItemIds(*room), places))
        m_core.in.connection.selectQueueItem(*target);
}

void QueueAdvancer::advance()
{
    // Runs ahead of the guards, so it is called even on a member or with an empty queue.
    if (m_observer)
        m_observer();
    // Kept alive here: a command sent below may publish a newer room at once.
    const Ptr<Room> room = m_core.room();
    if (!m_core.isMaster() || !room || room->queue().empty())
        return;
    switch (advanceActionFor(room->playbackMode())) {
    case AdvanceAction::restartStopped: m_hooks.restartInPlace(false); break;
    case AdvanceAction::restartPlaying: m_hooks.restartInPlace(true); break;
    case AdvanceAction::linear: advanceLinear(*room, false); break;
    case AdvanceAction::linearWrap: advanceLinear(*room, true); break;
    case AdvanceAction::linearOrRepeatLast: advanceLinearOrRepeatLast(*room); break;
    case AdvanceAction::random: advanceRandom(*room, false); break;
    case AdvanceAction::randomRepeat: advanceRandom(*room, true); break;
    }
}

void QueueAdvancer::advanceLinear(const Room& room, bool wrap)
{
    const LinearAdvance next = resolveLinearAdvance(room.activeItemId(), queueItemIds(room), wrap);
    if (next.kind == LinearAdvanceKind::endOfQueue) {
        // Songs added later start from here (see the queue-growth start).
        m_core.load.parkedAtQueueEnd = true;
        m_hooks.restartInPlace(false);
        return;
    }
    // Must precede the command, whose answer may arrive before the call returns.
    m_core.ensurePlayingIntent();
    m_core.in.connection.selectQueueItem(*next.nextId);
}

void QueueAdvancer::advanceLinearOrRepeatLast(const Room& room)
{
    // In a queue A, B, C, an active A or B moves on linearly; only C goes on to the repeat below.
    if (!isAtLastItem(room.activeItemId(), queueItemIds(room))) {
        advanceLinear(room, false);
        return;
    }
    const Ptr<QueueItem>& last = room.queue().back();
    if (!last->randomSource()) {
        m_hooks.restartInPlace(true);
        return;
    }
    // The server draws another song from the same source into the same item; whatever comes back
    // (even the same song) is loaded afresh.
    m_core.ensurePlayingIntent();
    // Noted before sending, so that the id is already in place if the new room is published at
    // once.
    m_rerollItemId = last->id();
    m_core.in.connection.rerollRandomItem(last->id());
}

void QueueAdvancer::advanceRandom(const Room& room, bool repeat)
{
    const ItemIds ids = queueItemIds(room);
    // Pruned first, so ids no longer in the queue do not linger in the set.
    m_randomPlayed = prunedRandomPlayed(std::move(m_randomPlayed), room.activeItemId(), ids);
    const RandomAdvance next = resolveRandomAdvance(room.activeItemId(), m_randomPlayed, ids, repeat);
    // The empty check also protects the pick below, which needs at least one candidate to index.
    if (next.kind == RandomAdvanceKind::endOfQueue || next.candidates.empty()) {
        m_core.load.parkedAtQueueEnd = true;
        m_hooks.restartInPlace(false);
        return;
    }
    // A new pass starts from an empty set.
    if (next.resetPlayed)
        m_randomPlayed.clear();
    // With three candidates this gives 0, 1 or 2.
    const auto pick = QRandomGenerator::global()->bounded(static_cast<quint32>(next.candidates.size()));
    m_core.ensurePlayingIntent();
    m_core.in.connection.selectQueueItem(next.candidates[pick]);
}

} // namespace fc::audio
