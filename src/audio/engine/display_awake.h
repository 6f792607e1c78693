#pragma once
// DisplayAwakeHold: the display stays awake while this device plays for the room.
//
// The master holds the keep-awake while it plays a song, or a break with its music; it lets go on
// pause, when nothing plays, when the role moves to another device and when the player ends. The
// keep-awake controller is reached only once it is first needed, so a device that never plays never
// talks to the platform's switch.

#include "audio/keepawake/keep_awake_controller.h"
#include "audio/engine/player_state.h"

#include <functional>

namespace fc::audio {

// Whether the device's playback keeps the display awake.
bool keepsDisplayAwake(const PlayerState& state, bool isMaster);

class DisplayAwakeHold {
public:
    using Source = std::function<KeepAwakeController&()>;

    // Without a source the hold does nothing.
    explicit DisplayAwakeHold(Source source)
        : m_source(std::move(source))
    {
    }
    ~DisplayAwakeHold() { follow(false); }
    DisplayAwakeHold(const DisplayAwakeHold&) = delete;
    DisplayAwakeHold& operator=(const DisplayAwakeHold&) = delete;

    // Acquires or releases the controller when `awake` differs from what is held.
    void follow(bool awake)
    {
        if (awake == m_held || !m_source)
            return;
        m_held = awake;
        if (awake)
            m_source().acquire();
        else
            m_source().release();
    }
    bool held() const { return m_held; }

private:
    Source m_source;
    bool m_held = false;
};

} // namespace fc::audio
