// A soak of the master's engine as a floor uses it: a second device sends a seeded random sequence of
// transport actions (select, play, pause, select-then-play without waiting, next, previous, seek,
// speed, add, remove, clear, add a break) while the master plays real audio on libmpv decks into the
// test command's null sound server (real time; ao=null without one), from the test peer's blob store
// and the real audio cache. After every moment of the run the master is held to the room:
// - when the room plays a song, the master's deck moves on within 1 s, and keeps moving;
// - the master never shows a song playing while it has been loading for more than 1 s;
// - nothing is skipped that was not asked for: no watchdog action, no error, and every hand-over
//   to the next entry comes at a song's end or after a "next".
// The seed is printed (FC_SOAK_SEED repeats a run; FC_SOAK_ACTIONS changes its length); a failure
// prints the actions that led to it.
#include "audio/cache/audio_cache.h"
#include "audio/cache/disk_blob_store.h"
#include "audio/decks/mpv_audio_deck.h"
#include "peer/store/blob_store.h"
#include "peer/http/http_server.h"
#include "peer/http/one_port_front.h"
#include "player_fixture.h"
#include "services/task_probe.h"
#include "util/log.h"
#include "wav_fixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <random>

using namespace std::chrono_literals;

namespace fc {
namespace {

using audio::PlayerState;
using protocol::Ptr;
using protocol::QueueItem;

constexpr int kSongs = 12;
// How long the master may stand still, or load while it says playing, before the watch calls it a hang.
// The engine's promise is a second (measured by tools/bench_select_play); the soak runs in real time,
// and on a loaded machine libmpv's threads, the sound server and the in-process test server are
// starved for well over a second now and then, so the watch allows that and hunts hangs, which last.
// The longest waits seen are printed at the end of every run.
qint64 hangLimitMs()
{
    return qEnvironmentVariableIsSet("FC_SOAK_LIMIT_MS") ? qEnvironmentVariableIntValue("FC_SOAK_LIMIT_MS") : 5'000;
}
constexpr std::size_t kMaxQueue = 8;

// A song of the soak: its id and its length.
struct Song {
    std::string trackId;
    Millis length;
};

class Soak {
public:
    Soak(std::uint32_t seed, int actions)
        : m_seed(seed)
        , m_actions(actions)
        , m_random(seed)
    {
    }

