#pragma once
// Reaches the player's break internals for the tests that watch them.
#include "audio/engine/player_controller.h"

#include <functional>
#include <vector>

namespace fc::test {

// Reaches the controller's break internals: the count-in (its schedule as it starts) and the
// lead-in, which the song's fade envelope drives.
struct PlayerControllerProbe {
    // `probe` hears of every count-in that starts: its schedule and where in it it starts.
    static void onCountIn(audio::PlayerController& player, audio::BreakRunner::CountInProbe probe)
    {
        player.m_breaks.setCountInProbe(std::move(probe));
    }
    // `beep` hears of every beep of a count-in that starts, with when it will sound.
    static void onBeep(audio::PlayerController& player, Scheduler& time, std::function<void(Millis at)> beep)
    {
        player.m_breaks.setCountInProbe([&time, beep](const std::vector<std::int64_t>& offsets, Millis from) {
            for (const std::int64_t offset : offsets) {
                if (offset >= from.count())
                    beep(time.clock().now() + Millis(offset) - from);
            }
        });
    }
    static void driveLeadIn(audio::PlayerController& player, Millis remainingFade, double songVolume)
    {
        player.m_breaks.driveLeadIn(remainingFade, songVolume);
    }
    static audio::FillerEngine* filler(audio::PlayerController& player) { return player.m_breaks.fillerIfMade(); }
};

} // namespace fc::test
