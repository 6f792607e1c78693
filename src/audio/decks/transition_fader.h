#pragma once
// TransitionFader: fades a retired deck to silence and disposes of it, while the next item starts
// on a fresh deck.
//
// At most one deck fades at a time: retiring another disposes of the first at once, so no more than
// two decks ever sound together. The volume falls linearly from its start value to 0 in 50 ms steps
// (the first step 50 ms after the start); at the end the deck is stopped and disposed of. A failing
// volume, stop or dispose call is ignored and the deck is dropped anyway.
//
// Everything runs on the UI thread; time comes from the scheduler, so tests drive it virtually.

#include "audio/decks/audio_deck.h"
#include "util/time/clock.h"

#include <QPointer>

#include <memory>

namespace fc::audio {

// 1 − elapsed ÷ total, clamped to 0..1; 0 for a total below 1 ms.
double linearFadeOutVolume(Millis elapsed, Millis total);

class TransitionFader {
public:
    static constexpr Millis kStep{50};
    static constexpr Millis kExpediteFade{300};

    explicit TransitionFader(Scheduler& scheduler);
    ~TransitionFader();
    TransitionFader(const TransitionFader&) = delete;
    TransitionFader& operator=(const TransitionFader&) = delete;

    // Takes the deck over and fades it from `startVolume` (the gain it was last given) to silence
    // over `fade`; a deck still fading from an earlier retire is disposed of first.
    void retire(std::unique_ptr<AudioDeck> deck, Millis fade, double startVolume);
    // Hurries a fade in progress: it ends over 300 ms from its present volume. Nothing without one.
    void expedite();
    // Stops and disposes of the fading deck now, if there is one.
    void disposeCurrent();

    // The deck that is fading, or null.
    AudioDeck* fading() const { return m_deck.get(); }

private:
    void ramp(Millis fade, double startVolume);
    void tick();

    Scheduler& m_scheduler;
    std::unique_ptr<AudioDeck> m_deck;
    std::unique_ptr<Timer> m_timer;
    Millis m_rampStart{0};
    Millis m_rampLength{0};
    double m_startVolume = 1.0;
    double m_volume = 1.0;
};

// Stops and disposes of a deck that is no longer wanted, ignoring failures; the deck object is
// deleted once both calls have ended (not inside a call of its own).
void releaseDeck(std::unique_ptr<AudioDeck> deck);

} // namespace fc::audio
