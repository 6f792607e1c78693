// The player controller's clap breaks, break music and lead-in.
//
// A clap break listens only on the master and only while the transport plays. A clap (or the
// break's length running out, as if a clap had been heard) starts the count-in: one beep at once
// and one every 800 ms, n beeps in all, and the break ends n × 800 ms after the clap. A second
// clap during the count-in changes nothing. A microphone that is denied or fails only clears
// `clapListening`; a break with a length still ends by time, one without waits for next or play.
//
// The filler engine plays under breaks whose mode is filler or absent: started when the break
// loads (or adopted from the lead-in that rose under the song before), faded in by the break's
// tick, tailed out under the next song. A song that fades out before such a break starts its
// filler as a lead-in whose volume mirrors the song's (1 − song volume).
#include "audio/clap_listener.h"
#include "audio/filler_engine.h"
#include "audio/player_controller.h"
#include "audio/queue_advance.h"
#include "util/detached_task.h"
#include "util/log.h"
#include "util/time/pause.h"

#include <algorithm>

namespace fc::audio {

using protocol::Ptr;
using protocol::QueueItem;

namespace {

constexpr Millis kCountInSpacing{800};

bool isClapBreak(const QueueItem* item)
{
    return item && item->kind() == protocol::QueueItemKind::spacer && item->spacer()
           && item->spacer()->mode() == protocol::SpacerMode::clap;
}

std::int64_t spacerBeepsOf(const QueueItem* item)
{
    return item && item->spacer() ? item->spacer()->countInBeeps().value_or(0) : 0;
}

// A break without a mode plays filler music whenever some is configured.
bool spacerUsesFiller(const QueueItem& item)
{
    return !item.spacer() || !item.spacer()->mode() || *item.spacer()->mode() == protocol::SpacerMode::filler;
}

} // namespace

// ---- clap breaks ------------------------------------------------------------------------------------------

ClapListener& PlayerController::clap()
{
    if (!m_clapListener)
        m_clapListener = std::make_unique<ClapListener>([this] { onClapDetected(); },
                                                        [this](const QString& reason) { onClapUnavailable(reason); },
                                                        scheduler(), m_in.microphone);
    return *m_clapListener;
}

bool PlayerController::clapRunning() const
{
    return m_clapListener && m_clapListener->isRunning();
}

void PlayerController::startClapWait(const QueueItem& item, Millis length)
{
    if (!m_isMaster) {
        log::line(QStringLiteral("[clap] not the master device \u2014 not listening here"));
        return;
    }
    retireLater(std::move(m_clapTimeout));
    // Without a clap the break still ends once its length has run out.
    if (length > Millis(0))
        m_clapTimeout = scheduler().singleShot(length, [this] { onClapDetected(); });
    update({.clapListening = true});
    const std::string itemId = item.id();
    if (!clap().start()) {
        const PlayerState& state = value();
        if (state.support() == PlaybackSupport::spacer && state.item() && state.item()->id() == itemId
            && isClapBreak(state.item().get()) && state.clapListening())
            update({.clapListening = false});
    }
}

void PlayerController::onClapDetected()
{
    if (!m_isMaster || value().support() != PlaybackSupport::spacer || !isClapBreak(value().item().get())
        || !m_countInTimers.empty())
        return;
    // May run inside the fall-back timer's own callback.
    retireLater(std::move(m_clapTimeout));
    if (clapRunning())
        m_clapListener->stop();
    if (value().clapListening())
        update({.clapListening = false});
    runCountInThenAdvance();
}

void PlayerController::onClapUnavailable(const QString& reason)
{
    log::line(QStringLiteral("[clap] mic unavailable \u2014 clap break will NOT advance: ") + reason);
    if (isClapBreak(value().item().get()) && value().clapListening())
        update({.clapListening = false});
}

void PlayerController::runCountInThenAdvance()
{
    const std::int64_t beeps = spacerBeepsOf(value().item().get());
    if (beeps <= 0) {
        finishSpacer();
        return;
    }
    // After a clap the beeps keep the dancers' 800 ms spacing, whatever the break's length.
    for (std::int64_t k = 0; k < beeps; ++k)
        m_countInTimers.push_back(scheduler().singleShot(k * kCountInSpacing, [this] { countInBeep(); }));
    m_countInTimers.push_back(scheduler().singleShot(beeps * kCountInSpacing, [this] {
        for (auto& timer : m_countInTimers)
            retireLater(std::move(timer));
        m_countInTimers.clear();
        finishSpacer();
    }));
}

void PlayerController::stopClapWait()
{
    retireLater(std::move(m_clapTimeout));
    for (auto& timer : m_countInTimers)
        retireLater(std::move(timer));
    m_countInTimers.clear();
    if (clapRunning())
        m_clapListener->stop();
    if (value().clapListening())
        update({.clapListening = false});
}

void PlayerController::countInBeep()
{
    soundBeep();
    if (m_countInBeepProbe)
        m_countInBeepProbe();
}

// ---- break music --------------------------------------------------------------------------------------------

FillerEngine& PlayerController::filler()
{
    if (!m_filler)
        m_filler = std::make_unique<FillerEngine>(FillerInputs{.scheduler = scheduler(),
                                                               .room = m_in.room,
                                                               .library = m_in.library,
                                                               .playlists = m_in.playlists,
                                                               .serverUrl = m_in.serverUrl,
                                                               .blobStore = m_in.seams.blobStore,
                                                               .deckFactory = m_in.seams.deckFactory},
                                                  [this] { return m_isMaster; }, [this] { return spacerRemainingMs(); });
    return *m_filler;
}

Millis PlayerController::spacerRemainingMs() const
{
    const Millis left = spacerLength() - m_spacerClock.elapsed(monotonicNow());
    return std::clamp(left, Millis(0), Millis(1'073'741'824));
}

void PlayerController::syncSpacerControlFlags()
{
    const bool active = m_filler && m_filler->isActive() && m_filler->phase() == FillerPhase::spacer && value().playing();
    if (active != value().fillerActive())
        update({.fillerActive = active});
}

Ptr<QueueItem> PlayerController::upcomingLinearSpacer(const protocol::Room& room)
{
    Ptr<QueueItem> next = upcomingLinearItem(room);
    return next && next->kind() == protocol::QueueItemKind::spacer ? next : nullptr;
}

void PlayerController::maybeDriveLeadIn(Millis remainingFade, double songVolume)
{
    const Ptr<QueueItem> item = value().item();
    if (!m_isMaster || !item)
        return;
    const bool leadInRuns = m_filler && m_filler->phase() == FillerPhase::leadIn;
    if (songVolume >= 1.0) {
        // No fade under way (or a seek back before it): the lead-in has no song to rise under.
        if (leadInRuns)
            m_filler->stop();
        if (m_leadInItemId == item->id())
            m_leadInItemId.reset();
        return;
    }
    if (leadInRuns) {
        m_filler->setVolume(std::clamp(1.0 - songVolume, 0.0, 1.0));
        return;
    }
    if (!value().playing() || (m_filler && m_filler->isActive()) || m_leadInItemId == item->id())
        return;
    const Ptr<protocol::Room> room = m_in.room.value();
    if (!room)
        return;
    m_leadInItemId = item->id();
    if (Ptr<QueueItem> next = upcomingLinearSpacer(*room)) {
        const Millis run = remainingFade + Millis(next->spacer() ? next->spacer()->durationMs() : 0);
        startDetached(filler().start(run, std::move(next), FillerPhase::leadIn, std::clamp(1.0 - songVolume, 0.0, 1.0)),
                      QStringLiteral("filler lead-in"));
    }
}

bool PlayerController::prepareBreakMusic(const QueueItem& item)
{
    stopClapWait();
    const bool adopt = spacerUsesFiller(item) && m_filler && m_filler->isLeadInFor(item.id());
    if (!adopt && m_filler)
        m_filler->stop();
    return adopt;
}

void PlayerController::startBreakMusic(const Ptr<QueueItem>& item, bool adoptLeadIn, Millis rest)
{
    if (adoptLeadIn)
        filler().adoptLeadInAsSpacer();
    else if (spacerUsesFiller(*item))
        startDetached(filler().start(rest, item), QStringLiteral("filler start"));
}

void PlayerController::applyFillerEnvelope(Millis elapsed)
{
    if (m_filler)
        m_filler->applySpacerEnvelope(elapsed, spacerLength());
}

void PlayerController::beginFillerTailOut()
{
    if (m_filler)
        m_filler->beginTailOut();
}

void PlayerController::handOverBreakMusic(const QueueItem* next)
{
    stopClapWait();
    if (!m_filler)
        return;
    switch (m_filler->phase()) {
    case FillerPhase::tailOut:
        return; // fades out under whatever comes
    case FillerPhase::leadIn:
        if (next && m_filler->isLeadInFor(next->id()))
            return;
        break;
    case FillerPhase::spacer:
        // The break gave way to a song while it played: its music falls under the song.
        if (next && next->kind() != protocol::QueueItemKind::spacer && value().support() == PlaybackSupport::spacer
            && value().playing()) {
            m_filler->beginTailOut();
            return;
        }
        break;
    case FillerPhase::none:
        break;
    }
    m_filler->stop();
}

void PlayerController::pauseBreakMusic(bool onBreak)
{
    if (onBreak)
        stopClapWait();
    if (m_filler && m_filler->isActive()) {
        if (m_filler->phase() == FillerPhase::tailOut)
            m_filler->stop();
        else if (onBreak || m_filler->phase() == FillerPhase::leadIn)
            m_filler->pause();
    }
    syncSpacerControlFlags();
}

void PlayerController::resumeBreakMusic(bool onBreak)
{
    const Ptr<QueueItem> item = value().item();
    if (onBreak && item && !isClapBreak(item.get())) {
        if (m_filler && m_filler->isActive())
            m_filler->resume();
        else if (spacerUsesFiller(*item))
            startDetached(filler().start(spacerRemainingMs(), item), QStringLiteral("filler start"));
    } else if (!onBreak && m_filler && m_filler->isActive() && m_filler->phase() == FillerPhase::leadIn) {
        m_filler->resume();
    }
    syncSpacerControlFlags();
}

void PlayerController::stopBreakMusicAndClap()
{
    stopClapWait();
    if (m_filler)
        m_filler->stop();
    m_leadInItemId.reset();
}

void PlayerController::disposeBreakMusicAndClap()
{
    retireLater(std::move(m_clapTimeout));
    m_countInTimers.clear();
    if (m_clapListener)
        m_clapListener->dispose();
    m_clapListener.reset();
    if (m_filler)
        m_filler->dispose();
    m_filler.reset();
}

} // namespace fc::audio
