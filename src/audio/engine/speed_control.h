#pragma once
// SpeedControl: the speed of the active item.
//
// Any device may change it; only the master's deck (and, once they play here, the streaming
// bridges) make it audible. A live change is shown at once, reaches the room at a limited rate
// (the first value at once, then at most one every kSpeedStreamInterval, only changes of 0.0005 or
// more, never to another item than the one it began on), and the deck glides into it in
// kRateGlideInterval steps instead of jumping. The room's echo of an older speed does not move a
// local change back while it is younger than 1.5 s. The master reports at once whenever its speed
// changes, so members move the position on at the new speed without waiting for the next report.

#include "audio/decks/audio_deck.h"
#include "audio/bridges/bridge_transport.h"
#include "audio/engine/engine_core.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace fc::audio {

class SpeedControl {
public:
    static constexpr Millis kSpeedStreamInterval{150}; // at most one speed message per interval
    static constexpr Millis kRateGlideInterval{30};    // one step of the deck's rate glide

    struct Hooks {
        std::function<AudioDeck*()> deck;         // the deck of uploaded songs, if there is one
        std::function<BridgeTransport*()> bridge; // the bridge that plays the active item, if any
    };

    SpeedControl(EngineCore& core, Hooks hooks);
    ~SpeedControl();

    // The live speed while a control moves: clamped to 0.7..1.3, snapped to 1.0 within 0.005, shown
    // at once, streamed to the room and glided into on the deck.
    void setSpeed(double speed);
    // The final speed of a change, sent at once; changes neither the state nor the deck.
    void commitSpeed(double speed);
    // setSpeed of the shown speed plus `step`, rounded to hundredths.
    void nudgeSpeed(double step);
    // Back to normal speed, committed.
    void resetSpeed();

    // The room's speed of the unchanged active item: shown, and on the master glided into (deck) or
    // sent to the bridge, unless a younger local change still holds.
    void applyFromQueueItem(const protocol::QueueItem& item);
    // A load set the deck's rate itself: no glide runs on, and the glide starts from `rate`.
    void noteDeckRate(double rate);
    // A new item: an older local change no longer holds against the room.
    void forgetExpectation() { m_expected.clear(); }
    // Ends the stream and the glide; the player is going away.
    void stop();

private:
    void streamSpeed(double speed);
    void sendStreamedSpeed();
    void stopSpeedStream();
    void glideDeckRate(double rate);
    void rateGlideStep();
    void stopRateGlide();
    // The rate of a streaming bridge; nothing for the local deck (it glides instead).
    void applyBridgeRate(double rate);
    // The master reports at once when the speed changed.
    void reportNewSpeed();

    EngineCore& m_core;
    Hooks m_hooks;
    ExpectedField<double> m_expected;
    std::unique_ptr<Timer> m_streamTimer;
    std::optional<double> m_streamed;
    std::optional<std::string> m_streamItemId;
    std::optional<double> m_lastSent;
    std::unique_ptr<Timer> m_glideTimer;
    std::optional<double> m_glideTarget;
    std::optional<double> m_deckRate;
};

} // namespace fc::audio
