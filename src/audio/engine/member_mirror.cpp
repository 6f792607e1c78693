/*
 * Shows a member the master's playback and moves the position on between reports. Each report sets
 * an anchor, its position and the local time it was applied, and the ticker computes every
 * estimate from that anchor rather than adding up intervals, so late ticks cause no drift. Reports
 * and ticks both pass through the shared expectations before they are published. The ticker starts
 * and stops in sync(), which reads the published state and so has to run after it changes.
 */
#include "audio/engine/member_mirror.h"

#include "audio/engine/engine_steps.h"
#include "util/time/pause.h"

#include <cmath>

namespace fc::audio {

using protocol::Ptr;
using protocol::QueueItem;

// The spacer test comes first because it needs no track; an item of another kind without a track
// fails every cast and is unsupported.
PlaybackSupport mirroredSupportOf(const QueueItem& item)
{
    if (item.kind() == protocol::QueueItemKind::spacer)
        return PlaybackSupport::spacer;
    const protocol::Track* track = item.track().get();
    if (dynamic_cast<const protocol::UploadTrack*>(track))
        return PlaybackSupport::uploaded;
    if (streamsThroughVideo(track))
        return PlaybackSupport::youtubeRemote;
    return PlaybackSupport::unsupported;
}

std::optional<std::int64_t> mirroredPositionMs(std::int64_t anchorMs, std::int64_t anchorAtMs, std::int64_t nowMs,
                                               double speed)
{
    // Zero stands for no anchor yet. A wall clock set back would otherwise move the position
    // backwards.
    if (anchorAtMs == 0 || nowMs < anchorAtMs)
        return std::nullopt;
    // An anchor of 10,000 ms, 1,000 ms later at speed 1.25, gives 11,250 ms.
    return anchorMs + std::llround(static_cast<double>(nowMs - anchorAtMs) * speed);
}

bool isSmallBackwardStep(Millis position, Millis shown)
{
    // 1,499 ms behind is held back; 1,500 ms behind counts as a real seek and is applied.
    return position < shown && shown - position < Millis(MemberMirror::kBackwardToleranceMs);
}

MemberMirror::MemberMirror(EngineCore& core)
    : m_core(core)
{
}

void MemberMirror::mirror(const Ptr<QueueItem>& item)
{
    std::shared_ptr<const RoomPlaybackSnapshot> snapshot = m_core.in.roomPlayback.value();
    // Drops only this local reference; the room's report stays in its holder.
    if (snapshot && !snapshot->describes(item->id()))
        snapshot.reset();
    // Anchored even without a report, so an item starting at zero can still be estimated once it
    // plays.
    m_anchorMs = snapshot ? snapshot->position().count() : 0;
    m_anchorAtMs = m_core.in.seams.nowMs();
    // The whole state is replaced, so the speed has to be carried over by hand.
    m_core.set(PlayerState(PlayerState::Fields{
        .item = item,
        .support = mirroredSupportOf(*item),
        .loading = snapshot && snapshot->loading().value_or(false),
        .playing = snapshot && snapshot->playing(),
        .playlistPlaying = true,
        .position = snapshot ? snapshot->position() : Millis(0),
        .duration = snapshot ? snapshot->duration() : std::nullopt,
        .speed = m_core.state().speed(),
        // A report that names this very item may have come first (the master loads as soon as it
        // selects): its error belongs to the item and would otherwise never show here.
        .error = snapshot && snapshot->itemId() == item->id() && snapshot->error()
                     ? std::optional(QString::fromStdString(*snapshot->error()))
                     : std::nullopt,
    }));
    sync();
}

void MemberMirror::onSnapshot(const RoomPlaybackSnapshot* previous, const RoomPlaybackSnapshot& next)
{
    const auto& item = m_core.state().item();
    if (!item || !next.describes(item->id()))
        return;

    // Errors are compared between reports, so an unchanged one leaves the shown error alone.
    const std::optional<std::string> previousError = previous ? previous->error() : std::nullopt;
    const bool errorChanged = previousError != next.error();
    const bool playing = m_core.expect.playing.resolve(next.playing());
    Millis position = m_core.expect.position.resolve(next.position());
    // The anchor takes the reported position, not the expected one, so estimates follow the master
    // again once a local seek stops winning.
    m_anchorMs = next.position().count();
    m_anchorAtMs = m_core.in.seams.nowMs();
    const Millis current = m_core.state().position();
    // While paused, even a small step back is applied, so the exact position shows.
    if (playing && isSmallBackwardStep(position, current))
        position = current;

    PlayerState::Changes changes{.loading = next.loading().value_or(false), .playing = playing, .position = position};
    // A report without a duration keeps the one already known.
    if (next.duration())
        changes.duration = *next.duration();
    if (errorChanged) {
        if (next.error())
            changes.error = QString::fromStdString(*next.error());
        else
            changes.clearError = true;
    }
    m_core.update(changes);
    sync();
}

void MemberMirror::sync()
{
    const PlayerState& state = m_core.state();
    if (!m_core.isMaster() && state.item() && state.playing() && !state.loading()) {
        // A running timer is kept, so frequent reports do not keep restarting its interval.
        if (!m_timer)
            m_timer = m_core.scheduler().repeating(kInterval, [this] { tick(); });
    } else {
        // May run inside the mirror's own tick.
        retireLater(std::move(m_timer));
    }
}

void MemberMirror::tick()
{
    const PlayerState& state = m_core.state();
    // The state or role may have changed without a call to sync(), so the tick checks again and
    // lets sync() retire the timer.
    if (m_core.isMaster() || !state.item() || !state.playing() || state.loading()) {
        sync();
        return;
    }
    const auto estimate = mirroredPositionMs(m_anchorMs, m_anchorAtMs, m_core.in.seams.nowMs(), state.speed());
    if (!estimate)
        return;
    Millis position = m_core.expect.position.resolve(Millis(*estimate));
    const Millis current = state.position();
    // The shown position stands still until the estimate catches up with it.
    if (isSmallBackwardStep(position, current))
        return;
    // With a duration of 200,000 ms, an estimate of 200,180 ms shows as 200,000. A zero duration
    // sets no limit.
    if (state.duration() && *state.duration() > Millis(0) && *state.duration() < position)
        position = *state.duration();
    m_core.update({.position = position});
}

} // namespace fc::audio
