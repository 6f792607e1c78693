#pragma once
// CountInPlayer: plays a break's count-in on a deck of its own.
//
// The count-in is rendered as one sound (the beep shipped with the application at each time of the
// schedule, silence between) and opened before it is needed, paused at its start; starting it is
// then a seek and a play, and every beep falls where the schedule puts it on the audio clock
// instead of on timers that drift. The sound begins kLead before the first beep, not at the
// schedule's 0, so however long the break, the sound is as long as its beeps: a start before the
// sound's beginning plays it once its beginning is reached. A count-in asked to start while it
// still opens starts where it would stand by then. A beep sound that cannot be read leaves the
// count-in silent; no failure reaches the caller.
//
// A count-in with an end lasts exactly until then, where the next song is to start, and may carry
// that song (its follower): queued on the deck behind the sound, the deck opens it ahead and goes on
// into it with the sound's last sample, on the same output and so on the same clock as the beeps,
// however long the output takes to sound, and plays it at its own rate from its first sample.
// The deck then belongs to the song: the caller takes it, and the next count-in gets a deck of its
// own.
//
// Everything runs on the UI thread.

#include "audio/decks/audio_deck.h"
#include "audio/breaks/count_in_track.h"
#include "util/time/clock.h"

#include <QMetaObject>
#include <QString>
#include <QTemporaryFile>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fc::audio {

class CountInPlayer {
public:
    // The beep shipped with the application (resources/sounds/beep.wav).
    static inline const QString kBeepAsset = QStringLiteral(":/assets/sounds/beep.wav");
    static constexpr std::int64_t kSameStartMs = 100;
    // The sound runs this long before its first beep (the output is going by then).
    static constexpr Millis kLead{1'000};

    // `scheduler` must outlive the player.
    CountInPlayer(AudioDeckFactory factory, Scheduler& scheduler, QString asset = kBeepAsset);
    ~CountInPlayer();
    CountInPlayer(const CountInPlayer&) = delete;
    CountInPlayer& operator=(const CountInPlayer&) = delete;

    // A song that follows a count-in: where the deck opens it, the rate it plays at, and what tells
    // it from another (the queue entry and its song).
    struct Follower {
        QString source;
        bool isFile = false;
        double rate = 1.0;
        std::string key;
    };

    // Renders the count-in with a beep at each of `offsetsMs`, lasting until `endMs` when given, and
    // opens it, paused at its start; nothing when that count-in is already there or on its way. An
    // empty schedule plays nothing.
    void prepare(std::vector<std::int64_t> offsetsMs, std::optional<std::int64_t> endMs = std::nullopt);
    // Plays the count-in of `offsetsMs` and `endMs` (prepared first if it is another) from `at`, its
    // own time; nothing when that count-in already sounds within kSameStartMs of there.
    void start(std::vector<std::int64_t> offsetsMs, Millis at, std::optional<std::int64_t> endMs = std::nullopt);
    // Silences it where it stands; start plays it again. A follower the deck has gone on into stops
    // with it.
    void pause();
    // The song that follows the count-in's end (none: nothing does). The same follower (by key) with
    // another rate only changes the rate; another follower replaces it, and one the deck has gone on
    // into already falls silent.
    void follow(std::optional<Follower> next);
    // Called (from the event loop) once the deck has gone on into the follower.
    void setFollowedCallback(std::function<void()> followed) { m_followed = std::move(followed); }
    // The follower waits behind a count-in that sounds: the deck goes on into it by itself.
    bool followerComing() const;
    // The deck once it has gone on into the follower and plays it, for the song's player to keep;
    // none otherwise.
    std::unique_ptr<AudioDeck> takeFollowed();
    // Releases the deck and the rendered sound.
    void dispose();

    // The schedule prepared last.
    const std::vector<std::int64_t>& offsets() const { return m_offsets; }
    AudioDeck* deck() const { return m_deck.get(); }

private:
    AudioDeck* ensureDeck();
    QCoro::Task<> open(std::uint64_t generation, QString path);
    // Queues the follower behind the opened count-in, unless it is there already.
    void queueFollower();
    void onNextStarted();
    // Plays the opened count-in from `at`, its own time: now, or once the sound's beginning is there.
    void startFrom(Millis at);
    // Plays the sound from `position` in it.
    QCoro::Task<> playFrom(Millis position);
    const std::optional<PcmSound>& beep();

    AudioDeckFactory m_factory;
    Scheduler& m_scheduler;
    const Clock& m_clock;
    QString m_asset;
    std::optional<std::optional<PcmSound>> m_beep; // read once; none inside: the sound is unreadable
    std::vector<std::int64_t> m_offsets;
    std::optional<std::int64_t> m_endMs;
    std::unique_ptr<QTemporaryFile> m_file;
    std::unique_ptr<AudioDeck> m_deck;
    QMetaObject::Connection m_deckLink;
    double m_deckRate = 1.0; // the deck's rate: the last follower's once the deck went on into it
    Millis m_soundStart{0};            // where in the count-in the opened sound's first sample lies
    std::unique_ptr<Timer> m_waitStart; // a start that waits for the sound's beginning
    std::uint64_t m_generation = 0;
    bool m_open = false;
    bool m_atStart = false; // opened and not played since
    // A start asked for while the count-in opens: where, and when it was asked.
    std::optional<std::pair<Millis, Millis>> m_pendingStart;
    // The last start: where in the count-in, and when.
    std::optional<std::pair<Millis, Millis>> m_running;
    std::optional<Follower> m_follower;
    bool m_followerQueued = false; // behind the opened count-in on the deck
    bool m_followerPlays = false;  // the deck has gone on into it
    std::function<void()> m_followed;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace fc::audio
