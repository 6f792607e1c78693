#pragma once
// What every piece of the now-playing bar is built from: the player, time, the animation driver,
// and what the readouts read besides the player (the server address, the clock mode, the waveform
// peaks, the room with the master flag, the streaming drivers) and the hook that opens the player
// sheet. All references outlive the bar.

#include "state/async_value.h"
#include "state/playback_clock_mode.h"
#include "state/room_notifier.h"
#include "state/value_holder.h"
#include "util/time/clock.h"

#include <QString>

#include <functional>

namespace fc {
class WaveformPeaksStore;
}
namespace fc::audio {
class PlayerController;
class YouTubeDriver;
class AppleMusicDriver;
} // namespace fc::audio
namespace fc::ui {
class AnimationDriver;
}

namespace fc::screens {

// What the status footnotes read. A missing driver counts as one that is not connected; a missing
// Apple Music answer as one still loading.
struct BarStatusSources {
    const RoomNotifier& room;
    const ValueHolder<bool>& isMaster;
    audio::YouTubeDriver* youtube = nullptr;
    audio::AppleMusicDriver* appleMusic = nullptr;
    AsyncValue<bool>* appleMusicConfigured = nullptr;
};

struct BarServices {
    audio::PlayerController& player;
    Scheduler& scheduler;
    ui::AnimationDriver& driver;
    const ValueHolder<QString>& serverUrl; // the session's server address (ws or wss)
    PlaybackClockModeNotifier& clockMode;
    WaveformPeaksStore& peaks;
    BarStatusSources statuses;
    // Opens the player sheet (the phone break bar's tap and fling); none: nothing happens.
    std::function<void()> openPlayer{};
};

} // namespace fc::screens
