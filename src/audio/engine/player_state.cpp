/*
 * Derives a new player state by copying the current fields and overwriting those a change names,
 * and tells whether the transport controls apply.
 */
#include "audio/engine/player_state.h"

namespace fc::audio {

PlayerState PlayerState::copyWith(const Changes& c) const
{
    Fields next = m;
    // An engaged optional holding a null pointer removes the item; an empty one keeps it.
    if (c.item)
        next.item = *c.item;
    if (c.support)
        next.support = *c.support;
    if (c.loading)
        next.loading = *c.loading;
    if (c.playing)
        next.playing = *c.playing;
    if (c.playlistPlaying)
        next.playlistPlaying = *c.playlistPlaying;
    if (c.position)
        next.position = *c.position;
    // Needs its own flag, since an empty duration already means "keep".
    if (c.clearDuration)
        next.duration.reset();
    else if (c.duration)
        next.duration = c.duration;
    if (c.speed)
        next.speed = *c.speed;
    if (c.clearError)
        next.error.reset();
    else if (c.error)
        next.error = c.error;
    if (c.fillerActive)
        next.fillerActive = *c.fillerActive;
    if (c.clapListening)
        next.clapListening = *c.clapListening;
    return PlayerState(std::move(next));
}

bool PlayerState::canControlTransport() const
{
    return m.item != nullptr && m.support != PlaybackSupport::unsupported;
}

} // namespace fc::audio
