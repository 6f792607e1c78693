/*
 * Takes a break from loading to the advance to the next item. Loading, playing or restarting
 * begins either a ticking countdown or a clap wait, and both lead to `finish`, usually by way of
 * `timeUp`, which may first wait for the song behind the count-in. The item, position and flags
 * live in the engine's state, so the helpers read the break from there and the state must be set
 * before they run. Count-in, clap listener and filler are made on first use, so a null pointer
 * means there is nothing to stop. Timers that may be inside their own callback go through
 * `retireLater` instead of being destroyed on the spot.
 */
#include "audio/engine/break_runner.h"

#include "audio/breaks/clap_listener.h"
#include "audio/breaks/count_in.h"
#include "audio/engine/engine_steps.h"
#include "audio/rules/queue_advance.h"
#include "util/detached_task.h"
#include "util/library/tempo.h"
#include "util/log.h"
#include "util/time/pause.h"

#include <algorithm>

namespace fc::audio {

using protocol::Ptr;
using protocol::QueueItem;

namespace {

constexpr Millis kCountInSpacing{800};

std::int64_t spacerBeepsOf(const QueueItem* item)
{
    return item ? countInBeepsOf(item->spacer().get()) : 0;
}

// A break without a mode plays filler music whenever some is configured.
bool spacerUsesFiller(const QueueItem& item)
{
    return !item.spacer() || !item.spacer()->mode() || *item.spacer()->mode() == protocol::SpacerMode::filler;
}

// The count-in after a clap: a beep every 800 ms from the clap on.
std::vector<std::int64_t> clapCountIn(std::int64_t beeps)
{
    std::vector<std::int64_t> offsets;
    // Three beeps give 0, 800 and 1600. The callers end the count-in at beeps × 800 = 2400, one
    // spacing after the last beep. A count of 0 or less gives an empty list.
    for (std::int64_t k = 0; k < beeps; ++k)
        offsets.push_back(k * kCountInSpacing.count());
    return offsets;
}

// Gives null when a song comes next, so that a lead-in rises only ahead of a break.
Ptr<QueueItem> upcomingLinearSpacer(const protocol::Room& room)
{
    Ptr<QueueItem> next = upcomingLinearItem(room);
    return next && next->kind() == protocol::QueueItemKind::spacer ? next : nullptr;
}

} // namespace

BreakRunner::BreakRunner(EngineCore& core, Hooks hooks)
    : m_core(core)
    , m_hooks(std::move(hooks))
{
}

BreakRunner::~BreakRunner()
{
    *m_alive = false;
    // `dispose` does not touch the countdown's timer, so it is stopped here.
    stopCountdown();
    dispose();
}

// ---- loading and transport ----------------------------------------------------------------------------------

void BreakRunner::load(const Ptr<QueueItem>& item, bool autoplay, std::int64_t startAtMs)
{
    stopCountdown();
    forgetFollower();
    m_ended = false;
    // Stops whatever music does not belong to this break but leaves its own lead-in playing; the
    // branches below must then adopt that lead-in or stop it.
    const bool adoptLeadIn = prepareMusic(*item);

    const auto& spacer = item->spacer();
    const bool clap = spacer && spacer->mode() == protocol::SpacerMode::clap;
    const std::int64_t length = spacerLengthMs(spacer.get());
    // A clap break begins at 0 whatever was asked. Otherwise the start is kept inside the break:
    // with a length of 8000, a start of 9500 becomes 8000 and the first tick finds the time up.
    // The inner `max` keeps the upper bound from falling below the lower one if the length is
    // negative.
    const std::int64_t start = clap ? 0 : std::clamp<std::int64_t>(startAtMs, 0, std::max<std::int64_t>(length, 0));
    m_core.load.startRun();
    // Has to come before the calls below: `countdownBeeps` takes the number of beeps from the item
    // in the state, and `startClapWait` updates this state.
    m_core.set(PlayerState(PlayerState::Fields{
        .item = item,
        .support = PlaybackSupport::spacer,
        .loading = false,
        .playing = autoplay,
        .playlistPlaying = true,
        .position = Millis(start),
        .duration = clap && length < 1 ? std::nullopt : std::optional(Millis(length)),
        .speed = m_core.state().speed(),
    }));
    // The count-in is ready before the break needs it.
    if (!clap)
        countIn().prepare(countdownBeeps(Millis(length), Millis(start)), length);
    if (autoplay) {
        if (!clap) {
            startCountdown(Millis(length), Millis(start));
            startMusic(item, adoptLeadIn, Millis(length - start));
        } else {
            startClapWait(*item, Millis(length));
        }
    } else {
        if (clap)
            log::line(QStringLiteral("[clap] break loaded but transport is PAUSED \u2014 press play to start listening"));
        // The lead-in that `prepareMusic` kept has no running break to join. Without a next item
        // `handOver` stops it.
        if (adoptLeadIn)
            handOver(nullptr);
    }
    syncFlags();
    m_core.pushState();
}

// The countdown is built anew from the position in the state, where `pause` left it, and beeps
// that have already sounded are not scheduled again.
void BreakRunner::play()
{
    const Ptr<QueueItem> item = m_core.state().item();
    if (!isClapBreak(item.get()))
        startCountdown(length(), m_core.state().position());
    else
        startClapWait(*item, length());
    // Comes after `startCountdown`, since music started here lasts for `remaining()`, which reads
    // the clock just set.
    resumeMusic(true);
}

void BreakRunner::pause()
{
    const Millis elapsed = pauseCountdown();
    // The clock can pass the end between two ticks: paused at 8040 ms in a break of 8000, the
    // position shows 8000.
    m_core.update({.position = std::min(elapsed, length())});
}

bool BreakRunner::seek(Millis position)
{
    if (isClapBreak(m_core.state().item().get()))
        return false;
    if (m_core.state().playing()) {
        startCountdown(length(), position);
    } else {
        // Starting and pausing at the same moment only stores the new position in the clock, as
        // the run adds 0 ms. No ticks or beeps begin, and `remaining` counts from the new place.
        m_clock.start(length(), position, m_core.now());
        m_clock.pause(m_core.now());
    }
    return true;
}

void BreakRunner::restart(bool play)
{
    const Ptr<QueueItem> item = m_core.state().item();
    stopCountdown();
    stopClapWait();
    // `follow` turns away songs for a break that has ended, so a break that starts over must clear
    // this.
    m_ended = false;
    m_core.update({.playing = play, .position = Millis(0)});
    if (play && isClapBreak(item.get())) {
        startClapWait(*item, length());
    } else if (play) {
        startCountdown(length(), Millis(0));
        // The music of the earlier run goes first, so that `startMusic` begins afresh for the
        // whole length.
        if (m_filler)
            m_filler->stop();
        startMusic(item, false, length());
    } else {
        // `stopCountdown` leaves the beeps sounding, so waiting in silence needs this call as
        // well.
        silenceCountIn();
        if (m_filler)
            m_filler->stop();
    }
    syncFlags();
    m_core.pushState();
}

bool BreakRunner::skip()
{
    // A break whose music plays ends as if it had run out, so the music tails out under what follows.
    if (m_filler && m_filler->isActive() && m_filler->phase() == FillerPhase::spacer) {
        finish();
        return true;
    }
    stopClapWait();
    return false;
}

void BreakRunner::finish()
{
    if (!m_core.isMaster())
        return;
    retireLater(std::move(m_followWait));
    // The song that went on from the count-in plays on the count-in's deck, which is the song's now.
    // Otherwise nothing may go on from the count-in any more: what comes next loads as usual.
    std::unique_ptr<AudioDeck> followed = m_countIn ? m_countIn->takeFollowed() : nullptr;
    const Ptr<QueueItem> followedItem = followed ? m_followerItem : nullptr;
    if (!followed && m_countIn && m_countIn->followerComing())
        silenceCountIn(); // ended before its follower started
    // Must stay below the lines that take the deck and the item, because it clears
    // `m_followerItem` and the count-in's follower.
    forgetFollower();
    // From here on `follow` refuses songs, so a late call cannot put one behind a count-in that is
    // over.
    m_ended = true;
    stopCountdown();
    stopClapWait();
    if (m_filler)
        m_filler->beginTailOut();
    // The last tick may lie past the end and a skipped break stops short of it; either way the
    // state shows exactly the length.
    m_core.update({.position = length()});
    syncFlags();
    m_core.pushState();
    if (followed && m_hooks.songFollows)
        m_hooks.songFollows(std::move(followed), followedItem);
    m_core.advance();
}

void BreakRunner::follow(const Ptr<QueueItem>& next)
{
    const bool onBreak = m_core.isMaster() && !m_ended && m_core.state().support() == PlaybackSupport::spacer;
    if (!onBreak || !next || !dynamic_cast<const protocol::UploadTrack*>(next->track().get())) {
        forgetFollower();
        return;
    }
    // The new number makes earlier lookups stale: if lookup 5 ends after lookup 6 has begun, it
    // finds 6 in the member and drops its result.
    startDetached(resolveFollower(++m_followGeneration, next), QStringLiteral("count-in follower"));
}

QCoro::Task<> BreakRunner::resolveFollower(std::uint64_t generation, Ptr<QueueItem> next)
{
    const std::weak_ptr<bool> alive = m_alive;
    // The cast relies on `follow` having checked the track's type before it starts this lookup.
    const auto& upload = static_cast<const protocol::UploadTrack&>(*next->track());
    QCoro::Task<SongSource> lookup =
        uploadedSongSource(m_core.in.seams.blobStore, m_core.httpBase(), QString::fromStdString(upload.blobSha()));
    const SongSource song = co_await std::move(lookup);
    // The runner may be gone after the wait. `alive` is a local copy and is tested first, because
    // `m_followGeneration` is a member and may be read only while the runner exists.
    if (alive.expired() || generation != m_followGeneration)
        co_return;
    m_followerItem = next;
    countIn().follow(CountInPlayer::Follower{.source = song.source,
                                             .isFile = song.isFile,
                                             .rate = playableSpeed(next->speedMultiplier()),
                                             .key = next->id() + '\n' + trackKeyOf(next.get()).value_or(std::string())});
}

void BreakRunner::forgetFollower()
{
    ++m_followGeneration;
    m_followerItem.reset();
    if (m_countIn)
        m_countIn->follow(std::nullopt);
}

Millis BreakRunner::length() const
{
    const auto& item = m_core.state().item();
    return item ? Millis(spacerLengthMs(item->spacer().get())) : Millis(0);
}

// ---- the countdown ------------------------------------------------------------------------------------------

void BreakRunner::startCountdown(Millis length, Millis elapsed)
{
    // Lets a running countdown be started again, as `seek` does, without the old timer ticking
    // beside the new one.
    stopCountdown();
    m_clock.start(length, elapsed, m_core.now());
    // Offsets count from the break's start and not from now, so `elapsed` goes along to tell where
    // in the schedule to begin.
    startCountIn(countdownBeeps(length, elapsed), elapsed, length);
    m_timer = m_core.scheduler().repeating(kTick, [this] { tick(); });
}

void BreakRunner::stopCountdown()
{
    // The count-in's last beep may still sound as the break ends: it is left to finish.
    m_clock.stop();
    // May run inside the countdown's own tick, or inside the wait for the follower.
    retireLater(std::move(m_timer));
    retireLater(std::move(m_followWait));
}

Millis BreakRunner::pauseCountdown()
{
    const Millis elapsed = m_clock.pause(m_core.now());
    retireLater(std::move(m_timer));
    retireLater(std::move(m_followWait));
    silenceCountIn();
    return elapsed;
}

void BreakRunner::tick()
{
    const Millis elapsed = m_clock.elapsed(m_core.now());
    // Comes before the test for the end, so the music gets its last countdown value before
    // `finish` begins the tail.
    if (m_filler)
        m_filler->applySpacerEnvelope(elapsed, length());
    if (elapsed < length())
        m_core.update({.position = elapsed});
    else
        timeUp();
}

void BreakRunner::timeUp()
{
    // The countdown goes on ticking during the wait. Without this test every tick would start the
    // grace period again, and with 100 ms ticks its 1000 ms could not run out while the follower
    // is still coming.
    if (m_followWait)
        return;
    // The song goes on from the count-in's sound by itself, on the audio clock, and the break ends
    // once it has: the song is then handed over playing.
    if (m_countIn && m_countIn->followerComing()) {
        m_followWait = m_core.scheduler().singleShot(kFollowGrace, [this] { finish(); });
        return;
    }
    finish();
}

void BreakRunner::onFollowed()
{
    // A follower that starts before the time is up changes nothing here; the break is then ended
    // by way of `timeUp`.
    if (m_followWait)
        finish();
}

std::vector<std::int64_t> BreakRunner::countdownBeeps(Millis length, Millis elapsed) const
{
    const auto& item = m_core.state().item();
    const std::int64_t beeps = countInBeepsOf(item ? item->spacer().get() : nullptr);
    std::vector<std::int64_t> offsets;
    if (beeps <= 0)
        return offsets;
    const std::int64_t interval = countInBeepIntervalMs(beeps, length.count());
    const std::int64_t fired = countInBeepsAlreadyFired(beeps, length.count(), elapsed.count(), interval);
    // Beeps are numbered from 1: with 4 beeps of which 2 have sounded, the loop adds the offsets
    // of beeps 3 and 4. When all have sounded the list stays empty.
    for (std::int64_t k = fired + 1; k <= beeps; ++k)
        offsets.push_back(countInBeepDueMs(k, beeps, length.count(), interval));
    return offsets;
}

// Makes the player when it is first needed. Code that only silences or clears it tests `m_countIn`
// instead, so as not to make one just to stop it.
CountInPlayer& BreakRunner::countIn()
{
    if (!m_countIn) {
        m_countIn = std::make_unique<CountInPlayer>(m_core.in.seams.deckFactory, m_core.scheduler());
        m_countIn->setFollowedCallback([this] { onFollowed(); });
    }
    return *m_countIn;
}

void BreakRunner::startCountIn(std::vector<std::int64_t> offsets, Millis from, Millis end)
{
    // Nothing is left to sound, for example after a seek past the last beep. A count-in still
    // running from the old position is silenced, or its beeps would go on.
    if (offsets.empty()) {
        silenceCountIn();
        return;
    }
    if (m_countInProbe)
        m_countInProbe(offsets, from);
    countIn().start(std::move(offsets), from, end.count());
}

void BreakRunner::silenceCountIn()
{
    if (m_countIn)
        m_countIn->pause();
}

// ---- clap breaks --------------------------------------------------------------------------------------------

ClapListener& BreakRunner::clap()
{
    if (!m_clapListener)
        m_clapListener = std::make_unique<ClapListener>([this] { onClapDetected(); },
                                                        [this](const QString& reason) { onClapUnavailable(reason); },
                                                        m_core.scheduler(), m_core.in.microphone);
    return *m_clapListener;
}

bool BreakRunner::clapRunning() const
{
    return m_clapListener && m_clapListener->isRunning();
}

void BreakRunner::startClapWait(const QueueItem& item, Millis length)
{
    if (!m_core.isMaster()) {
        log::line(QStringLiteral("[clap] not the master device \u2014 not listening here"));
        return;
    }
    retireLater(std::move(m_clapTimeout));
    // The count-in that follows the clap is ready before it comes, and the song after it with it.
    const std::int64_t beeps = countInBeepsOf(item.spacer().get());
    countIn().prepare(clapCountIn(beeps), beeps * kCountInSpacing.count());
    // Without a clap the break still ends once its length has run out.
    if (length > Millis(0))
        m_clapTimeout = m_core.scheduler().singleShot(length, [this] { onClapDetected(); });
    // Set before the listener starts, so that a failure reported during `start` finds the flag on
    // and clears it. Set afterwards, it could stay on with no microphone behind it.
    m_core.update({.clapListening = true});
    // Kept for the check after `start`: if the state shows another item by then, the flag is no
    // longer this break's to clear.
    const std::string itemId = item.id();
    if (!clap().start()) {
        const PlayerState& state = m_core.state();
        if (state.support() == PlaybackSupport::spacer && state.item() && state.item()->id() == itemId
            && isClapBreak(state.item().get()) && state.clapListening())
            m_core.update({.clapListening = false});
    }
}

void BreakRunner::onClapDetected()
{
    // Claps and the fall-back timer both arrive here. A set `m_clapCountInEnd` or `m_followWait`
    // means the count-in is running or has just run, so a second clap does not start another.
    if (!m_core.isMaster() || m_core.state().support() != PlaybackSupport::spacer
        || !isClapBreak(m_core.state().item().get()) || m_clapCountInEnd || m_followWait)
        return;
    // May run inside the fall-back timer's own callback.
    retireLater(std::move(m_clapTimeout));
    if (clapRunning())
        m_clapListener->stop();
    if (m_core.state().clapListening())
        m_core.update({.clapListening = false});
    runCountInThenAdvance();
}

void BreakRunner::onClapUnavailable(const QString& reason)
{
    log::line(QStringLiteral("[clap] mic unavailable \u2014 clap break will NOT advance: ") + reason);
    if (isClapBreak(m_core.state().item().get()) && m_core.state().clapListening())
        m_core.update({.clapListening = false});
}

void BreakRunner::runCountInThenAdvance()
{
    const std::int64_t beeps = spacerBeepsOf(m_core.state().item().get());
    // Without beeps there is no count-in for a song to wait behind, so the break ends at once and
    // not through `timeUp`.
    if (beeps <= 0) {
        finish();
        return;
    }
    // After a clap the beeps keep the dancers' 800 ms spacing, whatever the break's length.
    startCountIn(clapCountIn(beeps), Millis(0), beeps * kCountInSpacing);
    // Ends one spacing after the last beep: 4 beeps sound at 0, 800, 1600 and 2400, and the timer
    // fires at 3200.
    m_clapCountInEnd = m_core.scheduler().singleShot(beeps * kCountInSpacing, [this] {
        // Cleared before `timeUp`, because `finish` calls `stopClapWait`, which takes a timer
        // still set here for a count-in cut short and would silence it.
        retireLater(std::move(m_clapCountInEnd));
        timeUp();
    });
}

void BreakRunner::stopClapWait()
{
    // Without this the fall-back timer of a wait that is over could still fire and start a
    // count-in.
    retireLater(std::move(m_clapTimeout));
    retireLater(std::move(m_followWait));
    if (m_clapCountInEnd) {
        // A count-in cut short (a pause, another item): its beeps stop with it.
        retireLater(std::move(m_clapCountInEnd));
        silenceCountIn();
    }
    if (clapRunning())
        m_clapListener->stop();
    if (m_core.state().clapListening())
        m_core.update({.clapListening = false});
}

// ---- break music --------------------------------------------------------------------------------------------

FillerEngine& BreakRunner::filler()
{
    if (!m_filler)
        m_filler = std::make_unique<FillerEngine>(FillerInputs{.scheduler = m_core.scheduler(),
                                                               .room = m_core.in.room,
                                                               .library = m_core.in.library,
                                                               .playlists = m_core.in.playlists,
                                                               .serverUrl = m_core.in.serverUrl,
                                                               .blobStore = m_core.in.seams.blobStore,
                                                               .deckFactory = m_core.in.seams.deckFactory},
                                                  [this] { return m_core.isMaster(); }, [this] { return remaining(); });
    return *m_filler;
}

Millis BreakRunner::remaining() const
{
    const Millis left = length() - m_clock.elapsed(m_core.now());
    // Between the last tick and the end of the break the clock can exceed the length: 8040 ms into
    // a break of 8000 gives 0, not −40.
    return std::clamp(left, Millis(0), Millis(1'073'741'824));
}

void BreakRunner::syncFlags()
{
    // Only music in the break's own phase counts; a lead-in or a tail-out leaves the flag off. The
    // state is updated only when the value changes, so this may be called freely.
    const bool active =
        m_filler && m_filler->isActive() && m_filler->phase() == FillerPhase::spacer && m_core.state().playing();
    if (active != m_core.state().fillerActive())
        m_core.update({.fillerActive = active});
}

void BreakRunner::driveLeadIn(Millis remainingFade, double songVolume)
{
    const Ptr<QueueItem> item = m_core.state().item();
    if (!m_core.isMaster() || !item)
        return;
    const bool leadInRuns = m_filler && m_filler->phase() == FillerPhase::leadIn;
    if (songVolume >= 1.0) {
        // No fade under way (or a seek back before it): the lead-in has no song to rise under.
        if (leadInRuns)
            m_filler->stop();
        // Lets the lead-in begin again when the song reaches its fade a second time.
        if (m_leadInItemId == item->id())
            m_leadInItemId.reset();
        return;
    }
    if (leadInRuns) {
        // The two volumes add up to 1: with the song at 0.7 the lead-in plays at 0.3.
        m_filler->setVolume(std::clamp(1.0 - songVolume, 0.0, 1.0));
        return;
    }
    // The last test allows one attempt per item, since this is called again as the fade moves on.
    if (!m_core.state().playing() || (m_filler && m_filler->isActive()) || m_leadInItemId == item->id())
        return;
    const Ptr<protocol::Room> room = m_core.room();
    if (!room)
        return;
    // Marked before the queue is searched, so a song with no break after it is looked up once and
    // not on every call during its fade.
    m_leadInItemId = item->id();
    if (Ptr<QueueItem> next = upcomingLinearSpacer(*room)) {
        // The music has to last through the fade and the break: 4000 ms of fade left and a break
        // of 30000 ms give 34000.
        const Millis run = remainingFade + Millis(spacerLengthMs(next->spacer().get()));
        startDetached(filler().start(run, std::move(next), FillerPhase::leadIn, std::clamp(1.0 - songVolume, 0.0, 1.0)),
                      QStringLiteral("filler lead-in"));
    }
}

bool BreakRunner::prepareMusic(const QueueItem& item)
{
    stopClapWait();
    // Only a lead-in begun for this very item is kept, and only if the break wants filler; other
    // music is stopped.
    const bool adopt = spacerUsesFiller(item) && m_filler && m_filler->isLeadInFor(item.id());
    if (!adopt && m_filler)
        m_filler->stop();
    return adopt;
}

void BreakRunner::startMusic(const Ptr<QueueItem>& item, bool adoptLeadIn, Millis rest)
{
    // An adopted lead-in is already playing, so `rest` counts only for music that is started here.
    if (adoptLeadIn)
        filler().adoptLeadInAsSpacer();
    else if (spacerUsesFiller(*item))
        startDetached(filler().start(rest, item), QStringLiteral("filler start"));
}

void BreakRunner::handOver(const QueueItem* next)
{
    stopClapWait();
    silenceCountIn();
    // What follows the count-in belonged to the break; whatever comes now loads as usual.
    forgetFollower();
    if (!m_filler)
        return;
    switch (m_filler->phase()) {
    case FillerPhase::tailOut:
        return; // fades out under whatever comes
    case FillerPhase::leadIn:
        // The awaited break is about to load; its `prepareMusic` finds the lead-in still running
        // and keeps it.
        if (next && m_filler->isLeadInFor(next->id()))
            return;
        break;
    case FillerPhase::spacer:
        // The break gave way to a song while it played: its music falls under the song.
        if (next && next->kind() != protocol::QueueItemKind::spacer
            && m_core.state().support() == PlaybackSupport::spacer && m_core.state().playing()) {
            m_filler->beginTailOut();
            return;
        }
        break;
    case FillerPhase::none:
        break;
    }
    // Reached when no item follows, when one break follows another, when the break was paused, or
    // when a lead-in's break is not what comes next.
    m_filler->stop();
}

void BreakRunner::pauseMusic(bool onBreak)
{
    if (onBreak)
        stopClapWait();
    if (m_filler && m_filler->isActive()) {
        // During a song `resumeMusic` takes up nothing but a lead-in, so a paused tail-out would
        // be left hanging; it ends here instead.
        if (m_filler->phase() == FillerPhase::tailOut)
            m_filler->stop();
        else if (onBreak || m_filler->phase() == FillerPhase::leadIn)
            m_filler->pause();
    }
    syncFlags();
}

void BreakRunner::resumeMusic(bool onBreak)
{
    const Ptr<QueueItem> item = m_core.state().item();
    if (onBreak && item && !isClapBreak(item.get())) {
        // A break loaded while paused has no music to resume. It is started now for the time left:
        // 12000 ms into a break of 30000, that is 18000.
        if (m_filler && m_filler->isActive())
            m_filler->resume();
        else if (spacerUsesFiller(*item))
            startDetached(filler().start(remaining(), item), QStringLiteral("filler start"));
    } else if (!onBreak && m_filler && m_filler->isActive() && m_filler->phase() == FillerPhase::leadIn) {
        m_filler->resume();
    }
    syncFlags();
}

void BreakRunner::stopAll()
{
    // Unlike `finish`, this does not advance or tail the music out. The count-in, listener and
    // filler objects stay and can be used again.
    stopCountdown();
    stopClapWait();
    silenceCountIn();
    forgetFollower();
    if (m_filler)
        m_filler->stop();
    m_leadInItemId.reset();
}

// May run twice, once from outside and again from the destructor: the parts are reset after they
// are disposed of and tested for null before, so the second call passes over them.
void BreakRunner::dispose()
{
    retireLater(std::move(m_clapTimeout));
    m_clapCountInEnd.reset();
    m_followWait.reset();
    m_followerItem.reset();
    if (m_countIn)
        m_countIn->dispose();
    m_countIn.reset();
    if (m_clapListener)
        m_clapListener->dispose();
    m_clapListener.reset();
    if (m_filler)
        m_filler->dispose();
    m_filler.reset();
}

} // namespace fc::audio
