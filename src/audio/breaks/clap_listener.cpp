/*
 * Ties a microphone's signals to the detector for as long as the listener runs. start() builds the
 * links and the silence timer, stop() takes them down and can be called in any state, and
 * dispose() also gives up the microphone. Failures while starting go through fail(), later ones
 * through the microphone's failed signal, and both end in stop().
 */
#include "audio/breaks/clap_listener.h"

#include "audio/breaks/qt_microphone.h"
#include "util/log.h"
#include "util/time/pause.h"

#include <exception>
#include <utility>

namespace fc::audio {

ClapListener::ClapListener(std::function<void()> onClap, std::function<void(const QString&)> onUnavailable,
                           Scheduler& scheduler, MicrophoneFactory microphone)
    : m_onClap(std::move(onClap))
    , m_onUnavailable(std::move(onUnavailable))
    , m_scheduler(scheduler)
    , m_makeMicrophone(std::move(microphone))
    , m_detector([this] {
        if (m_onClap)
            m_onClap();
    })
{
}

ClapListener::~ClapListener()
{
    dispose();
}

bool ClapListener::start()
{
    if (m_running)
        return true;
    try {
        // Made once and kept across stop(), so a later start reuses it; only dispose() gives it
        // up.
        if (!m_microphone)
            m_microphone = m_makeMicrophone ? m_makeMicrophone() : std::make_unique<QtMicrophone>();
        if (!m_microphone->hasPermission()) {
            log::line(QStringLiteral("[clap] mic permission DENIED \u2014 clap break cannot listen"));
            if (m_onUnavailable)
                m_onUnavailable(QStringLiteral("microphone permission denied"));
            return false;
        }
        m_microphone->start();
        m_running = true;
        m_chunks = 0;
        m_detector.reset();
        log::line(QStringLiteral("[clap] listening (16 kHz mono pcm16; candidate needs peak > 0.18, energy > floor\u00d78.0 + "
                                 "0.0008, zcr > 0.12, quiet before; then fast decay to confirm)"));
        m_links << QObject::connect(m_microphone.get(), &Microphone::chunk, m_microphone.get(), [this](const QByteArray& bytes) {
            if (!m_running)
                return;
            ++m_chunks;
            m_detector.addPcm16(bytes);
        });
        m_links << QObject::connect(m_microphone.get(), &Microphone::failed, m_microphone.get(), [this](const QString& reason) {
            if (!m_running)
                return;
            log::line(QStringLiteral("[clap] mic stream ERROR: ") + reason);
            // Stopping first lets the callback find a stopped listener, and a further failure
            // signal is not reported again.
            stop();
            if (m_onUnavailable)
                m_onUnavailable(reason);
        });
        m_silenceCheck = m_scheduler.singleShot(kSilenceCheck, [this] {
            if (m_running && m_chunks == 0)
                log::line(QStringLiteral("[clap] WARN mic stream opened but delivered NO audio after 2s \u2014 check the input "
                                         "device / Windows mic privacy setting"));
        });
        return true;
    } catch (const std::exception& error) {
        fail(QString::fromUtf8(error.what()));
    } catch (...) {
        fail(QStringLiteral("unknown error"));
    }
    return false;
}

// Reached when making, asking or starting the microphone throws, possibly with the start half
// done. So stop() runs whether or not m_running was set, and clears any links, timer and recording
// stream.
void ClapListener::fail(const QString& reason)
{
    log::line(QStringLiteral("[clap] mic start FAILED: ") + reason);
    if (m_onUnavailable)
        m_onUnavailable(reason);
    stop();
}

void ClapListener::stop()
{
    m_running = false;
    for (const auto& link : std::as_const(m_links))
        QObject::disconnect(link);
    m_links.clear();
    // May run inside the check's own callback.
    retireLater(std::move(m_silenceCheck));
    if (m_microphone && m_microphone->isRecording()) {
        // The destructor comes through here by way of dispose(), and an exception leaving a
        // destructor would end the program.
        try {
            m_microphone->stop();
        } catch (...) {
        }
    }
}

// Ownership passes to the event loop, which deletes the microphone later. The pointer is null from
// then on, so a second call, as from the destructor, has nothing left to release.
void ClapListener::dispose()
{
    stop();
    if (m_microphone) {
        // The clap callback may dispose of the listener while the microphone's signal still runs.
        m_microphone.release()->deleteLater();
    }
}

} // namespace fc::audio
