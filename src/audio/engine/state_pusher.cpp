#include "audio/engine/state_pusher.h"

#include <algorithm>
#include <utility>

namespace fc::audio {

std::optional<ConnectionController::PlaybackReport> playbackReportOf(const PlayerState& state, bool stalled,
                                                                     std::optional<std::string> degraded)
{
    if (!state.item())
        return std::nullopt;
    // A report with an error never says playing: whether a load failed or the song is being reloaded
    // with the stall's note, nothing sounds, and the members show it paused with why.
    return ConnectionController::PlaybackReport{
        .playing = state.playing() && !state.error(),
        // Nothing below 0 reaches the room, whatever a deck or a break's settings said.
        .positionMs = static_cast<double>(std::max<std::int64_t>(state.position().count(), 0)),
        .durationMs = state.duration() ? std::optional(static_cast<double>(std::max<std::int64_t>(state.duration()->count(), 0)))
                                       : std::nullopt,
        .error = state.error() ? std::optional(state.error()->toStdString()) : std::nullopt,
        .stalled = stalled ? std::optional(true) : std::nullopt,
        .degraded = std::move(degraded),
        .loading = state.loading(),
        .itemId = state.item()->id(),
    };
}

StatePusher::StatePusher(EngineCore& core, Hooks hooks)
    : m_core(core)
    , m_hooks(std::move(hooks))
{
}

void StatePusher::push()
{
    if (!m_core.isMaster())
        return;
    if (const auto report = playbackReportOf(m_core.state(), m_hooks.stalled(), m_hooks.degraded()))
        m_core.in.connection.pushPlaybackState(*report);
}

void StatePusher::follow(bool isMaster)
{
    if (!isMaster) {
        m_timer.reset();
        return;
    }
    if (!m_timer)
        m_timer = m_core.scheduler().repeating(kInterval, [this] {
            push();
            if (m_hooks.afterTick)
                m_hooks.afterTick();
        });
}

} // namespace fc::audio
