#pragma once
// BreakRunner: the breaks between songs on the master: the countdown clock, the count-in beeps, the
// clap wait and the break music (filler), with the lead-in that rises under the song before.
//
// A timed break counts down in kTick steps on a pausable clock and ends when its length has run
// out; its count-in beeps fall one interval apart, the last one interval before the end. A clap
// break listens (only on the master, only while playing) until a clap or until its length runs
// out, then counts in with 800 ms beeps and ends. The count-in plays as one prepared sound on the
// audio clock (CountInPlayer), ready before the break needs it. A microphone that is denied or fails only clears
// `clapListening`: a break with a length still ends by time, one without waits for next or play.
//
// The song after a break waits behind the count-in on the count-in's deck (the follower) and starts
// with the count-in's last sample, so it lands one beat after the last beep on the audio clock, not
// when the engine has asked the room for it and opened it. A break whose time is up while its
// follower is about to start ends once it has (kFollowGrace at most); its end hands the deck that
// plays the song over to the song's player before the engine moves on.
//
// Filler music plays under breaks whose mode is filler or absent: started when the break loads (or
// adopted from the lead-in that rose under the song before), faded in by the countdown, tailed out
// under the next song. The runner publishes `fillerActive` and `clapListening` in the state; the end
// of a break reports and asks the engine for what follows.

#include "audio/breaks/count_in_player.h"
#include "audio/engine/engine_core.h"
#include "audio/breaks/filler_engine.h"

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fc::audio {

class ClapListener;

// A pausable countdown of a break: elapsed = what earlier runs accumulated, plus the current run.
class SpacerClock {
public:
    void start(Millis duration, Millis elapsed, Millis now)
    {
        m_duration = duration;
        m_runStart = now;
        m_accumulated = elapsed;
        m_running = true;
    }
    // Folds the current run in and stops; the elapsed time.
    Millis pause(Millis now)
    {
        if (m_running) {
            m_accumulated += now - m_runStart;
            m_running = false;
        }
        return m_accumulated;
    }
    void stop() { m_running = false; }
    Millis elapsed(Millis now) const { return m_accumulated + (m_running ? now - m_runStart : Millis(0)); }
    bool running() const { return m_running; }

private:
    Millis m_duration{0};
    Millis m_runStart{0};
    Millis m_accumulated{0};
    bool m_running = false;
};

class BreakRunner {
public:
    static constexpr Millis kTick{100};
    // How long a break whose time is up waits for its follower to start.
    static constexpr Millis kFollowGrace{1'000};

    struct Hooks {
        // The break has ended with `item`'s song playing on `deck`, which went on into it from the
        // count-in: the deck is the song's from now on.
        std::function<void(std::unique_ptr<AudioDeck> deck, const protocol::Ptr<protocol::QueueItem>& item)> songFollows;
    };

    BreakRunner(EngineCore& core, Hooks hooks);
    ~BreakRunner();

    // The break item is now the active one (the deck has stopped): shows it at `startAtMs` and, with
    // `autoplay`, counts down with its music or listens for a clap; then reports.
    void load(const protocol::Ptr<protocol::QueueItem>& item, bool autoplay, std::int64_t startAtMs);
    // Play on a break: the countdown from the shown position, or the clap wait; the music resumes.
    void play();
    // Pauses the countdown and shows where it stood.
    void pause();
    // Moves the countdown; false for a clap break, which ignores seeks.
    bool seek(Millis position);
    // The break starts over from zero (listening again, or counting down with its music from the
    // start), or waits at zero in silence; then reports.
    void restart(bool play);
    // `next` during a break: a break whose music plays ends as if it had run out (true); otherwise
    // the clap wait stops and the caller advances (false).
    bool skip();
    // The break has run out: its music tails out, the song that went on from the count-in is handed
    // over, the state shows the end, reports and advances.
    void finish();
    // The item after the break shown (none: nothing known, or it is not an uploaded song): it waits
    // behind the count-in, to start with the count-in's end.
    void follow(const protocol::Ptr<protocol::QueueItem>& next);
    // The break's length (0 when the state holds no break).
    Millis length() const;

    void stopCountdown();
    // What comes after the break (or the song before a break) takes over: the music falls under a
    // song, goes on when a lead-in's break comes, else stops. Stops the clap wait.
    void handOver(const protocol::QueueItem* next);
    // The transport pauses or plays again (`onBreak`: the active item is a break).
    void pauseMusic(bool onBreak);
    void resumeMusic(bool onBreak);
    // The role is lost: countdown, clap wait and music stop.
    void stopAll();
    // A new load: a lead-in begun for the item before may start again for the next one.
    void forgetLeadIn() { m_leadInItemId.reset(); }
    // The song's fade drives the lead-in: `songVolume` below 1 while a fade runs with
    // `remainingFade` left.
    void driveLeadIn(Millis remainingFade, double songVolume);
    // Publishes `fillerActive` from the music and the transport.
    void syncFlags();
    // Releases the clap listener and the filler; the player is going away.
    void dispose();

    // The filler, once made (for observation).
    FillerEngine* fillerIfMade() const { return m_filler.get(); }
    // Called whenever a count-in starts, with its schedule (ms from its start) and where in it it
    // starts (tests).
    using CountInProbe = std::function<void(const std::vector<std::int64_t>& offsetsMs, Millis from)>;
    void setCountInProbe(CountInProbe probe) { m_countInProbe = std::move(probe); }

private:
    void startCountdown(Millis length, Millis elapsed);
    Millis pauseCountdown();
    void tick();
    // The beeps of the countdown of the break shown, from `elapsed` on (the ones at or before it
    // have sounded), in ms from the break's start.
    std::vector<std::int64_t> countdownBeeps(Millis length, Millis elapsed) const;
    CountInPlayer& countIn();
    void startCountIn(std::vector<std::int64_t> offsets, Millis from, Millis end);
    void silenceCountIn();
    // The break's time is up: it ends, or waits (kFollowGrace at most) for its follower to start.
    void timeUp();
    void onFollowed();
    QCoro::Task<> resolveFollower(std::uint64_t generation, protocol::Ptr<protocol::QueueItem> next);
    // Nothing follows the count-in (a follower still being looked up is dropped too).
    void forgetFollower();

    ClapListener& clap();
    bool clapRunning() const;
    void startClapWait(const protocol::QueueItem& item, Millis length);
    void onClapDetected();
    void onClapUnavailable(const QString& reason);
    void runCountInThenAdvance();
    void stopClapWait();

    FillerEngine& filler();
    Millis remaining() const;
    bool prepareMusic(const protocol::QueueItem& item);
    void startMusic(const protocol::Ptr<protocol::QueueItem>& item, bool adoptLeadIn, Millis rest);

    EngineCore& m_core;
    Hooks m_hooks;

    SpacerClock m_clock;
    std::unique_ptr<Timer> m_timer;
    std::unique_ptr<CountInPlayer> m_countIn;
    CountInProbe m_countInProbe;
    protocol::Ptr<protocol::QueueItem> m_followerItem; // the song behind the count-in
    std::uint64_t m_followGeneration = 0;
    std::unique_ptr<Timer> m_followWait; // the time is up; the follower is about to start
    bool m_ended = false;                // the break shown has ended
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

    std::unique_ptr<ClapListener> m_clapListener;
    std::unique_ptr<Timer> m_clapTimeout;
    std::unique_ptr<Timer> m_clapCountInEnd; // while set, a clap's count-in runs

    std::unique_ptr<FillerEngine> m_filler;
    std::optional<std::string> m_leadInItemId;
};

} // namespace fc::audio
