#pragma once
// BridgeTransport: the transport operations that both streaming drivers (the video bridge and the
// Apple Music bridge) offer the player controller. Starting a song differs per bridge (a video id
// or a song id) and stays on the drivers themselves.
//
// A driver never raises to its caller: every operation gives yes or no (or nothing), and failures
// stay in the error fields of the driver's own state. All calls come from the UI thread.

#include "util/time/clock.h"

#include <qcoro/qcorotask.h>

#include <optional>

namespace fc::audio {

class BridgeTransport {
public:
    virtual ~BridgeTransport() = default;

    // Reserves a new start token and marks a start as pending; an older start that finds the token
    // changed gives up.
    virtual int prepareStart() = 0;
    // True when the server accepted the command.
    virtual QCoro::Task<bool> pause() = 0;
    virtual QCoro::Task<bool> resume() = 0;
    virtual QCoro::Task<bool> seek(Millis position) = 0;
    // Clamped to 0..1.
    virtual QCoro::Task<> setVolume(double volume) = 0;
    // Clamped to 0.25..2.0; ignored when `startToken` is given and no longer current.
    virtual QCoro::Task<> setPlaybackRate(double rate, std::optional<int> startToken) = 0;
    // Fades to silence over 3 s, then pauses; completes as soon as the fade has started.
    virtual QCoro::Task<> fadeOutAndPause() = 0;
};

} // namespace fc::audio
