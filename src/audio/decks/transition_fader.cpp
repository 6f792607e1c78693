/*
 * Runs one fade at a time on a repeating timer. `retire` takes a deck over and starts a ramp,
 * ticks work the volume out from the clock rather than from the number of steps, and the tick that
 * reaches the ramp's length lets the deck go. Letting go is a detached coroutine, so neither the
 * destructor nor a new `retire` waits for a deck to stop.
 */
#include "audio/decks/transition_fader.h"

#include "audio/engine/engine_steps.h"

#include "util/detached_task.h"
#include "util/time/pause.h"

#include <algorithm>

namespace fc::audio {

namespace {

// The pointer is tested again before each step because the deck may be deleted while a call is
// awaited. Stop and dispose have a try block each, so a failing stop does not keep dispose from
// running.
QCoro::Task<> stopAndDispose(QPointer<AudioDeck> deck)
{
    try {
        if (deck) {
            QCoro::Task<> stopping = deck->stop();
            co_await std::move(stopping);
        }
    } catch (...) {
    }
    try {
        if (deck) {
            QCoro::Task<> disposing = deck->dispose();
            co_await std::move(disposing);
        }
    } catch (...) {
    }
    if (deck)
        deck->deleteLater();
}

} // namespace

double linearFadeOutVolume(Millis elapsed, Millis total)
{
    // Keeps the division from a zero total.
    if (total < Millis(1))
        return 0.0;
    const double v = 1.0 - static_cast<double>(elapsed.count()) / static_cast<double>(total.count());
    return std::clamp(v, 0.0, 1.0);
}

void releaseDeck(std::unique_ptr<AudioDeck> deck)
{
    if (!deck)
        return;
    startDetached(stopAndDispose(QPointer<AudioDeck>(deck.release())), QStringLiteral("deck release"));
}

TransitionFader::TransitionFader(Scheduler& scheduler)
    : m_scheduler(scheduler)
{
}

TransitionFader::~TransitionFader()
{
    disposeCurrent();
}

void TransitionFader::retire(std::unique_ptr<AudioDeck> deck, Millis fade, double startVolume)
{
    disposeCurrent();
    if (!deck)
        return;
    m_deck = std::move(deck);
    ramp(fade, startVolume);
}

void TransitionFader::expedite()
{
    if (!m_deck)
        return;
    m_timer.reset();
    // Begins at the volume last set, so there is no jump: a fade at 0.4 is at 0.2 after 150 ms.
    ramp(kExpediteFade, m_volume);
}

void TransitionFader::disposeCurrent()
{
    m_timer.reset();
    releaseDeck(std::move(m_deck));
}

void TransitionFader::ramp(Millis fade, double startVolume)
{
    m_rampStart = m_scheduler.clock().now();
    m_rampLength = fade;
    m_startVolume = std::clamp(startVolume, 0.0, 1.0);
    m_volume = m_startVolume;
    m_timer = m_scheduler.repeating(kStep, [this] { tick(); });
}

void TransitionFader::tick()
{
    if (!m_deck)
        return;
    const Millis elapsed = m_scheduler.clock().now() - m_rampStart;
    // With a start volume of 0.8, 500 ms into a 2000 ms fade gives 0.8 × 0.75 = 0.6.
    m_volume = std::clamp(m_startVolume * linearFadeOutVolume(elapsed, m_rampLength), 0.0, 1.0);
    startDetached(quietVolume(QPointer<AudioDeck>(m_deck.get()), m_volume), QStringLiteral("fade step"));
    if (elapsed >= m_rampLength) {
        // This timer's own callback is running: it goes on the next turn of the event loop.
        retireLater(std::move(m_timer));
        releaseDeck(std::move(m_deck));
    }
}

} // namespace fc::audio
