#include "audio/engine/deck_player.h"

#include "audio/cache/audio_cache.h"
#include "audio/engine/engine_steps.h"
#include "l10n/app_localizations.h"
#include "util/detached_task.h"
#include "util/log.h"
#include "util/time/pause.h"
#include "util/library/tempo.h"

#include <QCoreApplication>
#include <QPointer>

#include <chrono>
#include <coroutine>
#include <exception>
#include <stdexcept>
#include <utility>

namespace fc::audio {

using l10n::AppLocalizations;
using protocol::Ptr;
using protocol::QueueItem;

DeckPlayer::DeckPlayer(EngineCore& core, Hooks hooks)
    : m_core(core)
    , m_hooks(std::move(hooks))
    , m_fader(core.scheduler())
{
}

DeckPlayer::~DeckPlayer()
{
    dispose();
}

bool DeckPlayer::busy() const
{
    return m_deck && (m_deck->isPlaying() || m_deck->processingState() != AudioDeck::ProcessingState::idle);
}

// ---- loading ----------------------------------------------------------------------------------------------

QCoro::Task<> DeckPlayer::load(Ptr<QueueItem> item, std::uint64_t generation, bool autoplay, std::int64_t startAtMs,
                               std::optional<QString> statusNote)
{
    QPointer<DeckPlayer> self(this);
    const std::string itemId = item->id();
    m_core.load.startRun();
    const double speed = playableSpeed(item->speedMultiplier());
    const std::optional<Millis> start = startAtMs > 0 ? std::optional(Millis(startAtMs)) : std::nullopt;

    PlayerState::Changes loading{.item = item,
                                 .support = PlaybackSupport::uploaded,
                                 .loading = true,
                                 .playing = autoplay,
                                 .position = start.value_or(Millis(0)),
                                 .speed = speed,
                                 .fillerActive = false,
                                 .clearDuration = true};
    if (statusNote)
        loading.error = *statusNote;
    else
        loading.clearError = true;
    m_core.update(loading);
    // Queued on the deck: it follows without opening anything. The load lasts until the deck has
    // switched to it, so nothing that runs meanwhile (the next song's queueing, a play) can drop it.
    if (!start && isQueued(*item)) {
        const double queuedSpeed = m_queuedSpeed;
        QCoro::Task<bool> switching = switchToQueued();
        const bool switched = co_await std::move(switching);
        if (!self || !m_core.isCurrentLoad(generation, itemId))
            co_return;
        if (switched) {
            finishAdoption(queuedSpeed);
            co_return;
        }
        log::line(QStringLiteral("[audio] ") + QString::fromStdString(itemId)
                  + QStringLiteral(" did not follow on the deck; opening it afresh"));
    }
    abandonSwitch();
    forgetQueued();

    const auto& upload = static_cast<const protocol::UploadTrack&>(*item->track());
    const QString sha = QString::fromStdString(upload.blobSha());
    const QString address = blobAddress(m_core.httpBase(), sha).toString();
    QCoro::Task<std::optional<QString>> lookup = m_core.in.seams.blobStore->cachedPath(sha);
    const std::optional<QString> cached = co_await std::move(lookup);
    if (!self || !m_core.isCurrentLoad(generation, itemId))
        co_return;

    // A download that finishes while the address is still opening takes over.
    if (!cached)
        startDetached(watchCache(generation, itemId, sha), QStringLiteral("cache watch"));
    std::optional<QString> failure;
    try {
        AudioDeck& deck = ensureDeck();
        QCoro::Task<> opening = openWithLimit(deck, cached.value_or(address), cached.has_value(), start);
        co_await std::move(opening);
        // Ended meanwhile by the deck itself (no sound output): its state says why already.
        if (!self || !m_core.isCurrentLoad(generation, itemId) || m_deck.get() != &deck || m_core.load.failed)
            co_return;
        QCoro::Task<> volume = deck.setVolume(1.0);
        co_await std::move(volume);
        if (!self || !m_core.isCurrentLoad(generation, itemId) || m_deck.get() != &deck)
            co_return;
        if (m_hooks.rateApplied)
            m_hooks.rateApplied(speed);
        QCoro::Task<> rate = deck.setSpeed(speed);
        co_await std::move(rate);
        if (!self || !m_core.isCurrentLoad(generation, itemId) || m_deck.get() != &deck)
            co_return;
        PlayerState::Changes loaded{.loading = false, .position = start.value_or(Millis(0)), .clearError = true};
        if (const auto length = deck.duration())
            loaded.duration = *length;
        else
            loaded.clearDuration = true;
        m_core.update(loaded);
        // The intent of now, not of when the load began: a play or pause may have come meanwhile.
        if (m_core.load.playIntent) {
            m_core.expect.playing.expect(true);
            m_core.update({.playing = true});
            QCoro::Task<> playing = deck.play();
            co_await std::move(playing);
        }
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        failure = AppLocalizations::audioDeckClosed();
    }
    if (!failure || !self || !m_core.isCurrentLoad(generation, itemId))
        co_return;
    // The user reads the song's title; the address, with its long hash, goes to the log only.
    log::line(QStringLiteral("[audio] could not load ") + QString::fromStdString(itemId) + QStringLiteral(": ") + *failure);
    for (const QString& source : {cached.value_or(QString()), address}) {
        if (!source.isEmpty())
            failure->replace(source, AppLocalizations::quoted(QString::fromStdString(upload.title())));
    }
    m_core.load.failed = true;
    m_core.expect.position.clear();
    m_core.expect.playing.clear();
    // Nothing sounds: the state and the next report say so, with why.
    m_core.update({.loading = false, .playing = false, .error = AppLocalizations::couldNotLoadAudio(*failure)});
}

QCoro::Task<> DeckPlayer::watchCache(std::uint64_t generation, std::string itemId, QString sha)
{
    QPointer<DeckPlayer> self(this);
    auto opening = [&] { return self && m_core.isCurrentLoad(generation, itemId) && m_core.state().loading(); };
    while (true) {
        Pause step(m_core.scheduler(), kCacheWatchStep);
        co_await step;
        if (!opening())
            co_return;
        QCoro::Task<std::optional<QString>> lookup = m_core.in.seams.blobStore->cachedPath(sha);
        const std::optional<QString> path = co_await std::move(lookup);
        if (!opening())
            co_return;
        if (path) {
            log::line(QStringLiteral("[audio] ") + QString::fromStdString(itemId) + QStringLiteral(" is cached now; opening the file"));
            if (m_hooks.cacheArrived)
                m_hooks.cacheArrived();
            co_return;
        }
    }
}

QCoro::Task<> DeckPlayer::openWithLimit(AudioDeck& deck, QString source, bool isFile, std::optional<Millis> start)
{
    auto race = std::make_shared<OpenRace>();
    race->timer = m_core.scheduler().singleShot(kOpenLimit, [weak = std::weak_ptr<OpenRace>(race)] {
        if (const auto locked = weak.lock(); locked && !locked->done) {
            locked->timedOut = true;
            locked->settle();
        }
    });
    QPointer<AudioDeck> guard(&deck);
    QCoro::Task<> open = isFile ? deck.openFile(source, start) : deck.openUrl(QUrl(source), start);
    startDetached(runOpen(std::move(open), race), QStringLiteral("deck open"));
    OpenRaceAwaiter settled{race};
    co_await settled;
    if (race->timedOut) {
        // A source that turns up late must not start on its own.
        if (guard)
            startDetached(quietly(guard->stop()), QStringLiteral("deck stop"));
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(kOpenLimit).count();
        throw std::runtime_error(AppLocalizations::audioLoadTimedOut(source, seconds).toStdString());
    }
    if (race->error)
        std::rethrow_exception(race->error);
}

// ---- the next song, queued on the deck -----------------------------------------------------------------

void DeckPlayer::preload(Ptr<QueueItem> next)
{
    // A switch under way belongs to the load that waits for it; the song after comes once it is done.
    if (m_switch)
        return;
    const bool uploaded = next && dynamic_cast<const protocol::UploadTrack*>(next->track().get());
    if (!uploaded || !m_deck) {
        forgetQueued();
        return;
    }
    if (m_queuedItemId == next->id() && m_queuedTrackKey == trackKeyOf(next.get()))
        return;
    forgetQueued();
    startDetached(queueOnDeck(++m_queueGeneration, std::move(next)), QStringLiteral("deck queue"));
}

QCoro::Task<> DeckPlayer::queueOnDeck(std::uint64_t generation, Ptr<QueueItem> item)
{
    QPointer<DeckPlayer> self(this);
    const auto& upload = static_cast<const protocol::UploadTrack&>(*item->track());
    QCoro::Task<SongSource> lookup =
        uploadedSongSource(m_core.in.seams.blobStore, m_core.httpBase(), QString::fromStdString(upload.blobSha()));
    const SongSource song = co_await std::move(lookup);
    if (!self || generation != m_queueGeneration || !m_deck || m_switch || m_core.state().loading())
        co_return;
    if (!m_deck->queueNext(song.source, song.isFile))
        co_return;
    m_queuedItemId = item->id();
    m_queuedTrackKey = trackKeyOf(item.get());
    m_queuedSpeed = playableSpeed(item->speedMultiplier());
}

void DeckPlayer::adoptFollowed(std::unique_ptr<AudioDeck> deck, const Ptr<QueueItem>& item)
{
    if (!deck || !item)
        return;
    abandonSwitch();
    forgetQueued();
    detachStreams();
    // The deck of the song before the break stands idle: the song plays on its own deck now.
    if (m_deck)
        releaseDeck(std::move(m_deck));
    m_deck = std::move(deck);
    attachStreams();
    m_queuedItemId = item->id();
    m_queuedTrackKey = trackKeyOf(item.get());
    m_queuedSpeed = playableSpeed(item->speedMultiplier());
    m_queuedStarted = true;
}

bool DeckPlayer::isQueued(const QueueItem& item) const
{
    return m_deck && m_queuedItemId && m_queuedItemId == item.id() && m_queuedTrackKey == trackKeyOf(&item);
}

// One load waiting for the deck to switch to the song queued on it: settled by the switch, by the
// limit, or when the deck or the load goes away. The load resumes from the event loop, never from
// inside the deck's event or the player's teardown.
struct DeckPlayer::SwitchWait {
    std::optional<bool> switched;
    std::coroutine_handle<> waiter;
    std::unique_ptr<Timer> limit;

