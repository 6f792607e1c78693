/*
 * Counts silence in ticks and turns it first into a probe and then into a drop report. A frame
 * resets the count and cancels the pending probe. The hooks do the sending and receive the report,
 * so no socket is touched here.
 */
#include "session/liveness_watch.h"

#include <utility>

namespace fc {

LivenessWatch::LivenessWatch(Scheduler& scheduler, Hooks hooks)
    : m_scheduler(scheduler)
    , m_hooks(std::move(hooks))
{
}

LivenessWatch::~LivenessWatch() = default;

void LivenessWatch::start()
{
    stop();
    m_silence = Millis(0);
    m_ticks = m_scheduler.repeating(kTick, [this] { tick(); });
}

void LivenessWatch::stop()
{
    m_ticks.reset();
    m_probeTimer.reset();
}

void LivenessWatch::noteFrame()
{
    m_silence = Millis(0);
    m_probeTimer.reset();
}

void LivenessWatch::tick()
{
    // Counted in whole ticks: the fourth 5000 ms tick without a frame reaches 20000 and probes.
    m_silence += kTick;
    if (isProbing() || m_silence < kProbeAfter)
        return;
    probe();
}

void LivenessWatch::probe()
{
    switch (m_hooks.probe()) {
    case Probe::notNeeded:
        return;
    case Probe::notSent:
        m_hooks.dropped(); // last: the report may stop or restart the watch
        return;
    case Probe::sent:
        m_probeTimer = m_scheduler.singleShot(kProbeLimit, [this] {
            m_probeTimer.reset();
            m_hooks.dropped(); // last: the report may stop or restart the watch
        });
        return;
    }
}

} // namespace fc
