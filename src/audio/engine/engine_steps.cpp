/*
 * Wraps deck commands so their exceptions end here, and lets a deck open race a timer. For the
 * race, runOpen and the timer share one OpenRace: the first to settle it resumes the waiting
 * coroutine, which then reads the outcome from the race's fields.
 */
#include "audio/engine/engine_steps.h"

#include "audio/cache/audio_cache.h"
#include "util/time/pause.h"

namespace fc::audio {

QCoro::Task<> quietly(QCoro::Task<> step)
{
    try {
        co_await std::move(step);
    } catch (...) {
    }
}

QCoro::Task<> quietVolume(QPointer<AudioDeck> deck, double volume)
{
    try {
        if (deck) {
            QCoro::Task<> setting = deck->setVolume(volume);
            co_await std::move(setting);
        }
    } catch (...) {
    }
}

QCoro::Task<> quietPause(QPointer<AudioDeck> deck)
{
    try {
        if (deck) {
            QCoro::Task<> pausing = deck->pause();
            co_await std::move(pausing);
        }
    } catch (...) {
    }
}

void OpenRace::settle()
{
    if (done)
        return;
    // Set before the waiter resumes, because resume() runs that coroutine at once and it may reach
    // settle() again.
    done = true;
    // The timer may be the one whose callback runs now.
    retireLater(std::move(timer));
    // With no waiter yet there is nothing to resume; a later await finds done set and does not
    // suspend.
    if (auto handle = std::exchange(waiter, {}))
        handle.resume();
}

QCoro::Task<> runOpen(QCoro::Task<> open, std::shared_ptr<OpenRace> race)
{
    std::exception_ptr error;
    try {
        co_await std::move(open);
    } catch (...) {
        error = std::current_exception();
    }
    // An open that ends after the time limit leaves the race untouched, so its late error is
    // dropped.
    if (race->done)
        co_return;
    race->error = error;
    race->settle();
}

bool streamsThroughVideo(const protocol::Track* track)
{
    // A null track makes every cast null and gives false.
    return dynamic_cast<const protocol::SpotifyTrack*>(track) || dynamic_cast<const protocol::AppleMusicTrack*>(track)
           || dynamic_cast<const protocol::YouTubeTrack*>(track);
}

QCoro::Task<SongSource> uploadedSongSource(std::shared_ptr<AudioBlobStore> blobStore, QString httpBase, QString blobSha)
{
    std::optional<QString> cached;
    if (blobStore) {
        QCoro::Task<std::optional<QString>> lookup = blobStore->cachedPath(blobSha);
        cached = co_await std::move(lookup);
    }
    if (cached)
        co_return SongSource{.source = *cached, .isFile = true};
    co_return SongSource{.source = blobAddress(httpBase, blobSha).toString(), .isFile = false};
}

} // namespace fc::audio
