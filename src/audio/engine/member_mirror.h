#pragma once
// MemberMirror: how a member shows what the master plays.
//
// A member shows the master's relayed report (the room playback snapshot) for the item the room
// names, and moves the position on by itself between reports, every kInterval, at the item's speed.
// A relayed or estimated position that lies behind the shown one by less than kBackwardToleranceMs
// is not applied while playing (no small backward jumps); the estimate never passes the known
// duration. A local seek or play/pause of the member wins over reports for 1.5 s.

#include "audio/engine/engine_core.h"
#include "state/topic_holders.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace fc::audio {

// How a member shows an item: every streaming song as played through the video bridge.
PlaybackSupport mirroredSupportOf(const protocol::QueueItem& item);

// The position reached `nowMs` after a report of `anchorMs` applied at `anchorAtMs`, at `speed`
// (rounded to the millisecond, halves away from zero); none before the first report or when the
// clock lies before it.
std::optional<std::int64_t> mirroredPositionMs(std::int64_t anchorMs, std::int64_t anchorAtMs, std::int64_t nowMs,
                                               double speed);

// A position that lies behind the shown one by less than the tolerance: the shown one stays.
bool isSmallBackwardStep(Millis position, Millis shown);

class MemberMirror {
public:
    static constexpr Millis kInterval{250};
    static constexpr std::int64_t kBackwardToleranceMs = 1'500;

    explicit MemberMirror(EngineCore& core);

    // Starts mirroring `item`: the relayed report when it describes the item, else a paused start.
    void mirror(const protocol::Ptr<protocol::QueueItem>& item);
    // A new relayed report (the room's latest after `previous`), applied when it describes the item
    // shown.
    void onSnapshot(const RoomPlaybackSnapshot* previous, const RoomPlaybackSnapshot& next);
    // Runs the position ticker while the shown item plays and is not loading, on a member only.
    void sync();
    void stop() { m_timer.reset(); }

private:
    void tick();

    EngineCore& m_core;
    std::unique_ptr<Timer> m_timer;
    std::int64_t m_anchorMs = 0;
    std::int64_t m_anchorAtMs = 0;
};

} // namespace fc::audio
