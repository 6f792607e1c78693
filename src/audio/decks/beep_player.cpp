/*
 * Plays a short sound on a deck that is made on demand and kept loaded. Each beep runs as a
 * detached coroutine that first makes sure the sound is loaded, then rewinds if needed and plays.
 * As the player or its deck may go away during a wait, the coroutines hold weak references and
 * check them before going on.
 */
#include "audio/decks/beep_player.h"

#include "audio/decks/transition_fader.h"
#include "util/detached_task.h"

#include <QDir>
#include <QFile>

#include <utility>

namespace fc::audio {

BeepPlayer::BeepPlayer(AudioDeckFactory factory, QString asset)
    : m_factory(std::move(factory))
    , m_asset(std::move(asset))
{
}

BeepPlayer::~BeepPlayer()
{
    *m_alive = false;
    dispose();
}

void BeepPlayer::beep()
{
    startDetached(play(), QStringLiteral("count-in beep"));
}

void BeepPlayer::dispose()
{
    m_loaded = false;
    m_loading = false;
    releaseDeck(std::move(m_deck));
}

QString BeepPlayer::soundFile()
{
    if (m_file)
        return m_file->fileName();
    QFile source(m_asset);
    if (!source.open(QIODevice::ReadOnly))
        return {};
    auto file = std::make_unique<QTemporaryFile>(QDir::temp().filePath(QStringLiteral("floorcast-beep-XXXXXX.wav")));
    // On failure m_file stays unset, so the next beep copies the sound again.
    if (!file->open() || file->write(source.readAll()) != source.size() || !file->flush())
        return {};
    // Closing keeps the file on disk; it is removed when m_file is destroyed.
    file->close();
    m_file = std::move(file);
    return m_file->fileName();
}

QCoro::Task<bool> BeepPlayer::ensureLoaded()
{
    if (m_loaded)
        co_return true;
    // A beep due while the first load is under way would only sound on top of it.
    if (m_loading)
        co_return false;
    if (!m_deck && m_factory)
        m_deck = m_factory();
    const QString path = soundFile();
    if (!m_deck || path.isEmpty())
        co_return false;
    const std::weak_ptr<bool> alive = m_alive;
    QPointer<AudioDeck> deck(m_deck.get());
    m_loading = true;
    bool loaded = false;
    try {
        QCoro::Task<> opening = deck->openFile(path, std::nullopt);
        co_await std::move(opening);
        loaded = true;
    } catch (...) {
    }
    // dispose() may have run during the wait, and a later beep may already be loading another
    // deck. The flags then belong to that load and must stay as they are.
    if (alive.expired() || !deck || deck != m_deck.get())
        co_return false;
    m_loading = false;
    m_loaded = loaded;
    co_return loaded;
}

QCoro::Task<> BeepPlayer::play()
{
    const std::weak_ptr<bool> alive = m_alive;
    // Read before ensureLoaded, which sets m_loaded: afterwards a first beep would look like a
    // replay.
    const bool replay = m_loaded;
    QCoro::Task<bool> loading = ensureLoaded();
    const bool loaded = co_await std::move(loading);
    if (!loaded || alive.expired() || !m_deck)
        co_return;
    QPointer<AudioDeck> deck(m_deck.get());
    try {
        if (replay) {
            // Stopping a deck unloads its source here: pausing and rewinding keeps the beep ready. A
            // sound just opened already stands at its start.
            QCoro::Task<> pausing = deck->pause();
            co_await std::move(pausing);
            if (!deck)
                co_return;
            QCoro::Task<> rewinding = deck->seek(Millis(0));
            co_await std::move(rewinding);
            if (!deck)
                co_return;
        }
        QCoro::Task<> playing = deck->play();
        co_await std::move(playing);
    } catch (...) {
    }
}

} // namespace fc::audio
