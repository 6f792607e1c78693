/*
 * Plays songs to fill a break on a deck of its own. start() resolves the songs and volume, then
 * loadCurrent() opens a song, seeks into it and plays it; when the deck reports its end, advance()
 * moves on and loads again. The phase decides how the time left is measured, whether the fade-in
 * applies and whether a finished song is followed by another. stop() and dispose() raise
 * m_generation, which loadCurrent() compares after its waits, so a load overtaken by either ends
 * without touching newer playback.
 */
#include "audio/breaks/filler_engine.h"

#include "audio/cache/audio_cache.h"
#include "audio/engine/engine_steps.h"
#include "audio/decks/transition_fader.h"
#include "services/rest/api_client.h"
#include "util/detached_task.h"
#include "util/time/pause.h"

#include <QPointer>

#include <algorithm>
#include <coroutine>
#include <exception>
#include <set>
#include <utility>

namespace fc::audio {

using protocol::Ptr;
using protocol::QueueItem;
using protocol::UploadTrack;

namespace {

// An id that is present but empty counts as not set.
bool nonEmpty(const std::optional<std::string>& id)
{
    return id && !id->empty();
}

} // namespace

FillerEngine::FillerEngine(FillerInputs inputs, std::function<bool()> isMaster, std::function<Millis()> spacerRemaining,
                           QObject* parent)
    : QObject(parent)
    , m_in(std::move(inputs))
    , m_isMaster(std::move(isMaster))
    , m_spacerRemaining(std::move(spacerRemaining))
    , m_random(std::random_device{}())
{
}

FillerEngine::~FillerEngine()
{
    dispose();
}

// ---- choosing the songs ------------------------------------------------------------------------------

FillerEngine::Config FillerEngine::resolveFillerConfig(const QueueItem* item)
{
    // Without a room, or when m_isMaster is missing or says no, the empty song list makes start()
    // return without playing.
    const protocol::Room* room = m_in.room.value().get();
    if (!room || !m_isMaster || !m_isMaster())
        return {};
    const protocol::QueueDefaults* defaults = room->queueDefaults().get();

    // Volume is chosen apart from the songs: an item that sets just a percentage keeps it and
    // still takes its songs from the room's defaults.
    std::int64_t percent = 100;
    if (item && item->fillerVolumePercent())
        percent = *item->fillerVolumePercent();
    else if (defaults && defaults->fillerVolumePercent())
        percent = *defaults->fillerVolumePercent();
    Config config;
    config.volume = static_cast<double>(std::clamp<std::int64_t>(percent, 0, 100)) / 100.0;

    // The sources are never mixed. An item that names just a folder must not have it overruled by
    // a default track, which would otherwise win below.
    const bool ownSource = item
                           && (nonEmpty(item->fillerTrackId()) || nonEmpty(item->fillerPlaylistId())
                               || nonEmpty(item->fillerFolderId()));
    std::optional<std::string> trackId, playlistId, folderId;
    bool sameSong = false;
    if (ownSource) {
        trackId = item->fillerTrackId();
        playlistId = item->fillerPlaylistId();
        folderId = item->fillerFolderId();
        sameSong = item->fillerSameSong().value_or(false);
    } else if (defaults) {
        trackId = defaults->fillerTrackId();
        playlistId = defaults->fillerPlaylistId();
        folderId = defaults->fillerFolderId();
        sameSong = defaults->fillerSameSong().value_or(false);
    }

    const protocol::Library* library = m_in.library ? m_in.library->value().get() : nullptr;
    if (nonEmpty(trackId)) {
        // A named song is the whole choice: when it is gone there is no music, not some other.
        if (library) {
            for (const auto& track : library->tracks()) {
                if (track->id() == *trackId) {
                    if (auto upload = std::dynamic_pointer_cast<const UploadTrack>(track))
                        config.songs.push_back(std::move(upload));
                    break;
                }
            }
        }
        return config;
    }
    // A playlist that is found is final, even if it holds no uploads. An id that matches no
    // playlist falls through to the folder.
    if (nonEmpty(playlistId) && m_in.playlists) {
        for (const auto& playlist : m_in.playlists->list()) {
            if (playlist->id() != *playlistId)
                continue;
            for (const auto& entry : playlist->items()) {
                if (auto upload = std::dynamic_pointer_cast<const UploadTrack>(entry->track()))
                    config.songs.push_back(std::move(upload));
            }
            std::shuffle(config.songs.begin(), config.songs.end(), m_random);
            return config;
        }
    }
    if (nonEmpty(folderId) && library) {
        auto songs = uploadsInFolder(*library, *folderId);
        std::shuffle(songs.begin(), songs.end(), m_random);
        // Cut after the shuffle, so the one song kept is a random pick; advance() then repeats it
        // for the whole break.
        if (sameSong && !songs.empty())
            songs.resize(1);
        config.songs = std::move(songs);
    }
    return config;
}

// Collects the folder and its descendants by passing over the list until nothing is added, since a
// child may be listed before its parent. With C (in B) listed before B (in A) and a start at A,
// the first pass adds B, the second C, and the third ends the loop. Parents that form a circle end
// it too, as a known id is not inserted twice.
std::vector<Ptr<UploadTrack>> FillerEngine::uploadsInFolder(const protocol::Library& library, const std::string& folderId)
{
    std::set<std::string> folders{folderId};
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& folder : library.folders()) {
            if (folder->parentId() && folders.contains(*folder->parentId()) && folders.insert(folder->id()).second)
                grew = true;
        }
    }
    std::vector<Ptr<UploadTrack>> songs;
    for (const auto& track : library.tracks()) {
        if (!track->folderId() || !folders.contains(*track->folderId()))
            continue;
        if (auto upload = std::dynamic_pointer_cast<const UploadTrack>(track))
            songs.push_back(std::move(upload));
    }
    return songs;
}

