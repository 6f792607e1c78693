#pragma once
// Test doubles of the playback engine's seams: a deck that plays in virtual time, a bridge transport
// that records and accepts (or refuses) every command, a blob store over a map and a resolver over a
// map. Each records what it was asked, for the tests to read.

#include "audio/breaks/count_in_track.h"
#include "audio/decks/audio_deck.h"
#include "audio/bridges/bridge_transport.h"
#include "audio/engine/playback_seams.h"
#include "util/time/pause.h"

#include <QFile>
#include <QPointer>
#include <QStringList>

#include <coroutine>
#include <map>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

namespace fc::test {

// A deck whose position moves by 33 ms × speed every 33 ms of the scheduler's time while playing,
// and which completes at its source's length (given, that of a WAV file it can read, or the default).
class FakeAudioDeck final : public audio::AudioDeck {
public:
    explicit FakeAudioDeck(Scheduler& scheduler)
        : m_scheduler(scheduler)
    {
    }

    std::set<QString> unreadable;           // sources that fail to open
    std::set<QString> hanging;              // sources whose open never ends (fails once stopped or disposed)
    std::map<QString, Millis> lengths;      // the length of a source; a readable WAV file has its own,
                                            // others have defaultLength
    Millis defaultLength{180'000};
    bool frozen = false;                    // plays without moving on, like a starved stream
    std::optional<Millis> openDelay;        // every open takes this long on the scheduler's time
    std::optional<Millis> switchDelay;      // skipToNext switches this much later, as libmpv's own switch does
    bool noOutput = false;                  // a play finds no sound output: the deck stops and says so
    QStringList calls;                      // every operation, in order ("openFile a.mp3", "seek 0")

    ~FakeAudioDeck() override { releaseHung(); }

    QCoro::Task<> openFile(QString path, std::optional<Millis> initialPosition) override
    {
        if (hanging.contains(path)) {
            Hang hang = startHang(QStringLiteral("openFile ") + path);
            co_await hang;
        }
        if (openDelay) {
            QPointer<FakeAudioDeck> self(this);
            halt();
            setState(ProcessingState::loading);
            Pause opening(m_scheduler, *openDelay);
            co_await opening;
            if (!self)
                co_return;
        }
        open(QStringLiteral("openFile ") + path, path, initialPosition);
    }
    QCoro::Task<> openUrl(QUrl address, std::optional<Millis> initialPosition) override
    {
        if (hanging.contains(address.toString())) {
            Hang hang = startHang(QStringLiteral("openUrl ") + address.toString());
            co_await hang;
        }
        open(QStringLiteral("openUrl ") + address.toString(), address.toString(), initialPosition);
    }
    QCoro::Task<> play() override
    {
        calls << QStringLiteral("play");
        // Stopped or ended: the source was unloaded and is opened again, as a real deck does.
        if ((m_state == ProcessingState::idle || m_state == ProcessingState::completed) && !m_source.isEmpty())
            open(QStringLiteral("reopen ") + m_source, m_source, std::exchange(m_restartAt, Millis(0)));
        if (m_state == ProcessingState::ready && noOutput) {
            // As libmpv does: the source is unloaded, and the next play opens it again.
            halt();
            m_restartAt = m_position;
            setDuration(std::nullopt);
            setState(ProcessingState::idle);
            emit outputUnavailable();
            co_return;
        }
        if (m_state == ProcessingState::ready && !m_playing) {
            setPlaying(true);
            m_ticker = m_scheduler.repeating(kPositionPeriod, [this] { tick(); });
        }
        co_return;
    }
    QCoro::Task<> pause() override
    {
        calls << QStringLiteral("pause");
        halt();
        emit positionChanged(m_position);
        co_return;
    }
    QCoro::Task<> stop() override
    {
        calls << QStringLiteral("stop");
        m_next.clear();
        m_switch.reset();
        releaseHung();
        halt();
        m_position = Millis(0);
        m_restartAt = Millis(0);
        setDuration(std::nullopt);
        setState(ProcessingState::idle);
        emit positionChanged(m_position);
        co_return;
    }
    QCoro::Task<> seek(Millis position) override
    {
        calls << QStringLiteral("seek %1").arg(position.count());
        m_position = position;
        if (m_state != ProcessingState::ready)
            m_restartAt = position; // nothing loaded: the next play starts here
        emit positionChanged(m_position);
        co_return;
    }
    QCoro::Task<> setVolume(double volume) override
    {
        calls << QStringLiteral("volume %1").arg(volume);
        m_volume = volume;
        co_return;
    }
    QCoro::Task<> setSpeed(double rate) override
    {
        calls << QStringLiteral("speed %1").arg(rate);
        m_speed = rate;
        co_return;
    }
    QCoro::Task<> dispose() override
    {
        calls << QStringLiteral("dispose");
        releaseHung();
        halt();
        co_return;
    }

    bool queueNext(QString source, bool isFile, std::optional<double> rate = std::nullopt) override
    {
        if (m_state != ProcessingState::ready || m_switch || unreadable.contains(source))
            return false;
        calls << (isFile ? QStringLiteral("queueNext ") : QStringLiteral("queueNextUrl ")) + source
                     + (rate ? QStringLiteral(" at %1").arg(*rate) : QString());
        m_next = source;
        m_nextRate = rate;
        return true;
    }
    void clearNext() override
    {
        if (m_next.isEmpty() || m_switch)
            return;
        calls << QStringLiteral("clearNext");
        m_next.clear();
    }
    bool skipToNext() override
    {
        if (m_next.isEmpty())
            return false;
        calls << QStringLiteral("skipToNext");
        if (!switchDelay) {
            takeNext();
            return true;
        }
        m_switch = m_scheduler.singleShot(*switchDelay, [this] {
            retireLater(std::move(m_switch));
            takeNext();
        });
        return true;
    }
    QString queued() const { return m_next; }

    bool isPlaying() const override { return m_playing; }
    ProcessingState processingState() const override { return m_state; }
    std::optional<Millis> duration() const override { return m_duration; }
    Millis position() const { return m_position; }
    double volume() const { return m_volume; }
    double speed() const { return m_speed; }

    // Where the last open started (none: from the beginning).
    std::optional<Millis> openedAt() const { return m_openedAt; }

private:
    // An open that waits until the deck is stopped or disposed of, and then fails.
    struct Hang {
        std::vector<std::coroutine_handle<>>* waiting;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) { waiting->push_back(handle); }
        void await_resume() const { throw std::runtime_error("the open was abandoned"); }
    };
    Hang startHang(const QString& call)
    {
        calls << call;
        halt();
        setState(ProcessingState::loading);
        return Hang{&m_hung};
    }
    void releaseHung()
    {
        for (auto handle : std::exchange(m_hung, {}))
            handle.resume();
    }

