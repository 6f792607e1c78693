#pragma once
// MpvAudioDeck: an AudioDeck on its own libmpv handle.
//
// The first deck made sets up the audio back end: it loads libmpv (MpvLibrary) and reports a back
// end that cannot be loaded as a caught error to crash reporting, once per process. Every handle
// gets the back end's options (no configuration files, no terminal, no video, idle between files,
// pitch kept when the speed changes). A deck whose handle cannot be made or set up is a failed deck:
// every open throws with the reason, the other operations do nothing.
//
// libmpv calls the wakeup callback on its own threads; the callback only posts one queued drain to
// the deck, and the drain (UI thread) reads events until none is left. The deck never calls libmpv
// from the callback.
//
// States: idle → loading → ready (→ buffering while a stream waits for data) → completed at the
// natural end. Stop and the end both unload the source; a later play opens it again (from the
// position last sought, else from the start). An open that is still loading after the load limit
// fails with the time-out message and leaves the deck idle.
//
// Volume is linear gain 0..1, given to libmpv's cubic volume as 100·∛gain.

#include "audio/decks/audio_deck.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTimer>

#include <atomic>
#include <coroutine>
#include <memory>
#include <cstdint>
#include <optional>
#include <utility>

struct mpv_handle;
struct mpv_event;

namespace fc::audio {

struct MpvLibrary;

struct MpvDeckSettings {
    // libmpv's audio output ("null" in tests, "pcm" to render into a file). Empty: the first such deck
    // tries libmpv's outputs in its own order, and every later one uses the output that worked.
    QByteArray audioOutput;
    // Further options set before the handle starts (for example "ao-pcm-file").
    QList<std::pair<QByteArray, QByteArray>> options;
    // An open that has not loaded by then fails.
    Millis loadLimit{15'000};
};

class MpvAudioDeck final : public AudioDeck {
    Q_OBJECT
public:
    explicit MpvAudioDeck(MpvDeckSettings settings = {}, QObject* parent = nullptr);
    ~MpvAudioDeck() override;

    QCoro::Task<> openFile(QString path, std::optional<Millis> initialPosition) override;
    QCoro::Task<> openUrl(QUrl address, std::optional<Millis> initialPosition) override;
    QCoro::Task<> play() override;
    QCoro::Task<> pause() override;
    QCoro::Task<> stop() override;
    QCoro::Task<> seek(Millis position) override;
    QCoro::Task<> setVolume(double volume) override;
    QCoro::Task<> setSpeed(double rate) override;
    QCoro::Task<> dispose() override;
    bool queueNext(QString source, bool isFile, std::optional<double> rate = std::nullopt) override;
    void clearNext() override;
    bool skipToNext() override;

    bool isPlaying() const override { return m_playing; }
    ProcessingState processingState() const override { return m_state; }
    std::optional<Millis> duration() const override { return m_duration; }

    // Why the deck cannot play at all (no back end, a handle that failed to start), or none.
    std::optional<QString> failure() const { return m_failure; }
    // The handle's value of a property as text (diagnostics and tests), or none.
    std::optional<QString> property(const char* name) const;

    // The linear gain 0..1 as libmpv's cubic volume 0..100.
    static double mpvVolume(double gain);
    // The output the first deck without one settled on (empty until then); process-wide.
    static QByteArray& chosenOutput();

private:
    // The outcome of one open, shared by the deck and the coroutine waiting for it.
    struct OpenWait {
        std::optional<QString> error; // empty text: loaded
        std::coroutine_handle<> waiter;
    };
    struct OpenAwaiter {
        std::shared_ptr<OpenWait> wait;
        bool await_ready() const noexcept { return wait->error.has_value(); }
        void await_suspend(std::coroutine_handle<> handle) noexcept { wait->waiter = handle; }
        QString await_resume() const { return *wait->error; }
    };

    static void wakeup(void* deck);
    void drain();
    void handle(const mpv_event& event);
    QCoro::Task<> open(QString source, std::optional<Millis> initialPosition);
    void settleOpen(const QString& error);
    bool command(std::initializer_list<QByteArray> arguments);
    Millis currentPosition() const;
    void emitPosition();
    void unloaded(ProcessingState state);
    void setState(ProcessingState state);
    void setDuration(std::optional<Millis> duration);
    void refreshPlaying();
    void teardown();

    MpvDeckSettings m_settings;
    const MpvLibrary* m_mpv = nullptr;
    mpv_handle* m_handle = nullptr;
    std::optional<QString> m_failure;
    std::atomic<bool> m_drainPosted{false};

    QString m_source;                   // the last source opened, for a play after stop or the end
    Millis m_restartAt{0};              // where that play starts
    std::optional<Millis> m_seekOnLoad; // a seek asked for while the source opens
    bool m_pendingOpen = false;
    std::shared_ptr<OpenWait> m_openWait;
    std::int64_t m_entryId = -1;        // libmpv's playlist entry of the current source
    QTimer m_loadTimer;
    QTimer m_ticker;                    // position events while playing

    ProcessingState m_state = ProcessingState::idle;
    std::optional<Millis> m_duration;
    bool m_paused = true;
    bool m_waitingForData = false;
    bool m_playing = false;
    bool m_probing = false; // this deck finds the output for the ones after it
    QString m_nextSource;   // queued to follow the current source
    QString m_nextTarget;   // the same, as libmpv was given it
    std::optional<double> m_nextRate; // its rate, set as libmpv starts it
    bool m_nextQueued = false;
    bool m_skipAsked = false; // skipToNext asked libmpv to move on; its start has not come yet
    bool m_switching = false; // the queued source has started and is loading
};

// Makes MpvAudioDeck decks with these settings.
AudioDeckFactory mpvDeckFactory(MpvDeckSettings settings = {});

} // namespace fc::audio