// Picks a random start that leaves more of the song than the remaining time plus kEndMarginMs, so
// it need not end before the break does. A song too short for that, or one of unknown length (0),
// starts at 0. Past the guard, length - remaining - kEndMarginMs is at least 1, so the
// distribution's upper bound is never negative.
std::int64_t FillerEngine::pickFillerStartMs(std::int64_t length, std::int64_t remaining)
{
    if (length < 501 || remaining + kEndMarginMs >= length)
        return 0;
    std::uniform_int_distribution<std::int64_t> spread(0, length - remaining - kEndMarginMs - 1);
    return spread(m_random);
}

// ---- running ------------------------------------------------------------------------------------------

QCoro::Task<> FillerEngine::start(Millis runTime, Ptr<QueueItem> item, FillerPhase phase, double initialVolume)
{
    // Comes before the songs are resolved, so that earlier music ends even when the new break has
    // none.
    stop();
    Config config = resolveFillerConfig(item.get());
    if (config.songs.empty())
        co_return;

    m_playlist = std::move(config.songs);
    m_index = 0;
    m_active = true;
    m_phase = phase;
    m_leadInItemId = phase == FillerPhase::leadIn && item ? std::optional(item->id()) : std::nullopt;
    m_fadeIn = true;
    m_fillerVolume = config.volume;
    // Outside the range of volumes, so the first writeVolume() differs enough to reach the deck.
    m_lastVolume = -1.0;
    m_endAtMs = wallNow() + runTime.count();

    // stop() keeps the deck, so it is created once and used again until dispose().
    if (!m_deck) {
        try {
            m_deck = m_in.deckFactory ? m_in.deckFactory() : nullptr;
        } catch (...) {
            // No audio back end: the break stays silent, as without filler music.
        }
        if (!m_deck) {
            // Takes back the active state set above, which would otherwise claim music without a
            // deck.
            stop();
            co_return;
        }
    }
    // Keeps a single link to the deck; with two, one finished song would advance the playlist
    // twice.
    disconnect(m_processingLink);
    m_processingLink = connect(m_deck.get(), &AudioDeck::processingStateChanged, this, &FillerEngine::onProcessingState);
    writeVolume(std::clamp(initialVolume * m_fillerVolume, 0.0, 1.0));
    QCoro::Task<> loading = loadCurrent();
    co_await std::move(loading);
}

void FillerEngine::onProcessingState(AudioDeck::ProcessingState state)
{
    if (state != AudioDeck::ProcessingState::completed || !m_active)
        return;
    // A song that ends while fading out is not replaced, as the music is on its way out anyway.
    if (m_phase == FillerPhase::tailOut)
        stop();
    else
        startDetached(advance(), QStringLiteral("filler next song"));
}

