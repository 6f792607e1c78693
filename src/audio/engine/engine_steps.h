#pragma once
// Small steps the engine's parts share: deck commands whose failure changes nothing for the caller
// (a deck that is going away, a volume nobody hears any more), a deck open racing its time limit,
// which songs play through the video bridge, and where a deck opens an uploaded song.

#include "audio/decks/audio_deck.h"
#include "audio/engine/playback_seams.h"
#include "protocol/track.h"
#include "util/time/clock.h"

#include <QPointer>
#include <qcoro/qcorotask.h>

#include <coroutine>
#include <exception>
#include <memory>
#include <utility>

namespace fc::audio {

// Awaits `step` and swallows its failure.
QCoro::Task<> quietly(QCoro::Task<> step);
// The volume or a pause on a deck that may be gone by then; failures are swallowed.
QCoro::Task<> quietVolume(QPointer<AudioDeck> deck, double volume);
QCoro::Task<> quietPause(QPointer<AudioDeck> deck);

// One open racing its time limit. Whichever ends first settles it; the other is ignored. The
// limit's timer sets `timedOut` and settles; `runOpen` settles with the open's failure, if any.
struct OpenRace {
    bool done = false;
    bool timedOut = false;
    std::exception_ptr error;
    std::coroutine_handle<> waiter;
    std::unique_ptr<Timer> timer;

    void settle();
};

struct OpenRaceAwaiter {
    std::shared_ptr<OpenRace> race;
    bool await_ready() const noexcept { return race->done; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { race->waiter = handle; }
    void await_resume() const noexcept {}
};

QCoro::Task<> runOpen(QCoro::Task<> open, std::shared_ptr<OpenRace> race);

// Video, Spotify and Apple Music songs: the kinds played through the video bridge.
bool streamsThroughVideo(const protocol::Track* track);

// Where a deck opens an uploaded song: its file in the audio cache, else its address on the server
// (a failed cache lookup counts as not cached).
struct SongSource {
    QString source;
    bool isFile = false;
};
QCoro::Task<SongSource> uploadedSongSource(std::shared_ptr<AudioBlobStore> blobStore, QString httpBase, QString blobSha);

} // namespace fc::audio
