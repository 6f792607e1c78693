#include "audio/decks/mpv_audio_deck.h"

#include "audio/decks/mpv_library.h"
#include "l10n/app_localizations.h"
#include "services/crash/crash_reporting.h"
#include "util/log.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>

#include <cmath>
#include <stdexcept>
#include <vector>

namespace fc::audio {

namespace {

using l10n::AppLocalizations;

// The back end, set up by the first deck: libmpv loaded, or why it cannot be.
const MpvLibrary* backend(QString& error)
{
    static bool reported = false;
    const MpvLibrary* library = MpvLibrary::load(&error);
    if (!library && !reported) {
        reported = true;
        reportCaughtError(std::runtime_error(("audio back end: " + error).toStdString()), QStringLiteral("audio back end"));
    }
    return library;
}

// Options every handle starts with. Pitch stays put when the speed changes (libmpv time-stretches);
// scripts stay unloaded, the built-in ones too (statistics, console, automatic profiles), so a
// handle starts no script threads and never hands an address to an external downloader. A song
// streamed from the server is read ahead by at most 16 MiB and keeps 4 MiB behind for seeking back:
// by default libmpv would hold up to 200 MiB of a long lossless song in memory.
constexpr std::pair<const char*, const char*> kBackendOptions[] = {
    {"config", "no"},      {"terminal", "no"},    {"vid", "no"},        {"idle", "yes"},
    {"audio-pitch-correction", "yes"},            {"load-scripts", "no"}, {"ytdl", "no"},
    {"load-stats-overlay", "no"},                 {"load-osd-console", "no"}, {"load-auto-profiles", "no"},
    {"demuxer-max-bytes", "16MiB"},               {"demuxer-max-back-bytes", "4MiB"},
    {"cache-secs", "60"},
    // A queued source continues the sound of the one before on the same output, read ahead.
    {"gapless-audio", "yes"},                     {"prefetch-playlist", "yes"},
};

double seconds(Millis position) { return static_cast<double>(position.count()) / 1000.0; }

Millis millis(double seconds) { return Millis(std::llround(seconds * 1000.0)); }

} // namespace

QByteArray& MpvAudioDeck::chosenOutput()
{
    static QByteArray chosen;
    return chosen;
}

double MpvAudioDeck::mpvVolume(double gain)
{
    return 100.0 * std::cbrt(std::clamp(gain, 0.0, 1.0));
}

MpvAudioDeck::MpvAudioDeck(MpvDeckSettings settings, QObject* parent)
    : AudioDeck(parent)
    , m_settings(std::move(settings))
{
    // The real deck's own timers, not the Scheduler: they follow libmpv, which plays in real time
    // (tests play on fake decks under virtual time).
    m_loadTimer.setSingleShot(true);
    connect(&m_loadTimer, &QTimer::timeout, this, [this] {
        if (!m_pendingOpen)
            return;
        command({"stop"});
        const QString message = AppLocalizations::audioLoadTimedOut(
            m_source, std::chrono::duration_cast<std::chrono::seconds>(m_settings.loadLimit).count());
        m_entryId = -1;
        unloaded(ProcessingState::idle);
        settleOpen(message);
    });
    m_ticker.setInterval(kPositionPeriod);
    m_ticker.setTimerType(Qt::PreciseTimer);
    connect(&m_ticker, &QTimer::timeout, this, &MpvAudioDeck::emitPosition);

    QString error;
    m_mpv = backend(error);
    if (!m_mpv) {
        m_failure = AppLocalizations::audioBackendUnavailable(error);
        return;
    }
    m_handle = m_mpv->mpv_create();
    if (!m_handle) {
        m_failure = AppLocalizations::audioBackendUnavailable(QStringLiteral("no player could be made"));
        return;
    }
    QList<std::pair<QByteArray, QByteArray>> options;
    for (const auto& [name, value] : kBackendOptions)
        options.append(std::pair<QByteArray, QByteArray>(name, value));
    m_probing = m_settings.audioOutput.isEmpty() && chosenOutput().isEmpty();
    if (!m_settings.audioOutput.isEmpty()) {
        options.append(std::pair<QByteArray, QByteArray>("ao", m_settings.audioOutput));
    } else if (!m_probing) {
        options.append(std::pair<QByteArray, QByteArray>("ao", chosenOutput()));
    } else if (!qEnvironmentVariableIsSet("PIPEWIRE_DEBUG")) {
        // libmpv tries one sound system after another; a sound server's client library that is
        // there without its server writes its complaints to the terminal on every try.
        qputenv("PIPEWIRE_DEBUG", "0");
    }
    options.append(m_settings.options);
    for (const auto& [name, value] : options) {
        const int status = m_mpv->mpv_set_option_string(m_handle, name.constData(), value.constData());
        if (status < 0) {
            m_failure = AppLocalizations::audioBackendUnavailable(QString::fromLatin1(name) + QStringLiteral(": ")
                                                                  + QString::fromUtf8(m_mpv->mpv_error_string(status)));
            break;
        }
    }
    if (!m_failure) {
        const int status = m_mpv->mpv_initialize(m_handle);
        if (status < 0)
            m_failure = AppLocalizations::audioBackendUnavailable(QString::fromUtf8(m_mpv->mpv_error_string(status)));
    }
    if (m_failure) {
        log::line(QStringLiteral("[audio] ") + *m_failure);
        m_mpv->mpv_terminate_destroy(m_handle);
        m_handle = nullptr;
        return;
    }
    m_mpv->mpv_observe_property(m_handle, 0, "pause", MPV_FORMAT_FLAG);
    m_mpv->mpv_observe_property(m_handle, 0, "paused-for-cache", MPV_FORMAT_FLAG);
    m_mpv->mpv_observe_property(m_handle, 0, "duration", MPV_FORMAT_DOUBLE);
    if (m_probing)
        m_mpv->mpv_observe_property(m_handle, 0, "current-ao", MPV_FORMAT_STRING);
    m_mpv->mpv_set_wakeup_callback(m_handle, &MpvAudioDeck::wakeup, this);
}

MpvAudioDeck::~MpvAudioDeck()
{
    teardown();
}

void MpvAudioDeck::wakeup(void* deck)
{
    // On one of libmpv's threads: only post the drain, once until it has run.
    auto* self = static_cast<MpvAudioDeck*>(deck);
    if (!self->m_drainPosted.exchange(true))
        QMetaObject::invokeMethod(self, &MpvAudioDeck::drain, Qt::QueuedConnection);
}

void MpvAudioDeck::drain()
{
    m_drainPosted = false;
    while (m_handle) {
        const mpv_event* event = m_mpv->mpv_wait_event(m_handle, 0);
        if (!event || event->event_id == MPV_EVENT_NONE)
            break;
        handle(*event);
    }
}

void MpvAudioDeck::handle(const mpv_event& event)
{
    switch (event.event_id) {
    case MPV_EVENT_START_FILE:
        if (m_pendingOpen) {
            m_entryId = static_cast<const mpv_event_start_file*>(event.data)->playlist_entry_id;
        } else if (m_nextQueued) {
            // The queued source takes over where the last one ended, at its own rate before its
            // first sample is decoded.
            if (const auto rate = std::exchange(m_nextRate, std::nullopt)) {
                double speed = *rate;
                m_mpv->mpv_set_property(m_handle, "speed", MPV_FORMAT_DOUBLE, &speed);
            }
            m_entryId = static_cast<const mpv_event_start_file*>(event.data)->playlist_entry_id;
            m_source = std::exchange(m_nextSource, QString());
            m_nextQueued = false;
            m_skipAsked = false;
            m_switching = true;
            m_restartAt = Millis(0);
        }
        break;
    case MPV_EVENT_FILE_LOADED:
        if (m_switching && m_entryId >= 0) {
            m_switching = false;
            double length = 0;
            setDuration(m_mpv->mpv_get_property(m_handle, "duration", MPV_FORMAT_DOUBLE, &length) >= 0
                            ? std::optional(millis(length))
                            : std::nullopt);
            setState(ProcessingState::ready);
            refreshPlaying();
            emitPosition();
            emit nextStarted();
        } else if (m_pendingOpen && m_entryId >= 0) {
            double length = 0;
            if (m_mpv->mpv_get_property(m_handle, "duration", MPV_FORMAT_DOUBLE, &length) >= 0)
                setDuration(millis(length));
            // A seek that came while the source opened goes where it was asked for.
            if (const auto at = std::exchange(m_seekOnLoad, std::nullopt))
                command({"seek", QByteArray::number(seconds(*at), 'f', 3), "absolute+exact"});
            setState(ProcessingState::ready);
            settleOpen(QString());
            refreshPlaying();
            emitPosition();
        }
        break;
    case MPV_EVENT_END_FILE: {
        const auto* end = static_cast<const mpv_event_end_file*>(event.data);
        if (end->playlist_entry_id != m_entryId)
            break; // a source this deck has already left
        if (end->reason == MPV_END_FILE_REASON_ERROR) {
            m_entryId = -1;
            const QString reason = QString::fromUtf8(m_mpv->mpv_error_string(end->error));
            // libmpv opens the output with the first sound it plays; none could be opened. The source
            // is unloaded like any failed one, so the next play opens it, and tries the output, again.
            const bool noOutput = end->error == MPV_ERROR_AO_INIT_FAILED;
            if (m_nextQueued) {
                // libmpv would go on to the queued source, which the engine would take for the end of
                // this one: what follows a failed source is the engine's to decide.
                m_nextQueued = false;
                m_nextSource.clear();
                m_nextRate.reset();
                command({"stop"});
            }
            unloaded(ProcessingState::idle);
            if (m_pendingOpen)
                settleOpen(noOutput ? AppLocalizations::noSoundOutput() : AppLocalizations::audioOpenFailed(m_source, reason));
            else
                log::line(QStringLiteral("[audio] playback failed: ") + reason);
            if (noOutput)
                emit outputUnavailable();
        } else if (end->reason == MPV_END_FILE_REASON_EOF && m_nextQueued) {
            // The queued source follows; this one's end is not the deck's.
            m_ticker.stop();
        } else if (end->reason == MPV_END_FILE_REASON_EOF) {
            // libmpv has unloaded the source; its length stays readable and is the last position.
            m_entryId = -1;
            m_restartAt = Millis(0);
            m_ticker.stop();
            m_waitingForData = false;
            setState(ProcessingState::completed);
            refreshPlaying();
            emit positionChanged(m_duration.value_or(Millis(0)));
        }
        break;
    }
    case MPV_EVENT_PROPERTY_CHANGE: {
        const auto* change = static_cast<const mpv_event_property*>(event.data);
        const QLatin1String name(change->name);
        if (change->format == MPV_FORMAT_FLAG && name == QLatin1String("pause")) {
            m_paused = *static_cast<const int*>(change->data) != 0;
            refreshPlaying();
        } else if (change->format == MPV_FORMAT_FLAG && name == QLatin1String("paused-for-cache")) {
            m_waitingForData = *static_cast<const int*>(change->data) != 0;
            if (m_state == ProcessingState::ready || m_state == ProcessingState::buffering)
                setState(m_waitingForData ? ProcessingState::buffering : ProcessingState::ready);
            refreshPlaying();
        } else if (change->format == MPV_FORMAT_STRING && name == QLatin1String("current-ao")) {
            // The first output that worked serves every later deck, which then tries nothing else.
            const char* chosen = *static_cast<char* const*>(change->data);
            if (chosen && *chosen && chosenOutput().isEmpty())
                chosenOutput() = QByteArray(chosen);
        } else if (change->format == MPV_FORMAT_DOUBLE && name == QLatin1String("duration")
                   && (m_state == ProcessingState::ready || m_state == ProcessingState::buffering)) {
            setDuration(millis(*static_cast<const double*>(change->data)));
        }
        break;
    }
    case MPV_EVENT_PLAYBACK_RESTART:
        emitPosition();
        break;
    case MPV_EVENT_IDLE:
        // The source ended in the instant the next one was queued behind it, so libmpv went idle
        // instead of moving on: the queued source starts now, a moment late rather than never.
        if (m_nextQueued && !m_pendingOpen && !m_switching)
            command({"loadfile", m_nextTarget.toUtf8(), "replace"});
        break;
    default:
        break;
    }
}

QCoro::Task<> MpvAudioDeck::openFile(QString path, std::optional<Millis> initialPosition)
{
    // An absolute path never reads as a protocol prefix ("x:...") to libmpv.
    QString absolute = QFileInfo(path).absoluteFilePath();
    co_await open(std::move(absolute), initialPosition);
}

QCoro::Task<> MpvAudioDeck::openUrl(QUrl address, std::optional<Millis> initialPosition)
{
    QString text = address.toString(QUrl::FullyEncoded);
    co_await open(std::move(text), initialPosition);
}

QCoro::Task<> MpvAudioDeck::open(QString source, std::optional<Millis> initialPosition)
{
    if (m_failure)
        throw std::runtime_error(m_failure->toStdString());
    if (!m_handle)
        throw std::runtime_error(AppLocalizations::audioDeckClosed().toStdString());
    if (m_pendingOpen)
        settleOpen(AppLocalizations::audioOpenReplaced());
    m_openWait = std::make_shared<OpenWait>();
    m_pendingOpen = true;
    m_source = source;
    // A new source replaces the playlist, and with it anything queued.
    m_nextQueued = false;
    m_skipAsked = false;
    m_switching = false;
    m_nextSource.clear();
    m_nextRate.reset();
    m_restartAt = initialPosition.value_or(Millis(0));
    m_seekOnLoad.reset();
    m_entryId = -1;
    m_ticker.stop();
    setDuration(std::nullopt);
    setState(ProcessingState::loading);
    refreshPlaying();

    // A source opens paused; play starts it. "start" applies to the next load only since every
    // load sets it.
    int no = 1;
    m_mpv->mpv_set_property(m_handle, "pause", MPV_FORMAT_FLAG, &no);
    const QByteArray start = initialPosition ? "+" + QByteArray::number(seconds(*initialPosition), 'f', 3) : "none";
    m_mpv->mpv_set_property_string(m_handle, "start", start.constData());
    if (!command({"loadfile", source.toUtf8(), "replace"})) {
        unloaded(ProcessingState::idle);
        settleOpen(AppLocalizations::audioOpenFailed(source, QStringLiteral("refused")));
    } else {
        m_loadTimer.start(m_settings.loadLimit);
        emit positionChanged(m_restartAt);
    }

    // Settled before this point (a refused load) or later by an event, the load limit, another open or
    // the deck's end. The deck may be gone once the wait resumes: only locals are read after it.
    // A named awaiter, not a temporary (the co_await rule in the code map): destroyed twice, it would
    // give up the wait's share twice.
    OpenAwaiter awaiter{m_openWait};
    const QString error = co_await awaiter;
    if (!error.isEmpty())
        throw std::runtime_error(error.toStdString());
}

QCoro::Task<> MpvAudioDeck::play()
{
    if (!m_handle)
        co_return;
    if ((m_state == ProcessingState::idle || m_state == ProcessingState::completed) && !m_source.isEmpty()) {
        // Stopped or ended: the source was unloaded, so it is opened again.
        QPointer<MpvAudioDeck> self(this);
        QString source = m_source;
        const Millis start = m_restartAt;
        co_await open(std::move(source), start);
        if (!self || !m_handle)
            co_return;
    }
    int no = 0;
    if (m_mpv->mpv_set_property(m_handle, "pause", MPV_FORMAT_FLAG, &no) < 0)
        co_return;
    // Noted here rather than from libmpv's note of the flag: a play right after a pause leaves the
    // flag as libmpv last reported it, so no note comes.
    m_paused = false;
    refreshPlaying();
}

QCoro::Task<> MpvAudioDeck::pause()
{
    if (!m_handle)
        co_return;
    int yes = 1;
    m_mpv->mpv_set_property(m_handle, "pause", MPV_FORMAT_FLAG, &yes);
    m_paused = true;
    refreshPlaying();
    emitPosition();
}

bool MpvAudioDeck::queueNext(QString source, bool isFile, std::optional<double> rate)
{
    if (!m_handle || m_pendingOpen || m_skipAsked || m_switching
        || (m_state != ProcessingState::ready && m_state != ProcessingState::buffering))
        return false;
    // Only the source that plays stays listed: the queued one is the single entry after it.
    m_nextQueued = false;
    m_nextSource.clear();
    m_nextRate.reset();
    command({"playlist-clear"});
    const QString target = isFile ? QFileInfo(source).absoluteFilePath() : QUrl(source).toString(QUrl::FullyEncoded);
    // The next load starts at its beginning, whatever the last open asked for.
    m_mpv->mpv_set_property_string(m_handle, "start", "none");
    if (!command({"loadfile", target.toUtf8(), "append"}))
        return false;
    m_nextTarget = target;
    m_nextSource = source;
    m_nextRate = rate && *rate > 0 ? rate : std::nullopt;
    m_nextQueued = true;
    return true;
}

void MpvAudioDeck::clearNext()
{
    if (!m_handle || !m_nextQueued || m_skipAsked)
        return;
    m_nextQueued = false;
    m_nextSource.clear();
    m_nextRate.reset();
    command({"playlist-clear"});
}

bool MpvAudioDeck::skipToNext()
{
    if (!m_handle || !m_nextQueued)
        return false;
    if (m_skipAsked || m_switching)
        return true;
    // libmpv may have moved on by itself in this instant (the last song's end): then the queued
    // source already plays, and a second step would end the playlist.
    bool movedOn = false;
    std::int64_t playingEntry = -1;
    if (m_mpv->mpv_get_property(m_handle, "playlist-current-pos", MPV_FORMAT_INT64, &playingEntry) >= 0
        && playingEntry > 0) {
        std::int64_t count = 0;
        movedOn = m_mpv->mpv_get_property(m_handle, "playlist-count", MPV_FORMAT_INT64, &count) >= 0
                  && playingEntry + 1 >= count;
    }
    if (!movedOn && !command({"playlist-next", "force"}))
        return false;
    // libmpv has made the queued source its current entry: clearing the list now would keep that
    // entry but lose this deck's note of it, and the switch would never be reported.
    m_skipAsked = true;
    return true;
}

QCoro::Task<> MpvAudioDeck::stop()
{
    if (!m_handle)
        co_return;
    m_nextQueued = false;
    m_skipAsked = false;
    m_switching = false;
    m_nextSource.clear();
    m_nextRate.reset();
    if (m_pendingOpen)
        settleOpen(AppLocalizations::audioOpenReplaced());
    m_entryId = -1;
    command({"stop"});
    m_restartAt = Millis(0);
    unloaded(ProcessingState::idle);
    emit positionChanged(Millis(0));
}

QCoro::Task<> MpvAudioDeck::seek(Millis position)
{
    if (!m_handle)
        co_return;
    if (m_state == ProcessingState::ready || m_state == ProcessingState::buffering) {
        command({"seek", QByteArray::number(seconds(position), 'f', 3), "absolute+exact"});
        emit positionChanged(position);
    } else if (m_pendingOpen) {
        // Still opening: the source starts there once it is loaded.
        m_seekOnLoad = position;
        m_restartAt = position;
        emit positionChanged(position);
    } else {
        // Nothing loaded: the next play opens the source at this position.
        m_restartAt = position;
        emit positionChanged(position);
    }
}

QCoro::Task<> MpvAudioDeck::setVolume(double volume)
{
    if (!m_handle)
        co_return;
    double level = mpvVolume(volume);
    m_mpv->mpv_set_property(m_handle, "volume", MPV_FORMAT_DOUBLE, &level);
}

QCoro::Task<> MpvAudioDeck::setSpeed(double rate)
{
    if (!m_handle || !(rate > 0))
        co_return;
    double speed = rate;
    m_mpv->mpv_set_property(m_handle, "speed", MPV_FORMAT_DOUBLE, &speed);
}

QCoro::Task<> MpvAudioDeck::dispose()
{
    teardown();
    co_return;
}

std::optional<QString> MpvAudioDeck::property(const char* name) const
{
    if (!m_handle)
        return std::nullopt;
    char* value = m_mpv->mpv_get_property_string(m_handle, name);
    if (!value)
        return std::nullopt;
    QString text = QString::fromUtf8(value);
    m_mpv->mpv_free(value);
    return text;
}

bool MpvAudioDeck::command(std::initializer_list<QByteArray> arguments)
{
    std::vector<const char*> argv;
    for (const QByteArray& argument : arguments)
        argv.push_back(argument.constData());
    argv.push_back(nullptr);
    return m_mpv->mpv_command(m_handle, argv.data()) >= 0;
}

Millis MpvAudioDeck::currentPosition() const
{
    if (m_state == ProcessingState::ready || m_state == ProcessingState::buffering) {
        double at = 0;
        if (m_mpv->mpv_get_property(m_handle, "time-pos", MPV_FORMAT_DOUBLE, &at) >= 0)
            return std::max(Millis(0), millis(at));
    }
    if (m_state == ProcessingState::completed)
        return m_duration.value_or(Millis(0));
    return m_restartAt;
}

void MpvAudioDeck::emitPosition()
{
    if (m_handle)
        emit positionChanged(currentPosition());
}

void MpvAudioDeck::unloaded(ProcessingState state)
{
    m_ticker.stop();
    m_waitingForData = false;
    setDuration(std::nullopt);
    setState(state);
    refreshPlaying();
}

void MpvAudioDeck::settleOpen(const QString& error)
{
    if (!m_pendingOpen)
        return;
    m_pendingOpen = false;
    m_loadTimer.stop();
    std::shared_ptr<OpenWait> wait = std::exchange(m_openWait, nullptr);
    wait->error = error;
    if (std::coroutine_handle<> waiter = std::exchange(wait->waiter, nullptr)) {
        // Resumed from the event loop, never from inside the deck's own event handling or its
        // destructor; the frame keeps the wait alive until then.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
    }
}

void MpvAudioDeck::setState(ProcessingState state)
{
    if (std::exchange(m_state, state) != state)
        emit processingStateChanged(state);
}

void MpvAudioDeck::setDuration(std::optional<Millis> duration)
{
    if (std::exchange(m_duration, duration) != duration)
        emit durationChanged(duration);
}

void MpvAudioDeck::refreshPlaying()
{
    // A stream waiting for data is still meant to play: it buffers, and the position stands still.
    const bool playing =
        m_handle && !m_paused && (m_state == ProcessingState::ready || m_state == ProcessingState::buffering);
    const bool moving = playing && m_state == ProcessingState::ready;
    if (moving && !m_ticker.isActive())
        m_ticker.start();
    else if (!moving)
        m_ticker.stop();
    if (std::exchange(m_playing, playing) != playing) {
        emit playingChanged(playing);
        emitPosition();
    }
}

void MpvAudioDeck::teardown()
{
    if (!m_handle)
        return;
    m_ticker.stop();
    m_loadTimer.stop();
    // Once the callback is cleared no libmpv thread calls into this object again.
    m_mpv->mpv_set_wakeup_callback(m_handle, nullptr, nullptr);
    mpv_handle* handle = std::exchange(m_handle, nullptr);
    m_mpv->mpv_terminate_destroy(handle);
    if (std::exchange(m_playing, false))
        emit playingChanged(false);
    setState(ProcessingState::idle);
    settleOpen(AppLocalizations::audioDeckClosed()); // last: a waiting open may resume into a destructor
}

AudioDeckFactory mpvDeckFactory(MpvDeckSettings settings)
{
    return [settings = std::move(settings)]() -> std::unique_ptr<AudioDeck> {
        return std::make_unique<MpvAudioDeck>(settings);
    };
}

} // namespace fc::audio
