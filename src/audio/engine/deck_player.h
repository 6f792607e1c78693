#pragma once
// DeckPlayer: the master's local deck of uploaded songs.
//
// The deck is made on first use, so a device that never plays never loads the audio back end. A
// song opens from the audio cache when its blob is there, else it streams from the server; an open
// that takes longer than kOpenLimit fails with the time-out text, and a failed load leaves the
// state not loading with its error. A deck that must fall silent while the next item starts is
// retired to the fader, which fades it out and disposes of it; a fresh deck takes its place.
//
// The next uploaded song in line is queued on the deck while a song plays (preload): the deck opens
// it ahead and plays it right after the current song's last sample, on the same output, so the two
// follow each other without a gap (the `nextStarted` hook tells when). A song cut short by its fade
// or by the user skips to the queued one at once; its load lasts until the deck has switched (the
// switch is the deck's own, reported later), and a deck that does not switch has the song opened
// afresh.
//
// The song after a break's count-in plays on the count-in's deck (BreakRunner): the break's end hands
// that deck over, and it becomes this player's deck with the song as its queued one, already playing.
//
// Deck seeks run one after another; while the song plays each is made silent and the volume comes
// back in three kDeclickStep steps to the fade's gain, so a jump does not click.
//
// The deck's events reach the state here: its position (held against a local seek) and duration
// while not loading, its playing flag (held against a local play or pause). Each position event
// then goes to the `positionStep` hook (the fade), and the deck's completion on the master to the
// `completed` hook.

#include "audio/decks/audio_deck.h"
#include "audio/engine/engine_core.h"
#include "audio/engine/serial_chain.h"
#include "audio/decks/transition_fader.h"

#include <QList>
#include <QMetaObject>
#include <QObject>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace fc::audio {

class DeckPlayer final : public QObject {
public:
    static constexpr Millis kOpenLimit{15'000};
    static constexpr Millis kDeclickStep{10}; // one step of the volume ramp after a seek

    struct Hooks {
        std::function<void(Millis position)> positionStep; // every position event while not loading
        std::function<void()> completed;                   // the deck played its song to the end (master)
        std::function<void()> nextStarted;                 // the queued song followed the one that ended
        std::function<void(double rate)> rateApplied;      // a load set the deck's rate to the item's speed
        std::function<void()> cacheArrived;                // the song still opening from its address is cached now
        std::function<void()> outputUnavailable;           // the deck found no sound output to play to (master)
    };
    // How often a song opening from its address looks for its file in the cache.
    static constexpr Millis kCacheWatchStep{1'000};
    // A queued song the deck has not switched to by then is opened afresh.
    static constexpr Millis kSwitchLimit{3'000};
    struct SwitchWait;

    DeckPlayer(EngineCore& core, Hooks hooks);
    ~DeckPlayer() override;

    // The deck of the current song (none before the first), and the one fading out.
    AudioDeck* deck() const { return m_deck.get(); }
    AudioDeck* fadingDeck() const { return m_fader.fading(); }
    // The deck plays or holds a source.
    bool busy() const;

    // Loads an uploaded song (from the cache, else streamed) at `startAtMs` (0: its start), showing
    // it playing with `autoplay`; once open it plays if the load's play intent holds then (a play or
    // pause may come while it opens). A failure ends in the state's error. Steps after a newer load
    // do nothing.
    QCoro::Task<> load(protocol::Ptr<protocol::QueueItem> item, std::uint64_t generation, bool autoplay,
                       std::int64_t startAtMs, std::optional<QString> statusNote);
    // Queues `next` on the deck to follow the song that plays, unless it is queued already; none (or
    // a song that is not uploaded) clears the queue.
    void preload(protocol::Ptr<protocol::QueueItem> next);
    // While the load of `generation` still opens from the address, looks for the blob in the cache
    // and calls the cacheArrived hook once it is there.
    QCoro::Task<> watchCache(std::uint64_t generation, std::string itemId, QString sha);
    // The song after a break went on from the count-in on the count-in's deck: that deck is this
    // player's now (the idle one goes), with `item` as the queued song it already plays, so the
    // item's load takes it over playing instead of opening it.
    void adoptFollowed(std::unique_ptr<AudioDeck> deck, const protocol::Ptr<protocol::QueueItem>& item);
    // The item queued on the deck, if any (for observation).
    const std::optional<std::string>& queuedItemId() const { return m_queuedItemId; }
    // Stops and unloads the deck, if there is one; failures are ignored.
    QCoro::Task<> stop();
    QCoro::Task<> play();
    QCoro::Task<> pause();
    // Seeks after the seeks before it, de-clicked while playing.
    QCoro::Task<> seekDeclicked(Millis position);
    // Rewinds the song to its start and plays it again (`play`) or leaves it paused there; failures
    // are ignored.
    QCoro::Task<> restart(bool play);
    // Hands the deck to the fader, which fades it from the fade's gain to silence over `fade`.
    void retire(Millis fade);
    // Hurries a fade in progress on the fader.
    void expediteFade() { m_fader.expedite(); }
    // Releases the deck and the one fading; the player is going away.
    void dispose();

private:
    AudioDeck& ensureDeck();
    void attachStreams();
    void detachStreams();
    // Opens the source on the deck, failing with the time-out text after kOpenLimit.
    QCoro::Task<> openWithLimit(AudioDeck& deck, QString source, bool isFile, std::optional<Millis> start);
    QCoro::Task<> seekStep(Millis position);
    QCoro::Task<> queueOnDeck(std::uint64_t generation, protocol::Ptr<protocol::QueueItem> item);
    // `item` is the song queued on the deck.
    bool isQueued(const protocol::QueueItem& item) const;
    // Takes the queued song for the load: true once the deck plays it (at once when it went on into
    // it by itself), false when the deck cannot switch or has not switched within kSwitchLimit.
    QCoro::Task<bool> switchToQueued();
    // A switch still awaited ends unswitched (a newer load, the deck retired or released).
    void abandonSwitch();
    // The switched song's rate, state and play or pause as the intent says now.
    void finishAdoption(double speed);
    void onNextStarted();
    void forgetQueued();

    EngineCore& m_core;
    Hooks m_hooks;
    std::unique_ptr<AudioDeck> m_deck;
    QList<QMetaObject::Connection> m_deckLinks;
    TransitionFader m_fader;
    SerialChain m_seekChain;

    std::optional<std::string> m_queuedItemId; // queued on the deck
    std::optional<std::string> m_queuedTrackKey;
    double m_queuedSpeed = 1.0;
    std::uint64_t m_queueGeneration = 0;
    bool m_queuedStarted = false;         // the deck plays the queued song already
    std::shared_ptr<SwitchWait> m_switch; // a load waits for the deck to switch to its song
};

} // namespace fc::audio
