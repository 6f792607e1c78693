#pragma once
// ScrubThrottle: the seeks of a drag of the scrub bar.
//
// The first position of a drag is applied at once, later ones at most every kInterval with only
// the latest kept, and a position asked for on one item is never applied to the next. The drag's
// final seek goes straight to the engine and ends the scrub.

#include "audio/engine/engine_core.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace fc::audio {

class ScrubThrottle {
public:
    static constexpr Millis kInterval{140};

    using Seek = std::function<QCoro::Task<>(Millis position)>;

    ScrubThrottle(EngineCore& core, Seek seek);
    ~ScrubThrottle() { stop(); }

    void scrubTo(Millis position);
    // Ends the scrub; a pending position is dropped.
    void stop();

private:
    void tick();
    void flush();

    EngineCore& m_core;
    Seek m_seek;
    std::unique_ptr<Timer> m_timer;
    std::optional<Millis> m_pending;
    std::optional<std::string> m_itemId;
};

} // namespace fc::audio
