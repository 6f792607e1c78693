#pragma once
// LivenessWatch: notices a connection that went silent and reports it as dropped.
//
// While it runs, a tick every kTick adds to the silence; every frame read from the socket sets the
// silence back to zero (the tick keeps its phase, so a dead connection is noticed kProbeAfter to
// kProbeAfter + kTick after its last frame). Once the silence reaches kProbeAfter it asks for one
// probe frame; a frame within kProbeLimit answers it, otherwise — or when the probe could not be
// sent at all — it reports the drop, once. A server that is never probed is never dropped here.
//
// Its timers come from the Scheduler it was given. stop() (or destruction) ends the ticks and a
// pending probe without a report. The hooks may stop or restart the watch from inside a report.

#include "util/time/clock.h"

#include <functional>
#include <memory>

namespace fc {

class LivenessWatch {
public:
    static constexpr Millis kTick{5'000};
    static constexpr Millis kProbeAfter{20'000};
    static constexpr Millis kProbeLimit{10'000};

    // What became of a probe request.
    enum class Probe {
        sent,      // a frame that the server answers went out
        notSent,   // the socket refused it: the connection counts as dropped at once
        notNeeded, // this server is never probed: only the socket's end can drop it
    };

    struct Hooks {
        // Sends one probe frame.
        std::function<Probe()> probe;
        // The connection is dropped: silent past its probe, or the probe could not be sent.
        std::function<void()> dropped;
    };

    LivenessWatch(Scheduler& scheduler, Hooks hooks);
    ~LivenessWatch();
    LivenessWatch(const LivenessWatch&) = delete;
    LivenessWatch& operator=(const LivenessWatch&) = delete;

    // Starts (or starts again) from no silence and no probe, the first tick kTick from now.
    void start();
    // No more ticks; a pending probe is forgotten without a report.
    void stop();
    // A frame was read: the silence is over and a pending probe is answered.
    void noteFrame();

    bool isRunning() const { return m_ticks != nullptr; }
    bool isProbing() const { return m_probeTimer != nullptr; }
    Millis silence() const { return m_silence; }

private:
    void tick();
    void probe();

    Scheduler& m_scheduler;
    Hooks m_hooks;
    std::unique_ptr<Timer> m_ticks;
    std::unique_ptr<Timer> m_probeTimer; // set while a probe waits for its answer
    Millis m_silence{0};
};

} // namespace fc
