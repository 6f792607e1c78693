#pragma once
// ClapListener: opens the microphone for a clap break and feeds its samples to a ClapDetector.
//
// start() asks for permission, opens the stream, resets the detector and reports whether it
// listens. Every microphone failure (permission denied, a failed start, an error on the stream)
// reaches the unavailable callback once, with the reason, and leaves the listener stopped; the
// player then ends the break by time. A stream that opens but stays silent is only logged after
// 2 s, the listener stays running. Chunks that arrive after stop() are ignored.
//
// The clap callback runs inside the detector's analysis and may stop the listener.
// All on the UI thread; time comes from the scheduler.

#include "audio/breaks/clap_detector.h"
#include "audio/breaks/microphone.h"
#include "util/time/clock.h"

#include <QMetaObject>
#include <QString>

#include <functional>
#include <memory>

namespace fc::audio {

class ClapListener {
public:
    static constexpr Millis kSilenceCheck{2'000};

    // `microphone` may be none: the system's microphone is made on first start.
    ClapListener(std::function<void()> onClap, std::function<void(const QString& reason)> onUnavailable,
                 Scheduler& scheduler, MicrophoneFactory microphone = {});
    ~ClapListener();
    ClapListener(const ClapListener&) = delete;
    ClapListener& operator=(const ClapListener&) = delete;

    // True when listening (also when it already was).
    bool start();
    void stop();
    // Stops and releases the microphone.
    void dispose();

    bool isRunning() const { return m_running; }
    int chunksReceived() const { return m_chunks; }
    const ClapDetector& detector() const { return m_detector; }

private:
    void fail(const QString& reason);

    std::function<void()> m_onClap;
    std::function<void(const QString&)> m_onUnavailable;
    Scheduler& m_scheduler;
    MicrophoneFactory m_makeMicrophone;
    std::unique_ptr<Microphone> m_microphone;
    ClapDetector m_detector;
    QList<QMetaObject::Connection> m_links;
    bool m_running = false;
    int m_chunks = 0;
    std::unique_ptr<Timer> m_silenceCheck;
};

} // namespace fc::audio