QCoro::Task<> FillerEngine::loadCurrent()
{
    QPointer<FillerEngine> self(this);
    if (!m_deck || m_playlist.empty())
        co_return;
    const std::uint64_t generation = m_generation;
    const Ptr<UploadTrack> song = m_playlist[m_index % m_playlist.size()];
    const QString sha = QString::fromStdString(song->blobSha());
    const QUrl address = blobAddress(wsUrlToHttpBase(m_in.serverUrl.value()), sha);
    // Read before the song is opened. The time spent opening only shortens what is left, so the
    // start picked from this value still leaves enough of the song.
    const Millis left = remaining();
    // self is tested first: after a wait the engine may be gone, and m_generation must not be read
    // then.
    const auto stale = [&] { return !self || generation != m_generation; };

    bool failed = false;
    try {
        std::optional<QString> cached;
        try {
            QCoro::Task<std::optional<QString>> lookup = m_in.blobStore ? m_in.blobStore->cachedPath(sha)
                                                                        : QCoro::Task<std::optional<QString>>();
            if (m_in.blobStore)
                cached = co_await std::move(lookup);
        } catch (...) {
            // A failed lookup reads as a song that is not cached.
        }
        if (stale())
            co_return;

        AudioDeck* deck = m_deck.get();
        auto race = std::make_shared<OpenRace>();
        // The timer holds the race weakly, so it does not keep it alive, and it does nothing once
        // the race is done.
        race->timer = m_in.scheduler.singleShot(kOpenLimit, [weak = std::weak_ptr<OpenRace>(race)] {
            if (const auto locked = weak.lock(); locked && !locked->done) {
                locked->timedOut = true;
                locked->settle();
            }
        });
        QCoro::Task<> open = cached ? deck->openFile(*cached, std::nullopt) : deck->openUrl(address, std::nullopt);
        startDetached(runOpen(std::move(open), race), QStringLiteral("filler open"));
        OpenRaceAwaiter settled{race};
        co_await settled;
        if (stale())
            co_return;
        // A song still opening after the limit plays on as if loaded, with no length known.
        if (race->error)
            std::rethrow_exception(race->error);

        // A length of 0 makes pickFillerStartMs() return 0, which skips the seek.
        const std::int64_t length = race->timedOut || !m_deck->duration() ? 0 : m_deck->duration()->count();
        const std::int64_t startMs = pickFillerStartMs(length, left.count());
        if (startMs > 0) {
            QCoro::Task<> seeking = m_deck->seek(Millis(startMs));
            co_await std::move(seeking);
            if (stale())
                co_return;
        }
        if (!m_active)
            co_return;
        // Only failures in a row count; a song that opened clears the earlier ones.
        m_failures = 0;
        QCoro::Task<> playing = m_deck->play();
        co_await std::move(playing);
    } catch (...) {
        failed = true;
    }
    // A failure in an overtaken load is neither counted nor followed by another song.
    if (!failed || stale())
        co_return;
    ++m_failures;
    // Gives up after as many failures as there are songs, at most kMaxFailures. With a single song
    // the first failure is the last. m_active stays set, so the break counts as running although
    // nothing sounds.
    if (m_failures >= std::clamp<std::size_t>(m_playlist.size(), 1, kMaxFailures))
        co_return; // silent until the break ends
    QCoro::Task<> next = advance();
    co_await std::move(next);
}

QCoro::Task<> FillerEngine::advance()
{
    if (!m_active || m_playlist.empty())
        co_return;
    // At the end of the list the songs are shuffled anew: with three songs, index 2 becomes 3,
    // which triggers the shuffle and a return to 0.
    if (++m_index >= m_playlist.size()) {
        std::vector<Ptr<UploadTrack>> shuffled = m_playlist;
        std::shuffle(shuffled.begin(), shuffled.end(), m_random);
        m_playlist = std::move(shuffled);
        m_index = 0;
    }
    QCoro::Task<> loading = loadCurrent();
    co_await std::move(loading);
}

