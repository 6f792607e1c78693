#pragma once
// AudioDeck: one audio player with one source at a time, as the playback engine uses it.
//
// The engine relies on these operations and nothing else, so a deck over libmpv and the tests'
// fake deck are interchangeable. All calls come from the UI thread. Every operation is
// asynchronous; opening completes once the source is loaded and fails (throws) on a source that
// cannot be read; a failure of the other operations may be ignored by the caller.
//
// Events: positionChanged every 33 ms while playing and at every playback event (open, seek, pause,
// stop); durationChanged, playingChanged and processingStateChanged only when the value changes;
// nextStarted when a queued source follows the one that ended; outputUnavailable when there is no
// sound output to play to.

#include "util/time/clock.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace fc::audio {

class AudioDeck : public QObject {
    Q_OBJECT
public:
    enum class ProcessingState { idle, loading, buffering, ready, completed };
    Q_ENUM(ProcessingState)

    // Period of position events while playing.
    static constexpr Millis kPositionPeriod{33};

    using QObject::QObject;

    // A local file, or an HTTP address streamed from (also an application asset address), started
    // at `initialPosition` when given.
    virtual QCoro::Task<> openFile(QString path, std::optional<Millis> initialPosition) = 0;
    virtual QCoro::Task<> openUrl(QUrl address, std::optional<Millis> initialPosition) = 0;
    // Starts or resumes playback.
    virtual QCoro::Task<> play() = 0;
    // Pauses, keeping the position.
    virtual QCoro::Task<> pause() = 0;
    // Stops and unloads; the deck becomes idle.
    virtual QCoro::Task<> stop() = 0;
    // Moves the position; a seek while the source opens takes effect once it is open.
    virtual QCoro::Task<> seek(Millis position) = 0;
    // Output gain 0..1.
    virtual QCoro::Task<> setVolume(double volume) = 0;
    // Playback rate; the pitch is kept (a dance keeps its key when its tempo is adjusted).
    virtual QCoro::Task<> setSpeed(double rate) = 0;
    // Releases the player; the deck does nothing afterwards.
    virtual QCoro::Task<> dispose() = 0;

    // Gapless follow-up: `source` (a local file, or an address) is opened ahead and plays right
    // after the current source ends, on the same output, without a gap, from its first sample at
    // `rate` when one is given (else at the deck's); nextStarted() tells when it took over (the deck
    // then plays it, and reports no completion for the one before). False when the deck holds no
    // source or cannot queue. A later queueNext replaces the one queued.
    virtual bool queueNext(QString source, bool isFile, std::optional<double> rate = std::nullopt)
    {
        Q_UNUSED(source);
        Q_UNUSED(isFile);
        Q_UNUSED(rate);
        return false;
    }
    // Drops the queued source, if any (not one the deck is already switching to).
    virtual void clearNext() {}
    // Switches to the queued source now (keeping the deck's pause); false without one. The switch is
    // the deck's own: nextStarted() tells when it is done, and until then queueNext and clearNext
    // leave it alone.
    virtual bool skipToNext() { return false; }

    virtual bool isPlaying() const = 0;
    virtual ProcessingState processingState() const = 0;
    virtual std::optional<Millis> duration() const = 0;

signals:
    void positionChanged(fc::Millis position);
    void durationChanged(std::optional<fc::Millis> duration);
    void playingChanged(bool playing);
    void processingStateChanged(fc::audio::AudioDeck::ProcessingState state);
    // The queued source took over; its duration and position are the deck's from now on.
    void nextStarted();
    // The sound output could not be opened (no sound server or device): the deck has stopped, and
    // nothing it plays is heard. The next play opens the source, and with it the output, again.
    void outputUnavailable();
};

// Makes a new deck with default settings (volume 1, speed 1, idle).
using AudioDeckFactory = std::function<std::unique_ptr<AudioDeck>()>;

} // namespace fc::audio
