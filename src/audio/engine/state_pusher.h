#pragma once
// StatePusher: the master's report of its playback to the room.
//
// The report goes out every kInterval while this device is master, and at once after every change
// the members should see without waiting (a load's end, play, pause, seek, a watchdog action). Each
// tick runs the `afterTick` hook right after its report (the stall watchdog). Which keys reach a
// server of which protocol version is the session's concern.

#include "audio/engine/engine_core.h"
#include "session/connection_controller.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace fc::audio {

// The report of `state`: none without an item. `stalled` appears only when true. It says playing only
// while the state plays without an error.
std::optional<ConnectionController::PlaybackReport> playbackReportOf(const PlayerState& state, bool stalled,
                                                                     std::optional<std::string> degraded);

class StatePusher {
public:
    static constexpr Millis kInterval{1'000};

    struct Hooks {
        std::function<bool()> stalled;                       // the watchdog struck and has not given up
        std::function<std::optional<std::string>()> degraded; // why a streaming song plays degraded
        std::function<void()> afterTick;                     // runs after each periodic report
    };

    StatePusher(EngineCore& core, Hooks hooks);

    // Sends the report now; nothing on a member or without an item.
    void push();
    // The periodic report: started once while master, stopped otherwise.
    void follow(bool isMaster);
    void stop() { m_timer.reset(); }

private:
    EngineCore& m_core;
    Hooks m_hooks;
    std::unique_ptr<Timer> m_timer;
};

} // namespace fc::audio
