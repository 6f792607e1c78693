/*
 * Decides from player state and role alone; DisplayAwakeHold does the acquiring and releasing.
 */
#include "audio/engine/display_awake.h"

namespace fc::audio {

bool keepsDisplayAwake(const PlayerState& state, bool isMaster)
{
    if (!isMaster || !state.item() || !state.playing())
        return false;
    switch (state.support()) {
    case PlaybackSupport::uploaded:
    case PlaybackSupport::youtubeRemote:
    case PlaybackSupport::appleMusicRemote:
        return true;
    case PlaybackSupport::spacer:
        // A playing break without active filler does not hold the display.
        return state.fillerActive();
    case PlaybackSupport::unsupported:
        return false;
    }
    // Reached only when the support value matches none of the cases.
    return false;
}

} // namespace fc::audio
