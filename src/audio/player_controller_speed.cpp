// PlayerController: the speed of the active item.
//
// Any device may change it; only the master's deck (and, once they play here, the streaming
// bridges) make it audible. A live change is shown at once, reaches the room at a limited rate
// (the first value at once, then at most one every kSpeedStreamInterval, only changes of 0.0005 or
// more, never to another item than the one it began on), and the deck glides into it in
// kRateGlideInterval steps instead of jumping. The room's echo of an older speed does not move a
// local change back while it is younger than 1.5 s.
#include "audio/player_controller.h"

#include "audio/engine_steps.h"

#include "util/detached_task.h"
#include "util/time/pause.h"
#include "util/library/tempo.h"

#include <cmath>

namespace fc::audio {

namespace {

// Two speeds closer than this are one value to the room.
constexpr double kSpeedSendStep = 0.0005;
// The glide covers this share of the remaining gap per step, and lands once the gap is this small.
constexpr double kGlideShare = 0.45;
constexpr double kGlideLanding = 0.001;
// The shown speed and the room's agree within this.
constexpr double kSpeedSame = 0.001;

double normalizedSpeed(double speed)
{
    return snapSpeed(clampSpeed(speed));
}

} // namespace

void PlayerController::setSpeed(double speed)
{
    const double shown = normalizedSpeed(speed);
    m_expectedSpeed.expect(shown);
    update({.speed = shown});
    streamSpeed(shown);
    if (value().item() && value().support() == PlaybackSupport::uploaded)
        glideDeckRate(shown);
}

void PlayerController::commitSpeed(double speed)
{
    const double final = normalizedSpeed(speed);
    stopSpeedStream();
    const auto& item = value().item();
    if (!item)
        return;
    m_expectedSpeed.expect(final);
    m_in.connection.setQueueItemSpeed(item->id(), final);
    applyBridgeRate(final);
}

void PlayerController::nudgeSpeed(double step)
{
    setSpeed(roundSpeedToHundredths(value().speed() + step));
}

void PlayerController::resetSpeed()
{
    setSpeed(1.0);
    commitSpeed(1.0);
}

void PlayerController::applyBridgeRate(double rate)
{
    // The local deck glides instead; a streaming bridge takes the rate as a command.
    if (!m_isMaster)
        return;
    if (BridgeTransport* bridge = bridgeOf(value().support()))
        startDetached(bridge->setPlaybackRate(rate, std::nullopt), QStringLiteral("bridge rate"));
}

void PlayerController::applySpeedFromQueueItem(const protocol::QueueItem& item)
{
    const double speed = m_expectedSpeed.resolve(item.speedMultiplier().value_or(1.0));
    if (std::abs(speed - value().speed()) < kSpeedSame)
        return;
    update({.speed = speed});
    if (!m_isMaster || !value().item())
        return;
    if (value().support() == PlaybackSupport::uploaded)
        glideDeckRate(speed);
    else
        applyBridgeRate(speed); // another device changed it: the bridge follows the room
}

// ---- the speed stream -------------------------------------------------------------------------------

void PlayerController::streamSpeed(double speed)
{
    const auto& item = value().item();
    if (!item)
        return;
    if (m_speedStreamItemId != item->id()) {
        stopSpeedStream();
        m_speedStreamItemId = item->id();
    }
    m_streamedSpeed = speed;
    if (m_speedStreamTimer)
        return;
    sendStreamedSpeed();
    m_speedStreamTimer = scheduler().repeating(kSpeedStreamInterval, [this] {
        if (m_streamedSpeed)
            sendStreamedSpeed();
        else
            retireLater(std::move(m_speedStreamTimer)); // quiet: the next change is sent at once
    });
}

void PlayerController::sendStreamedSpeed()
{
    const std::optional<double> speed = std::exchange(m_streamedSpeed, std::nullopt);
    const auto& item = value().item();
    if (!speed || !m_speedStreamItemId || !item || item->id() != *m_speedStreamItemId)
        return; // began on another item: dropped
    if (m_lastSentSpeed && std::abs(*speed - *m_lastSentSpeed) < kSpeedSendStep)
        return;
    m_lastSentSpeed = speed;
    m_in.connection.setQueueItemSpeed(*m_speedStreamItemId, *speed);
    applyBridgeRate(*speed);
}

void PlayerController::stopSpeedStream()
{
    // May run inside the stream's own tick.
    retireLater(std::move(m_speedStreamTimer));
    m_streamedSpeed.reset();
    m_speedStreamItemId.reset();
    m_lastSentSpeed.reset();
}

// ---- the rate glide ---------------------------------------------------------------------------------

void PlayerController::glideDeckRate(double rate)
{
    m_rateGlideTarget = rate;
    if (m_rateGlideTimer)
        return; // the running glide heads for the new target
    rateGlideStep();
    if (m_rateGlideTarget)
        m_rateGlideTimer = scheduler().repeating(kRateGlideInterval, [this] { rateGlideStep(); });
}

void PlayerController::rateGlideStep()
{
    if (!m_rateGlideTarget || !m_deck) {
        stopRateGlide();
        return;
    }
    const double target = *m_rateGlideTarget;
    // Nothing applied yet: the deck jumps to the target.
    double current = m_deckRate.value_or(target);
    const double gap = target - current;
    if (gap != 0.0 && std::abs(gap) > kGlideLanding)
        current += kGlideShare * gap;
    else
        current = target;
    m_deckRate = current;
    startDetached(quietly(m_deck->setSpeed(current)), QStringLiteral("deck rate"));
    if (current == target)
        stopRateGlide();
}

void PlayerController::stopRateGlide()
{
    // May run inside the glide's own tick.
    retireLater(std::move(m_rateGlideTimer));
    m_rateGlideTarget.reset();
}

} // namespace fc::audio
