/*
 * Thins a stream of scrub positions into spaced seeks: scrubTo stores the latest position and its
 * item, flush takes it out and seeks, and a repeating timer calls flush until a tick finds nothing
 * stored.
 */
#include "audio/engine/scrub_throttle.h"

#include "audio/engine/engine_steps.h"
#include "util/detached_task.h"
#include "util/time/pause.h"

#include <utility>

namespace fc::audio {

ScrubThrottle::ScrubThrottle(EngineCore& core, Seek seek)
    : m_core(core)
    , m_seek(std::move(seek))
{
}

void ScrubThrottle::scrubTo(Millis position)
{
    m_pending = position;
    const auto& item = m_core.state().item();
    m_itemId = item ? std::optional(item->id()) : std::nullopt;
    if (m_timer)
        return;
    flush();
    m_timer = m_core.scheduler().repeating(kInterval, [this] { tick(); });
}

// Positions at 0, 50 and 100 ms give seeks at 0 and 140 ms, the second with the 100 ms value; the
// tick at 280 ms ends the timer.
void ScrubThrottle::tick()
{
    if (m_pending)
        flush();
    else
        stop();
}

void ScrubThrottle::flush()
{
    const std::optional<Millis> position = std::exchange(m_pending, std::nullopt);
    if (!position)
        return;
    const auto& item = m_core.state().item();
    const std::optional<std::string> itemId = item ? std::optional(item->id()) : std::nullopt;
    if (itemId != m_itemId)
        return; // asked for on an item that has gone
    startDetached(quietly(m_seek(*position)), QStringLiteral("scrub seek"));
}

void ScrubThrottle::stop()
{
    // May run inside the scrub timer's own tick.
    retireLater(std::move(m_timer));
    m_pending.reset();
}

} // namespace fc::audio