    void settle(bool done)
    {
        if (switched)
            return;
        switched = done;
        retireLater(std::move(limit)); // the limit's own callback may be the one running
        if (std::coroutine_handle<> handle = std::exchange(waiter, {}))
            QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
    }
};

namespace {

struct SwitchAwaiter {
    std::shared_ptr<DeckPlayer::SwitchWait> wait;
    bool await_ready() const noexcept { return wait->switched.has_value(); }
    void await_suspend(std::coroutine_handle<> handle) noexcept { wait->waiter = handle; }
    bool await_resume() const noexcept { return *wait->switched; }
};

} // namespace

QCoro::Task<bool> DeckPlayer::switchToQueued()
{
    // The queued song is this load's from now on: a later preload neither replaces nor clears it.
    m_queuedItemId.reset();
    m_queuedTrackKey.reset();
    ++m_queueGeneration;
    if (std::exchange(m_queuedStarted, false))
        co_return true; // the deck went on into it when the song before ended
    // The song before was cut short (its fade ended, or the user moved on): the queued one now.
    auto wait = std::make_shared<SwitchWait>();
    m_switch = wait;
    // The limit goes with the wait, which the player settles before it goes away.
    wait->limit = m_core.scheduler().singleShot(kSwitchLimit, [this, weak = std::weak_ptr<SwitchWait>(wait)] {
        if (const auto locked = weak.lock()) {
            if (m_switch == locked)
                m_switch.reset();
            locked->settle(false);
        }
    });
    m_core.load.fadeGain = 1.0;
    startDetached(quietly(m_deck->setVolume(1.0)), QStringLiteral("deck volume"));
    if (!m_deck->skipToNext())
        wait->settle(false);
    // A named awaiter: the co_await rule in the code map.
    SwitchAwaiter awaiter{wait};
    const bool switched = co_await awaiter;
    // Only the wait is read here: the player may be gone.
    co_return switched;
}

void DeckPlayer::abandonSwitch()
{
    if (const auto wait = std::exchange(m_switch, nullptr))
        wait->settle(false);
}

void DeckPlayer::onNextStarted()
{
    if (const auto wait = std::exchange(m_switch, nullptr)) {
        wait->settle(true);
        return;
    }
    // The song ended and the queued one plays: the engine moves on to it, and its load finds it playing.
    m_queuedStarted = true;
    if (m_hooks.nextStarted)
        m_hooks.nextStarted();
}

void DeckPlayer::finishAdoption(double speed)
{
    if (m_hooks.rateApplied)
        m_hooks.rateApplied(speed);
    startDetached(quietly(m_deck->setSpeed(speed)), QStringLiteral("deck rate"));
    PlayerState::Changes loaded{.loading = false, .position = Millis(0), .clearError = true};
    if (const auto length = m_deck->duration())
        loaded.duration = *length;
    m_core.update(loaded);
    // The intent of now, not of when the load began: a play or pause may have come meanwhile.
    if (m_core.load.playIntent) {
        // A deck that plays on into the queued song reports no change to wait for.
        if (!m_deck->isPlaying()) {
            m_core.expect.playing.expect(true);
            startDetached(quietly(m_deck->play()), QStringLiteral("deck play"));
        }
        m_core.update({.playing = true});
    } else if (m_deck->isPlaying()) {
        startDetached(quietly(m_deck->pause()), QStringLiteral("deck pause"));
    }
}

void DeckPlayer::forgetQueued()
{
    ++m_queueGeneration;
    m_queuedStarted = false;
    if (m_queuedItemId && m_deck)
        m_deck->clearNext();
    m_queuedItemId.reset();
    m_queuedTrackKey.reset();
}

// ---- transport ----------------------------------------------------------------------------------------------

QCoro::Task<> DeckPlayer::stop()
{
    if (!m_deck)
        co_return;
    QCoro::Task<> stopping = quietly(m_deck->stop());
    co_await std::move(stopping);
}

QCoro::Task<> DeckPlayer::play()
{
    if (!m_deck)
        co_return;
    QCoro::Task<> playing = quietly(m_deck->play());
    co_await std::move(playing);
}

QCoro::Task<> DeckPlayer::pause()
{
    if (!m_deck)
        co_return;
    QCoro::Task<> pausing = quietly(m_deck->pause());
    co_await std::move(pausing);
}

QCoro::Task<> DeckPlayer::seekDeclicked(Millis position)
{
    QPointer<DeckPlayer> self(this);
    QCoro::Task<> chained = m_seekChain.append([self, position]() -> QCoro::Task<> {
        // Not a coroutine itself: the step runs in the player's own frame.
        if (!self)
            return []() -> QCoro::Task<> { co_return; }();
        return self->seekStep(position);
    });
    co_await std::move(chained);
}

QCoro::Task<> DeckPlayer::seekStep(Millis position)
{
    QPointer<DeckPlayer> self(this);
    QPointer<AudioDeck> deck(m_deck.get());
    if (!deck)
        co_return;
    if (!m_core.state().playing()) {
        QCoro::Task<> seeking = deck->seek(position);
        co_await std::move(seeking);
        co_return;
    }
    QCoro::Task<> muting = deck->setVolume(0.0);
    co_await std::move(muting);
    if (!self || !deck)
        co_return;
    QCoro::Task<> seeking = deck->seek(position);
    co_await std::move(seeking);
    if (!self)
        co_return;
    for (const double share : {0.35, 0.7, 1.0}) {
        Pause step(m_core.scheduler(), kDeclickStep);
        co_await step;
        // A deck retired meanwhile belongs to the fader now.
        if (!self || !deck || m_deck.get() != deck.data())
            co_return;
        QCoro::Task<> volume = deck->setVolume(m_core.load.fadeGain * share);
        co_await std::move(volume);
    }
}

QCoro::Task<> DeckPlayer::restart(bool play)
{
    QPointer<AudioDeck> deck(m_deck.get());
    if (!deck)
        co_return;
    if (play) {
        QCoro::Task<> stopping = quietly(deck->stop());
        co_await std::move(stopping);
        if (!deck)
            co_return;
        QCoro::Task<> rewinding = quietly(deck->seek(Millis(0)));
        co_await std::move(rewinding);
        if (!deck)
            co_return;
        QCoro::Task<> volume = quietly(deck->setVolume(1.0));
        co_await std::move(volume);
        if (deck)
            startDetached(quietly(deck->play()), QStringLiteral("restart play"));
        co_return;
    }
    QCoro::Task<> pausing = quietly(deck->pause());
    co_await std::move(pausing);
    if (!deck)
        co_return;
    QCoro::Task<> rewinding = quietly(deck->seek(Millis(0)));
    co_await std::move(rewinding);
}

// ---- the deck -----------------------------------------------------------------------------------------------

AudioDeck& DeckPlayer::ensureDeck()
{
    if (!m_deck) {
        m_deck = m_core.in.seams.deckFactory();
        if (!m_deck)
            throw std::runtime_error(AppLocalizations::audioDeckClosed().toStdString());
        attachStreams();
    }
    return *m_deck;
}

void DeckPlayer::attachStreams()
{
    detachStreams();
    AudioDeck* deck = m_deck.get();
    // The deck's position and length are those of the song the state shows: not of a break's, whose
    // song may already sound on this deck before the song's load.
    const auto showsSong = [this] { return !m_core.state().loading() && m_core.state().support() == PlaybackSupport::uploaded; };
    m_deckLinks << connect(deck, &AudioDeck::positionChanged, this, [this, showsSong](Millis position) {
        if (showsSong()) {
            m_core.update({.position = m_core.expect.position.resolve(position)});
            if (m_hooks.positionStep)
                m_hooks.positionStep(position);
        }
    });
    m_deckLinks << connect(deck, &AudioDeck::durationChanged, this, [this, showsSong](std::optional<Millis> duration) {
        if (showsSong() && duration)
            m_core.update({.duration = *duration});
    });
    m_deckLinks << connect(deck, &AudioDeck::playingChanged, this,
                           [this](bool playing) { m_core.update({.playing = m_core.expect.playing.resolve(playing)}); });
    m_deckLinks << connect(deck, &AudioDeck::nextStarted, this, [this] { onNextStarted(); });
    m_deckLinks << connect(deck, &AudioDeck::outputUnavailable, this, [this] {
        if (m_core.isMaster() && m_hooks.outputUnavailable)
            m_hooks.outputUnavailable();
    });
    m_deckLinks << connect(deck, &AudioDeck::processingStateChanged, this, [this](AudioDeck::ProcessingState state) {
        if (state == AudioDeck::ProcessingState::completed && m_core.isMaster() && m_hooks.completed)
            m_hooks.completed();
    });
}

void DeckPlayer::detachStreams()
{
    for (const auto& link : std::as_const(m_deckLinks))
        disconnect(link);
    m_deckLinks.clear();
}

void DeckPlayer::retire(Millis fade)
{
    abandonSwitch();
    forgetQueued();
    detachStreams();
    // A fresh deck is made when the next song needs one.
    m_fader.retire(std::move(m_deck), fade, m_core.load.fadeGain);
}

void DeckPlayer::dispose()
{
    abandonSwitch();
    forgetQueued();
    detachStreams();
    if (m_deck)
        releaseDeck(std::move(m_deck));
    m_fader.disposeCurrent();
}

} // namespace fc::audio
