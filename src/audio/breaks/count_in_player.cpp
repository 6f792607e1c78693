#include "audio/breaks/count_in_player.h"

#include "audio/decks/transition_fader.h"
#include "audio/engine/engine_steps.h"
#include "util/detached_task.h"
#include "util/time/pause.h"

#include <QDir>
#include <QFile>
#include <QPointer>

#include <cstdlib>
#include <utility>

namespace fc::audio {

CountInPlayer::CountInPlayer(AudioDeckFactory factory, Scheduler& scheduler, QString asset)
    : m_factory(std::move(factory))
    , m_scheduler(scheduler)
    , m_clock(scheduler.clock())
    , m_asset(std::move(asset))
{
}

CountInPlayer::~CountInPlayer()
{
    *m_alive = false;
    dispose();
}

const std::optional<PcmSound>& CountInPlayer::beep()
{
    if (!m_beep) {
        QFile source(m_asset);
        m_beep = source.open(QIODevice::ReadOnly) ? readPcmWav(source.readAll()) : std::nullopt;
    }
    return *m_beep;
}

AudioDeck* CountInPlayer::ensureDeck()
{
    if (!m_deck && m_factory) {
        m_deck = m_factory();
        m_deckRate = 1.0;
        if (m_deck)
            m_deckLink = QObject::connect(m_deck.get(), &AudioDeck::nextStarted, m_deck.get(), [this] { onNextStarted(); });
    }
    return m_deck.get();
}

void CountInPlayer::prepare(std::vector<std::int64_t> offsetsMs, std::optional<std::int64_t> endMs)
{
    // A deck that went on into the follower holds the count-in no more.
    if (offsetsMs == m_offsets && endMs == m_endMs && !m_followerPlays && (m_open || m_deck))
        return;
    m_offsets = std::move(offsetsMs);
    m_endMs = endMs;
    m_pendingStart.reset();
    retireLater(std::move(m_waitStart));
    m_open = false;
    // A new sound replaces what the deck holds, the follower with it (and for no beeps, none opens).
    if (m_followerQueued && m_deck)
        m_deck->clearNext();
    if (m_followerPlays && m_deck && m_deck->isPlaying())
        startDetached(quietly(m_deck->pause()), QStringLiteral("count-in follower pause"));
    m_followerQueued = false;
    m_followerPlays = false;
    ++m_generation;
    if (m_offsets.empty() || !beep())
        return;
    auto file = std::make_unique<QTemporaryFile>(QDir::temp().filePath(QStringLiteral("floorcast-count-in-XXXXXX.wav")));
    const CountInSound rendered = countInSound(*beep(), m_offsets, kLead.count(), m_endMs);
    m_soundStart = Millis(rendered.startMs);
    const QByteArray wav = writePcmWav(rendered.sound);
    if (!file->open() || file->write(wav) != wav.size() || !file->flush())
        return;
    file->close();
    if (!ensureDeck())
        return;
    if (m_deckRate != 1.0) {
        // The last follower's rate: the beeps keep theirs.
        m_deckRate = 1.0;
        startDetached(quietly(m_deck->setSpeed(1.0)), QStringLiteral("count-in rate"));
    }
    const QString path = file->fileName();
    m_file = std::move(file); // the deck reads it while it opens; the last one stays until replaced
    startDetached(open(m_generation, path), QStringLiteral("count-in open"));
}

QCoro::Task<> CountInPlayer::open(std::uint64_t generation, QString path)
{
    const std::weak_ptr<bool> alive = m_alive;
    QPointer<AudioDeck> deck(m_deck.get());
    bool opened = false;
    try {
        QCoro::Task<> opening = deck->openFile(path, std::nullopt);
        co_await std::move(opening);
        opened = true;
    } catch (...) {
    }
    if (alive.expired() || !deck || deck != m_deck.get() || generation != m_generation || !opened)
        co_return;
    m_open = true;
    m_atStart = true;
    queueFollower();
    if (const auto pending = std::exchange(m_pendingStart, std::nullopt))
        startFrom(pending->first + (m_clock.now() - pending->second));
}

void CountInPlayer::start(std::vector<std::int64_t> offsetsMs, Millis at, std::optional<std::int64_t> endMs)
{
    // The same count-in already sounds where this start would put it: a jump now would only stutter.
    const bool same = offsetsMs == m_offsets && endMs == m_endMs;
    if (same && m_open && m_running && m_deck && m_deck->isPlaying()
        && std::abs((m_running->first + (m_clock.now() - m_running->second) - at).count()) < kSameStartMs)
        return;
    prepare(std::move(offsetsMs), endMs);
    if (m_offsets.empty() || !m_deck)
        return;
    m_running = std::pair(at, m_clock.now());
    if (!m_open) {
        m_pendingStart = std::pair(at, m_clock.now());
        return;
    }
    startFrom(at);
}

void CountInPlayer::startFrom(Millis at)
{
    retireLater(std::move(m_waitStart));
    if (at >= m_soundStart) {
        startDetached(playFrom(at - m_soundStart), QStringLiteral("count-in play"));
        return;
    }
    // Still before the sound: it starts when its beginning comes, where the count-in stands then (a
    // timer may not reach that far at once).
    m_waitStart = m_scheduler.singleShot(m_soundStart - at, [this] {
        if (m_running)
            startFrom(m_running->first + (m_clock.now() - m_running->second));
    });
}

QCoro::Task<> CountInPlayer::playFrom(Millis position)
{
    QPointer<AudioDeck> deck(m_deck.get());
    if (!deck)
        co_return;
    // Just opened, it stands at its start: a seek there would only race the play.
    if (!std::exchange(m_atStart, false) || position > Millis(0)) {
        QCoro::Task<> seeking = quietly(deck->seek(position));
        co_await std::move(seeking);
        if (!deck)
            co_return;
    }
    // A sound played to its end was unloaded: the play opens it afresh, without what followed it.
    const bool reopens = deck->processingState() == AudioDeck::ProcessingState::idle
                         || deck->processingState() == AudioDeck::ProcessingState::completed;
    QCoro::Task<> playing = quietly(deck->play());
    co_await std::move(playing);
    if (reopens && deck && deck == m_deck.get() && m_open) {
        m_followerQueued = false;
        queueFollower();
    }
}

void CountInPlayer::pause()
{
    m_followerPlays = false; // the song waits on the deck; the next start opens the count-in again
    m_atStart = false;
    m_pendingStart.reset();
    retireLater(std::move(m_waitStart));
    m_running.reset();
    if (m_deck && m_deck->isPlaying())
        startDetached(quietly(m_deck->pause()), QStringLiteral("count-in pause"));
}

void CountInPlayer::follow(std::optional<Follower> next)
{
    if (next && m_follower && next->key == m_follower->key) {
        // The same song: it stays where it is queued or plays; only its rate may be new.
        if (next->rate == m_follower->rate)
            return;
        m_follower->rate = next->rate;
        if (m_followerPlays && m_deck) {
            m_deckRate = next->rate;
            startDetached(quietly(m_deck->setSpeed(next->rate)), QStringLiteral("count-in follower rate"));
        } else if (m_followerQueued && m_deck) {
            m_deck->clearNext();
            m_followerQueued = false;
            queueFollower();
        }
        return;
    }
    if (m_followerQueued && m_deck)
        m_deck->clearNext();
    m_followerQueued = false;
    if (m_followerPlays && m_deck && m_deck->isPlaying()) {
        // The deck went on into a song that is no longer the one to follow.
        startDetached(quietly(m_deck->pause()), QStringLiteral("count-in follower pause"));
    }
    m_followerPlays = false;
    m_follower = std::move(next);
    queueFollower();
}

void CountInPlayer::queueFollower()
{
    if (m_follower && !m_followerQueued && m_open && m_deck)
        m_followerQueued = m_deck->queueNext(m_follower->source, m_follower->isFile, m_follower->rate);
}

bool CountInPlayer::followerComing() const
{
    return m_followerQueued && m_open && m_deck && m_deck->isPlaying();
}

void CountInPlayer::onNextStarted()
{
    if (!m_followerQueued || !m_follower)
        return;
    // The count-in's sound has left the deck: it plays the follower from here on, at the follower's
    // rate, which the deck set as it went on.
    m_followerQueued = false;
    m_followerPlays = true;
    m_open = false;
    m_atStart = false;
    m_pendingStart.reset();
    retireLater(std::move(m_waitStart));
    m_running.reset();
    m_deckRate = m_follower->rate;
    // Not from inside the deck's own signal: the callback may hand the deck on.
    if (m_followed) {
        QMetaObject::invokeMethod(
            m_deck.get(),
            [this, alive = std::weak_ptr<bool>(m_alive)] {
                if (!alive.expired() && m_followerPlays && m_followed)
                    m_followed();
            },
            Qt::QueuedConnection);
    }
}

std::unique_ptr<AudioDeck> CountInPlayer::takeFollowed()
{
    if (!m_followerPlays || !m_deck || !m_deck->isPlaying())
        return nullptr;
    QObject::disconnect(std::exchange(m_deckLink, {}));
    m_followerPlays = false;
    m_follower.reset();
    m_offsets.clear();
    m_endMs.reset();
    m_file.reset();
    ++m_generation;
    return std::move(m_deck);
}

void CountInPlayer::dispose()
{
    ++m_generation;
    m_open = false;
    m_pendingStart.reset();
    m_waitStart.reset();
    m_running.reset();
    m_offsets.clear();
    m_endMs.reset();
    m_follower.reset();
    m_followerQueued = false;
    m_followerPlays = false;
    QObject::disconnect(std::exchange(m_deckLink, {}));
    if (m_deck)
        releaseDeck(std::move(m_deck));
    m_file.reset();
}

} // namespace fc::audio