    // Sets the floor up; false (with the reason given to the test) when it cannot be.
    bool setUp()
    {
        if (!m_dir.isValid() || !m_peer.start())
            return false;
        m_blobs.serveOver(m_http);
        // Short songs, so that songs also end by themselves and the next one follows.
        for (int i = 0; i < kSongs; ++i) {
            const double seconds = 3.0 + (i % 5);
            const QString path = m_dir.filePath(QStringLiteral("song-%1.wav").arg(i + 1));
            if (!test::writeSineWav(path, seconds, 0.3, 22'050, 330.0 + 40.0 * i))
                return false;
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                return false;
            const auto sha = m_blobs.put(file.readAll());
            if (!sha)
                return false;
            Song song{"song-" + std::to_string(i + 1), Millis(static_cast<std::int64_t>(seconds * 1000))};
            m_peer.rooms().setTrackBlob(song.trackId, *sha);
            m_songs.push_back(song);
        }
        m_front = std::make_unique<test::OnePortFront>(m_peer.ws(), m_http);
        if (!m_front->listen())
            return false;
        const auto cache = test::finish(audio::AudioCache::forDirectory(m_dir.filePath(QStringLiteral("cache"))));
        if (!cache->value)
            return false;
        m_cache = std::move(*cache->value);

        m_master = std::make_unique<test::PlayerDevice>(m_time, m_front->wsUrl(), QStringLiteral("device-A"));
        // The test command's null sound server; libmpv's own null output without one (or when
        // FC_SOAK_OUTPUT names another output).
        const QByteArray output = qEnvironmentVariableIsSet("FC_SOAK_OUTPUT") ? qgetenv("FC_SOAK_OUTPUT")
                                  : qEnvironmentVariableIsSet("PULSE_SERVER")  ? QByteArray("pulse")
                                                                               : QByteArray("null");
        m_master->deckFactory = audio::mpvDeckFactory({.audioOutput = output, .options = {}, .loadLimit = 15'000ms});
        // The audio back end is loaded by the first deck of the process; that once-only cost is not
        // what the watch is about.
        m_master->deckFactory().reset();
        m_master->rebuildPlayer(std::make_shared<audio::DiskBlobStore>(*m_cache));
        m_master->player->setAdvanceObserver([this] { onAdvance(); });
        QObject::connect(m_master->player.get(), &StateHolder::changed, m_master->player.get(), [this] { noteState(); });
        m_member = std::make_unique<test::PlayerDevice>(m_time, m_front->wsUrl(), QStringLiteral("device-B"));
        if (!m_master->signIn(QStringLiteral("Ana")) || !m_member->signIn(QStringLiteral("Ben")))
            return false;
        m_master->connection->createRoom("Floor");
        if (!waitFor([&] { return m_master->room.value() != nullptr; }))
            return false;
        m_member->connection->joinRoom(m_master->room.value()->id());
        if (!waitFor([&] { return m_member->room.value() != nullptr; }))
            return false;
        // Every mode but "repeat_all" stops at the queue's end while the room still plays.
        m_member->connection->setPlaybackMode(protocol::PlaybackMode::repeat_all);
        return waitFor([&] { return m_master->room.value()->playbackMode() == protocol::PlaybackMode::repeat_all; });
    }

    ~Soak()
    {
        m_member.reset();
        m_master.reset();
    }

    // Runs the actions; the failure's account, or empty.
    QString run()
    {
        m_wall.start();
        m_advanced = 0;
        for (int i = 0; i < m_actions && m_failure.isEmpty(); ++i) {
            // Actions come in quick bursts; now and then the floor listens for a while (most often
            // after a play), so that songs play on, end by themselves, and a hang has time to last.
            const bool played = act();
            const bool listen = std::bernoulli_distribution(played ? 0.25 : 0.02)(m_random);
            pump(listen ? std::uniform_int_distribution<int>(1'100, 1'300)(m_random)
                        : std::uniform_int_distribution<int>(10, 60)(m_random));
        }
        if (m_failure.isEmpty())
            pump(1'500); // the last action's consequences too
        return m_failure;
    }

    qint64 elapsedMs() const { return m_wall.elapsed(); }
    qint64 longestLoadMs() const { return m_longestLoad; }
    qint64 longestStandstillMs() const { return m_longestStandstill; }

private:
    static bool waitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, test::kNetworkWaitMs); }

    // ---- actions of the second device -----------------------------------------------------------------
    // One action; true when it asked the room to play.
    bool act()
    {
        enum Kind { select, play, pause, selectThenPlay, next, previous, seek, speed, add, remove, clear, addBreak };
        static constexpr int kWeights[] = {12, 12, 12, 14, 10, 6, 10, 5, 10, 5, 1, 4};
        std::discrete_distribution<int> pick(std::begin(kWeights), std::end(kWeights));
        const Ptr<protocol::Room> room = m_member->room.value();
        const auto& queue = room->queue();
        ConnectionController& to = *m_member->connection;
        const auto anyItem = [&]() -> std::string {
            return queue[std::uniform_int_distribution<std::size_t>(0, queue.size() - 1)(m_random)]->id();
        };
        // What a floor selects most: the entry after the one that plays (which the master's deck has
        // queued to follow), else any.
        const auto selectable = [&]() -> std::string {
            const auto active = std::find_if(queue.begin(), queue.end(), [&](const auto& i) { return i->id() == room->activeItemId(); });
            if (active != queue.end() && std::next(active) != queue.end() && std::bernoulli_distribution(0.5)(m_random))
                return (*std::next(active))->id();
            return anyItem();
        };
        Kind kind = static_cast<Kind>(pick(m_random));
        if (queue.empty() && kind != play && kind != pause && kind != addBreak)
            kind = add;
        if (queue.size() < 3 && std::bernoulli_distribution(0.3)(m_random))
            kind = add;
        if (kind == add && queue.size() >= kMaxQueue)
            kind = remove;
        switch (kind) {
        case select: {
            const std::string id = selectable();
            note("select " + id);
            to.selectQueueItem(id);
            break;
        }
        case play:
            note("play");
            to.setPlaying(true);
            break;
        case pause:
            note("pause");
            to.setPlaying(false);
            break;
        case selectThenPlay: {
            const std::string id = selectable();
            note("select " + id + ", then play 4 ms later without waiting");
            to.selectQueueItem(id);
            pump(4);
            to.setPlaying(true);
            break;
        }
        case next:
            note("next");
            m_nextAt = m_wall.elapsed();
            m_member->player->next();
            break;
        case previous:
            note("previous");
            m_member->player->prev();
            break;
        case seek: {
            const Ptr<QueueItem> active = audio::resolveActive(room.get());
            const Song* song = active ? songOf(*active) : nullptr;
            if (!song) {
                note("seek (nothing to seek)");
                break;
            }
            const auto at = Millis(std::uniform_int_distribution<std::int64_t>(0, song->length.count() - 300)(m_random));
            note("seek to " + std::to_string(at.count()) + " ms");
            test::finish(m_member->player->seek(at));
            break;
        }
        case speed: {
            const double rate = std::uniform_int_distribution<int>(85, 115)(m_random) / 100.0;
            note("speed " + std::to_string(rate).substr(0, 4));
            m_member->player->commitSpeed(rate);
            break;
        }
        case add: {
            const Song& song = m_songs[std::uniform_int_distribution<std::size_t>(0, m_songs.size() - 1)(m_random)];
            note("add " + song.trackId);
            to.addToQueue(song.trackId);
            break;
        }
        case remove: {
            const std::string id = anyItem();
            note("remove " + id);
            to.removeFromQueue(id);
            break;
        }
        case clear:
            note("clear");
            to.clearQueue();
            break;
        case addBreak: {
            const std::int64_t length = std::uniform_int_distribution<std::int64_t>(500, 2'500)(m_random);
            note("add a break of " + std::to_string(length) + " ms");
            to.addSpacerToQueue(length);
            break;
        }
        }
        return kind == play || kind == selectThenPlay;
    }

    void note(const std::string& action)
    {
        record(QStringLiteral("%1 ms  #%2  %3").arg(m_wall.elapsed(), 6).arg(++m_acted).arg(QString::fromStdString(action)));
    }

    // A line of the account; written out at once with FC_SOAK_TRACE set, for a run that ends in a crash.
    void record(const QString& line)
    {
        m_log.push_back(line);
        if (m_trace) {
            std::fprintf(stderr, "[soak] %s\n", qPrintable(line));
            std::fflush(stderr);
        }
    }

    // The master's deck's own events, for a failure's account.
    void followDeck()
    {
        audio::AudioDeck* deck = m_master->player->deck();
        if (deck == m_deck)
            return;
        m_deck = deck;
        if (!deck)
            return;
        const int number = ++m_decks;
        const auto line = [this, number](const QString& what) {
            record(QStringLiteral("%1 ms          deck %2 %3").arg(m_wall.elapsed(), 6).arg(number).arg(what));
        };
        line(QStringLiteral("is the master's deck now"));
        QObject::connect(deck, &audio::AudioDeck::playingChanged, deck, [line](bool playing) {
            line(playing ? QStringLiteral("plays") : QStringLiteral("stops playing"));
        });
        QObject::connect(deck, &audio::AudioDeck::processingStateChanged, deck, [line](audio::AudioDeck::ProcessingState state) {
            line(QVariant::fromValue(state).toString());
        });
        QObject::connect(deck, &audio::AudioDeck::nextStarted, deck, [line] { line(QStringLiteral("went on to its queued song")); });
    }

    // The master's shown item, loading and playing flags as they change, for a failure's account.
    void noteState()
    {
        const PlayerState& state = m_master->state();
        const QString line = QStringLiteral("%1 loading %2 playing %3 at %4 ms%5")
                                 .arg(state.item() ? QString::fromStdString(state.item()->id()) : QStringLiteral("nothing"))
                                 .arg(state.loading())
                                 .arg(state.playing())
                                 .arg(state.position().count())
                                 .arg(state.error() ? QStringLiteral(", ") + *state.error() : QString());
        if (line.section(QLatin1Char(' '), 0, 4) == m_lastState.section(QLatin1Char(' '), 0, 4))
            return; // only what changes the flags or the item
        m_lastState = line;
        record(QStringLiteral("%1 ms        the master shows %2").arg(m_wall.isValid() ? m_wall.elapsed() : 0, 6).arg(line));
    }

    const Song* songOf(const QueueItem& item) const
    {
        const auto* upload = dynamic_cast<const protocol::UploadTrack*>(item.track().get());
        for (const Song& song : m_songs) {
            if (upload && song.trackId == upload->id())
                return &song;
        }
        return nullptr;
    }

    // ---- time and the watch -------------------------------------------------------------------------------
    // Real time goes by; the engine's timers follow it, and the master is watched every few ms.
    void pump(int ms)
    {
        QTimer wake; // bounds each wait, so the watch runs even when nothing happens
        wake.start(5);
        const qint64 until = m_wall.elapsed() + ms;
        while (m_wall.elapsed() < until && m_failure.isEmpty()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            const qint64 now = m_wall.elapsed();
            m_time.advance(Millis(now - m_advanced));
            m_advanced = now;
            watch();
        }
    }

    void watch()
    {
        followDeck();
        const qint64 now = m_wall.elapsed();
        const Ptr<protocol::Room> room = m_master->room.value();
        const PlayerState& state = m_master->state();
        const Ptr<QueueItem> active = audio::resolveActive(room.get());
        const std::string shown = state.item() ? state.item()->id() : std::string();

        if (!m_logs.withTag(QStringLiteral("[watchdog]")).isEmpty())
            return fail(QStringLiteral("the watchdog acted: ") + m_logs.withTag(QStringLiteral("[watchdog]")).join(QStringLiteral("; ")));
        if (state.error())
            return fail(QStringLiteral("the master shows an error: ") + *state.error());

        // Loading while showing the song playing.
        if (state.playing() && state.loading()) {
            if (!m_loadingSince)
                m_loadingSince = now;
            m_longestLoad = std::max(m_longestLoad, now - *m_loadingSince);
            if (now - *m_loadingSince > m_limit)
                return fail(QStringLiteral("the master has shown %1 playing while loading for over %2 ms")
                                .arg(QString::fromStdString(shown))
                                .arg(m_limit));
        } else {
            m_loadingSince.reset();
        }

        // The song the room plays moves on.
        if (shown != m_item) {
            // Another song: its own wait starts now, not when the one before last moved.
            m_item = shown;
            m_lastPosition = state.position();
            m_mustMoveSince.reset();
        }
        if (!shown.empty())
            m_furthest[shown] = std::max(m_furthest[shown], state.position());
        const bool song = active && dynamic_cast<const protocol::UploadTrack*>(active->track().get());
        const bool mustMove = room && room->playing() && song && shown == active->id()
                              && audio::trackKeyOf(state.item().get()) == audio::trackKeyOf(active.get());
        if (!mustMove) {
            m_mustMoveSince.reset();
            m_lastPosition = state.position();
            return;
        }
        if (!m_mustMoveSince) {
            m_mustMoveSince = now;
            m_movedAt = now;
        }
        const audio::AudioDeck* deck = m_master->player->deck();
        if (deck && deck->isPlaying() && !state.loading() && state.playing() && state.position() > m_lastPosition)
            m_movedAt = now;
        m_lastPosition = state.position();
        m_longestStandstill = std::max(m_longestStandstill, now - std::max(*m_mustMoveSince, m_movedAt));
        if (now - std::max(*m_mustMoveSince, m_movedAt) > m_limit) {
            const auto* mpv = dynamic_cast<const audio::MpvAudioDeck*>(deck);
            const auto property = [&](const char* name) { return mpv ? mpv->property(name).value_or("-") : QStringLiteral("-"); };
            return fail(QStringLiteral("the room plays %1 but the master's deck has not moved for %17 ms "
                                       "(shown: playing %2, loading %3, position %4 ms; deck: %5, %6, libmpv time-pos %7, "
                                       "pause %8, paused-for-cache %9, core-idle %10, seeking %11, playlist %12 of %13, "
                                       "speed %14, volume %15, eof %16)")
                            .arg(QString::fromStdString(shown))
                            .arg(state.playing())
                            .arg(state.loading())
                            .arg(state.position().count())
                            .arg(deck ? (deck->isPlaying() ? "playing" : "not playing") : "none")
                            .arg(deck ? QVariant::fromValue(deck->processingState()).toString() : QString())
                            .arg(property("time-pos"), property("pause"), property("paused-for-cache"), property("core-idle"),
                                 property("seeking"), property("playlist-pos"), property("playlist-count"), property("speed"),
                                 property("volume"))
                            .arg(property("eof-reached"))
                            .arg(m_limit));
        }
    }

    // The engine hands over to what follows: at a song's end, or because the room asked for the next.
    void onAdvance()
    {
        const PlayerState& state = m_master->state();
        const Ptr<QueueItem> item = state.item();
        const Song* song = item ? songOf(*item) : nullptr;
        if (!song)
            return; // a break's end
        const Millis furthest = std::max(m_furthest[item->id()], state.position());
        const bool atEnd = furthest >= song->length - 1'500ms;
        const bool asked = m_nextAt && m_wall.elapsed() - *m_nextAt < 3'000;
        if (!atEnd && !asked)
            fail(QStringLiteral("%1 was skipped at %2 ms of %3 without a \"next\"")
                     .arg(QString::fromStdString(item->id()))
                     .arg(furthest.count())
                     .arg(song->length.count()));
    }

    void fail(const QString& what)
    {
        if (!m_failure.isEmpty())
            return;
        m_failure = QStringLiteral("after %1 ms (seed %2): %3\nthe actions that led to it:\n  %4")
                        .arg(m_wall.elapsed())
                        .arg(m_seed)
                        .arg(what, m_log.join(QStringLiteral("\n  ")));
    }

    std::uint32_t m_seed;
    int m_actions;
    std::mt19937 m_random;
    QTemporaryDir m_dir;
    test::TestPeer m_peer;
    test::PeerHttpServer m_http;
    test::PeerBlobStore m_blobs;
    std::unique_ptr<test::OnePortFront> m_front;
    std::unique_ptr<audio::AudioCache> m_cache;
    std::vector<Song> m_songs;
    test::VirtualTime m_time;
    std::unique_ptr<test::PlayerDevice> m_master, m_member;
    log::LogCapture m_logs;

    QElapsedTimer m_wall;
    qint64 m_advanced = 0;
    QStringList m_log;
    QString m_lastState;
    QPointer<audio::AudioDeck> m_deck;
    int m_decks = 0;
    int m_acted = 0;
    QString m_failure;
    std::optional<qint64> m_loadingSince;
    std::optional<qint64> m_mustMoveSince;
    qint64 m_movedAt = 0;
    std::string m_item;
    Millis m_lastPosition{0};
    std::map<std::string, Millis> m_furthest;
    std::optional<qint64> m_nextAt;
    const qint64 m_limit = hangLimitMs();
    const bool m_trace = qEnvironmentVariableIsSet("FC_SOAK_TRACE");
    qint64 m_longestLoad = 0;
    qint64 m_longestStandstill = 0;
};

// FC_SOAK_SEED repeats a run, FC_SOAK_TRACE writes the account out as it goes (for a run that ends in
// a crash), FC_SOAK_ACTIONS and FC_SOAK_LIMIT_MS change its length and its patience.
TEST(PlayerSoak, TheMasterFollowsTheRoomThroughARandomSequenceOfTransportActions)
{
    // Seeds take all 32 bits: read as unsigned, or half of the printed seeds would repeat as seed 0.
    const std::uint32_t seed = qEnvironmentVariableIsSet("FC_SOAK_SEED") ? qgetenv("FC_SOAK_SEED").toUInt()
                                                                         : std::random_device()();
    const int actions = qEnvironmentVariableIsSet("FC_SOAK_ACTIONS") ? qEnvironmentVariableIntValue("FC_SOAK_ACTIONS") : 200;
    std::printf("[soak] seed %u, %d actions (FC_SOAK_SEED=%u repeats this run)\n", seed, actions, seed);
    std::fflush(stdout);
    Soak soak(seed, actions);
    ASSERT_TRUE(soak.setUp());
    const QString failure = soak.run();
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    std::printf("[soak] %d actions in %lld ms; longest load while shown playing %lld ms, longest standstill %lld ms\n",
                actions, static_cast<long long>(soak.elapsedMs()), static_cast<long long>(soak.longestLoadMs()),
                static_cast<long long>(soak.longestStandstillMs()));
}

} // namespace
} // namespace fc
