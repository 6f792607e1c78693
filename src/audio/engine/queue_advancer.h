#pragma once
// QueueAdvancer: what plays when an item ends or the user asks for the next one.
//
// The master decides by the room's playback mode and never changes the queue itself: it asks the
// server to select an item, or to draw a new random song into the last one, and the item loads
// when the room comes back. At the end of the queue it rewinds the item and parks there (songs
// added later start from there); "play_one" and "repeat_one" restart the item in place. In the
// random modes every item plays once before the queue ends ("random") or a new pass begins
// ("repeat_random"). The pure rules are in queue_advance.h.

#include "audio/engine/engine_core.h"

#include <functional>
#include <optional>
#include <set>
#include <string>

namespace fc::audio {

class QueueAdvancer {
public:
    struct Hooks {
        // Rewinds the current item and plays it again (`play`) or stops there.
        std::function<void(bool play)> restartInPlace;
    };

    QueueAdvancer(EngineCore& core, Hooks hooks);

    // The master's advance by the room's mode (nothing on a member, without a room or queue).
    void advance();
    // Selects the item `places` away from the active one (the first for a forward step when none is
    // active); a target outside the queue does nothing. Any device.
    void stepQueue(int places);

    // The item whose random song the server was asked to draw again: loaded afresh even when the
    // same song comes back.
    const std::optional<std::string>& rerollItemId() const { return m_rerollItemId; }
    void clearReroll() { m_rerollItemId.reset(); }

    // Called whenever the engine hands over to what follows the current item (tests count these).
    void setObserver(std::function<void()> observer) { m_observer = std::move(observer); }

private:
    void advanceLinear(const protocol::Room& room, bool wrap);
    void advanceLinearOrRepeatLast(const protocol::Room& room);
    void advanceRandom(const protocol::Room& room, bool repeat);

    EngineCore& m_core;
    Hooks m_hooks;
    std::set<std::string> m_randomPlayed; // played in the random modes; pruned to the queue
    std::optional<std::string> m_rerollItemId;
    std::function<void()> m_observer;
};

} // namespace fc::audio