    void open(const QString& call, const QString& source, std::optional<Millis> initialPosition)
    {
        calls << call;
        m_next.clear();
        m_switch.reset();
        m_source = source;
        m_openedAt = initialPosition;
        halt();
        setState(ProcessingState::loading);
        if (unreadable.contains(source)) {
            setState(ProcessingState::idle);
            throw std::runtime_error("cannot open " + source.toStdString());
        }
        setDuration(lengthOf(source));
        m_position = initialPosition.value_or(Millis(0));
        setState(ProcessingState::ready);
        emit positionChanged(m_position);
    }
    void tick()
    {
        if (!frozen)
            m_position += Millis(static_cast<std::int64_t>(kPositionPeriod.count() * m_speed));
        if (m_duration && m_position >= *m_duration && !m_next.isEmpty()) {
            // The queued source follows in the same instant.
            m_position = *m_duration;
            const int switches = m_switches;
            emit positionChanged(m_position);
            // The engine may have moved on to the queued source while it heard the end.
            if (switches == m_switches && !m_next.isEmpty())
                takeNext();
            return;
        }
        if (m_duration && m_position >= *m_duration) {
            m_position = *m_duration;
            halt();
            setState(ProcessingState::completed);
        }
        emit positionChanged(m_position);
    }
    void takeNext()
    {
        ++m_switches;
        m_source = std::exchange(m_next, QString());
        if (const auto rate = std::exchange(m_nextRate, std::nullopt))
            m_speed = *rate;
        setDuration(lengthOf(m_source));
        m_position = Millis(0);
        m_openedAt.reset();
        emit positionChanged(m_position);
        emit nextStarted();
    }
    Millis lengthOf(const QString& source) const
    {
        if (const auto given = lengths.find(source); given != lengths.end())
            return given->second;
        QFile file(source);
        if (file.open(QIODevice::ReadOnly)) {
            if (const auto sound = audio::readPcmWav(file.readAll()); sound && sound->rate > 0)
                return Millis(sound->frames() * 1000 / sound->rate);
        }
        return defaultLength;
    }
    void halt()
    {
        m_ticker.reset();
        setPlaying(false);
    }
    void setPlaying(bool playing)
    {
        if (std::exchange(m_playing, playing) != playing)
            emit playingChanged(playing);
    }
    void setState(ProcessingState state)
    {
        if (std::exchange(m_state, state) != state)
            emit processingStateChanged(state);
    }
    void setDuration(std::optional<Millis> duration)
    {
        if (std::exchange(m_duration, duration) != duration)
            emit durationChanged(duration);
    }