Millis FillerEngine::remaining() const
{
    // A spacer's time left comes from the callback, while other phases count down to the
    // wall-clock end set in start(), never below 0.
    if (m_phase == FillerPhase::spacer && m_spacerRemaining)
        return m_spacerRemaining();
    return Millis(std::clamp<std::int64_t>(m_endAtMs - wallNow(), 0, 1'073'741'824));
}

void FillerEngine::stop()
{
    // Raised even when nothing plays, so that a load still waiting is dropped.
    ++m_generation;
    // The tail timer's own tick calls stop(), so the timer is handed to retireLater() and not
    // destroyed while its callback runs.
    retireLater(std::move(m_tailTimer));
    m_phase = FillerPhase::none;
    m_leadInItemId.reset();
    m_failures = 0;
    if (m_active || !m_playlist.empty()) {
        m_active = false;
        m_playlist.clear();
        m_index = 0;
        m_lastVolume = 0.0;
        m_fillerVolume = 1.0;
        disconnect(m_processingLink);
        if (m_deck)
            startDetached(quietly(m_deck->stop()), QStringLiteral("filler stop"));
    }
}

// Stops just the deck. The end time and a running tail timer go on, so the pause uses up time of
// the break.
void FillerEngine::pause()
{
    if (m_active && m_deck)
        startDetached(quietly(m_deck->pause()), QStringLiteral("filler pause"));
}

void FillerEngine::resume()
{
    if (m_active && m_deck)
        startDetached(quietly(m_deck->play()), QStringLiteral("filler resume"));
}

// Unlike stop(), this gives up the deck as well; a later start() asks the factory for a new one.
void FillerEngine::dispose()
{
    retireLater(std::move(m_tailTimer));
    disconnect(m_processingLink);
    ++m_generation;
    m_active = false;
    m_phase = FillerPhase::none;
    m_playlist.clear();
    releaseDeck(std::move(m_deck));
}

// ---- volume ---------------------------------------------------------------------------------------------

void FillerEngine::setVolume(double level)
{
    // level is relative to the configured filler volume: 0.5 at 40 percent writes 0.2.
    writeVolume(std::clamp(level * m_fillerVolume, 0.0, 1.0));
}

void FillerEngine::writeVolume(double volume)
{
    if (!m_deck || volume == m_lastVolume)
        return;
    // Small steps are skipped to spare the deck calls during fades. m_lastVolume stays as it was,
    // so they add up: after 0.50, 0.51 is dropped and 0.53 is written. Full silence and full
    // volume are exempt, so a fade reaches them exactly.
    if (volume > 0.0 && volume < 1.0 && std::abs(volume - m_lastVolume) < 0.02)
        return;
    m_lastVolume = volume;
    startDetached(quietly(m_deck->setVolume(volume)), QStringLiteral("filler volume"));
}

void FillerEngine::applySpacerEnvelope(Millis elapsed, Millis length)
{
    if (!m_active || m_phase != FillerPhase::spacer || !m_fadeIn)
        return;
    // The fade takes at most half the spacer: one of 800 ms fades over 400 ms, or over kMaxFadeIn
    // if that is shorter, and with 400 ms the level at 100 ms is 0.25. A length of 0 or 1 ms gives
    // no fade and would divide by zero below.
    const Millis fade = std::min(Millis(length.count() / 2), kMaxFadeIn);
    if (fade <= Millis(0))
        return;
    setVolume(elapsed < fade ? static_cast<double>(elapsed.count()) / static_cast<double>(fade.count()) : 1.0);
}

void FillerEngine::beginTailOut()
{
    if (!m_active)
        return;
    // Already as good as silent, so there is nothing to fade.
    if (m_lastVolume <= 0.02) {
        stop();
        return;
    }
    // From here the spacer envelope no longer writes volumes that would work against the fade.
    m_phase = FillerPhase::tailOut;
    m_leadInItemId.reset();
    m_tailStartVolume = m_lastVolume;
    m_tailTicks = 0;
    m_tailTimer = m_in.scheduler.repeating(kTailStep, [this] {
        // The phase may change during the fade, for instance through adoptLeadInAsSpacer(); the
        // timer then retires itself and leaves the music playing.
        if (!m_active || m_phase != FillerPhase::tailOut) {
            retireLater(std::move(m_tailTimer));
            return;
        }
        ++m_tailTicks;
        const double factor = 1.0 - static_cast<double>(m_tailTicks * kTailStep.count()) / static_cast<double>(kTailOut.count());
        // Goes to writeVolume() directly because m_tailStartVolume already includes the filler
        // volume, which setVolume() would apply again. From 0.6, the halfway point writes 0.3.
        if (factor > 0)
            writeVolume(std::clamp(m_tailStartVolume * factor, 0.0, 1.0));
        if (m_tailTicks * kTailStep >= kTailOut)
            stop();
    });
}

// The song plays on without a reload; only the phase changes, and with it the source of the time
// left. Clearing m_fadeIn keeps the spacer envelope from pulling music that already sounds back
// down to silence.
void FillerEngine::adoptLeadInAsSpacer()
{
    m_phase = FillerPhase::spacer;
    m_leadInItemId.reset();
    m_fadeIn = false;
    setVolume(1.0);
}

bool FillerEngine::isLeadInFor(const std::string& itemId) const
{
    return m_active && m_phase == FillerPhase::leadIn && m_leadInItemId == itemId;
}

} // namespace fc::audio
