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

void CountInPlayer::prepare(std::vector<std::int64_t> offsetsMs)
{
    if (offsetsMs == m_offsets && (m_open || m_deck))
        return;
    m_offsets = std::move(offsetsMs);
    m_pendingStart.reset();
    retireLater(std::move(m_waitStart));
    m_open = false;
    ++m_generation;
    if (m_offsets.empty() || !beep())
        return;
    auto file = std::make_unique<QTemporaryFile>(QDir::temp().filePath(QStringLiteral("floorcast-count-in-XXXXXX.wav")));
    const CountInSound rendered = countInSound(*beep(), m_offsets, kLead.count());
    m_soundStart = Millis(rendered.startMs);
    const QByteArray wav = writePcmWav(rendered.sound);
    if (!file->open() || file->write(wav) != wav.size() || !file->flush())
        return;
    file->close();
    if (!m_deck && m_factory)
        m_deck = m_factory();
    if (!m_deck)
        return;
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
    if (const auto pending = std::exchange(m_pendingStart, std::nullopt))
        startFrom(pending->first + (m_clock.now() - pending->second));
}

void CountInPlayer::start(std::vector<std::int64_t> offsetsMs, Millis at)
{
    // The same count-in already sounds where this start would put it: a jump now would only stutter.
    const bool same = offsetsMs == m_offsets;
    if (same && m_open && m_running && m_deck && m_deck->isPlaying()
        && std::abs((m_running->first + (m_clock.now() - m_running->second) - at).count()) < kSameStartMs)
        return;
    prepare(std::move(offsetsMs));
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
    QCoro::Task<> playing = quietly(deck->play());
    co_await std::move(playing);
}

void CountInPlayer::pause()
{
    m_atStart = false;
    m_pendingStart.reset();
    retireLater(std::move(m_waitStart));
    m_running.reset();
    if (m_deck && m_deck->isPlaying())
        startDetached(quietly(m_deck->pause()), QStringLiteral("count-in pause"));
}

void CountInPlayer::dispose()
{
    ++m_generation;
    m_open = false;
    m_pendingStart.reset();
    m_waitStart.reset();
    m_running.reset();
    m_offsets.clear();
    if (m_deck)
        releaseDeck(std::move(m_deck));
    m_file.reset();
}

} // namespace fc::audio