    Scheduler& m_scheduler;
    std::unique_ptr<Timer> m_ticker;
    std::unique_ptr<Timer> m_switch; // a switch to the queued source under way
    std::vector<std::coroutine_handle<>> m_hung;
    std::optional<Millis> m_openedAt;
    QString m_source;
    Millis m_restartAt{0};
    QString m_next;
    std::optional<double> m_nextRate;
    int m_switches = 0; // queued sources taken over
    bool m_playing = false;
    ProcessingState m_state = ProcessingState::idle;
    std::optional<Millis> m_duration;
    Millis m_position{0};
    double m_volume = 1.0;
    double m_speed = 1.0;
};

// Records every command ("pause", "seek 0", "volume 1", "resume", "rate 1.1", "fade out") and
// answers with `accepts`.
class FakeBridgeTransport final : public audio::BridgeTransport {
public:
    bool accepts = true;
    QStringList calls;
    int startToken = 0;

    int prepareStart() override { return ++startToken; }
    QCoro::Task<bool> pause() override { co_return record(QStringLiteral("pause")); }
    QCoro::Task<bool> resume() override { co_return record(QStringLiteral("resume")); }
    QCoro::Task<bool> seek(Millis position) override { co_return record(QStringLiteral("seek %1").arg(position.count())); }
    QCoro::Task<> setVolume(double volume) override
    {
        record(QStringLiteral("volume %1").arg(volume));
        co_return;
    }
    QCoro::Task<> setPlaybackRate(double rate, std::optional<int> token) override
    {
        if (!token || *token == startToken)
            record(QStringLiteral("rate %1").arg(rate));
        co_return;
    }
    QCoro::Task<> fadeOutAndPause() override
    {
        record(QStringLiteral("fade out"));
        co_return;
    }

private:
    bool record(const QString& call)
    {
        calls << call;
        return accepts;
    }
};

// Cached blobs by hash; records the prefetched lists.
class FakeBlobStore final : public audio::AudioBlobStore {
public:
    std::map<QString, QString> cached;
    std::vector<QStringList> prefetched;

    QCoro::Task<std::optional<QString>> cachedPath(QString blobSha) override
    {
        const auto found = cached.find(blobSha);
        co_return found == cached.end() ? std::nullopt : std::optional(found->second);
    }
    QCoro::Task<> prefetch(QStringList blobShas, QString) override
    {
        prefetched.push_back(blobShas);
        co_return;
    }
};

// Videos by track id; records the ids asked for.
class FakeStreamResolver final : public audio::StreamResolver {
public:
    std::map<std::string, QString> videos;
    std::vector<std::string> asked;

    QCoro::Task<std::optional<QString>> appleVideoId(protocol::Ptr<protocol::AppleMusicTrack> track) override
    {
        co_return find(track->id());
    }
    QCoro::Task<std::optional<QString>> spotifyVideoId(protocol::Ptr<protocol::SpotifyTrack> track) override
    {
        co_return find(track->id());
    }

private:
    std::optional<QString> find(const std::string& id)
    {
        asked.push_back(id);
        const auto found = videos.find(id);
        return found == videos.end() ? std::nullopt : std::optional(found->second);
    }
};

} // namespace fc::test
