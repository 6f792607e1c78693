#include "audio/engine/speed_control.h"

#include "audio/engine/engine_steps.h"
#include "util/detached_task.h"
#include "util/time/pause.h"
#include "util/library/tempo.h"

#include <cmath>
#include <utility>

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

SpeedControl::SpeedControl(EngineCore& core, Hooks hooks)
    : m_core(core)
    , m_hooks(std::move(hooks))
    , m_expected(core.scheduler().clock(), Expectations::kHold,
                 [](const double& a, const double& b) { return std::abs(a - b) < kSpeedSame; })
{
}

SpeedControl::~SpeedControl()
{
    stop();
}

void SpeedControl::stop()
{
    stopSpeedStream();
    stopRateGlide();
}

void SpeedControl::setSpeed(double speed)
{
    const double shown = normalizedSpeed(speed);
    m_expected.expect(shown);
    m_core.update({.speed = shown});
    streamSpeed(shown);
    if (m_core.state().item() && m_core.state().support() == PlaybackSupport::uploaded)
        glideDeckRate(shown);
}

void SpeedControl::commitSpeed(double speed)
{
    const double final = normalizedSpeed(speed);
    stopSpeedStream();
    const auto& item = m_core.state().item();
    if (!item)
        return;
    m_expected.expect(final);
    m_core.in.connection.setQueueItemSpeed(item->id(), final);
    applyBridgeRate(final);
    reportNewSpeed();
}

void SpeedControl::nudgeSpeed(double step)
{
    setSpeed(roundSpeedToHundredths(m_core.state().speed() + step));
}

void SpeedControl::resetSpeed()
{
    setSpeed(1.0);
    commitSpeed(1.0);
}

void SpeedControl::applyBridgeRate(double rate)
{
    // The local deck glides instead; a streaming bridge takes the rate as a command.
    if (!m_core.isMaster())
        return;
    if (BridgeTransport* bridge = m_hooks.bridge())
        startDetached(bridge->setPlaybackRate(rate, std::nullopt), QStringLiteral("bridge rate"));
}

void SpeedControl::applyFromQueueItem(const protocol::QueueItem& item)
{
    const double speed = m_expected.resolve(playableSpeed(item.speedMultiplier()));
    if (std::abs(speed - m_core.state().speed()) < kSpeedSame)
        return;
    m_core.update({.speed = speed});
    if (!m_core.isMaster() || !m_core.state().item())
        return;
    if (m_core.state().support() == PlaybackSupport::uploaded)
        glideDeckRate(speed);
    else
        applyBridgeRate(speed); // another device changed it: the bridge follows the room
    reportNewSpeed();
}

void SpeedControl::reportNewSpeed()
{
    // Members move the position on at the speed: the master's report anchors them afresh at once.
    if (m_core.isMaster() && m_core.pushState)
        m_core.pushState();
}

void SpeedControl::noteDeckRate(double rate)
{
    stopRateGlide();
    m_deckRate = rate;
}

// ---- the speed stream -------------------------------------------------------------------------------

void SpeedControl::streamSpeed(double speed)
{
    const auto& item = m_core.state().item();
    if (!item)
        return;
    if (m_streamItemId != item->id()) {
        stopSpeedStream();
        m_streamItemId = item->id();
    }
    m_streamed = speed;
    if (m_streamTimer)
        return;
    sendStreamedSpeed();
    m_streamTimer = m_core.scheduler().repeating(kSpeedStreamInterval, [this] {
        if (m_streamed)
            sendStreamedSpeed();
        else
            retireLater(std::move(m_streamTimer)); // quiet: the next change is sent at once
    });
}

void SpeedControl::sendStreamedSpeed()
{
    const std::optional<double> speed = std::exchange(m_streamed, std::nullopt);
    const auto& item = m_core.state().item();
    if (!speed || !m_streamItemId || !item || item->id() != *m_streamItemId)
        return; // began on another item: dropped
    if (m_lastSent && std::abs(*speed - *m_lastSent) < kSpeedSendStep)
        return;
    m_lastSent = speed;
    m_core.in.connection.setQueueItemSpeed(*m_streamItemId, *speed);
    applyBridgeRate(*speed);
    reportNewSpeed();
}

void SpeedControl::stopSpeedStream()
{
    // May run inside the stream's own tick.
    retireLater(std::move(m_streamTimer));
    m_streamed.reset();
    m_streamItemId.reset();
    m_lastSent.reset();
}

// ---- the rate glide ---------------------------------------------------------------------------------

void SpeedControl::glideDeckRate(double rate)
{
    m_glideTarget = rate;
    if (m_glideTimer)
        return; // the running glide heads for the new target
    rateGlideStep();
    if (m_glideTarget)
        m_glideTimer = m_core.scheduler().repeating(kRateGlideInterval, [this] { rateGlideStep(); });
}

void SpeedControl::rateGlideStep()
{
    AudioDeck* deck = m_hooks.deck();
    if (!m_glideTarget || !deck) {
        stopRateGlide();
        return;
    }
    const double target = *m_glideTarget;
    // Nothing applied yet: the deck jumps to the target.
    double current = m_deckRate.value_or(target);
    const double gap = target - current;
    if (gap != 0.0 && std::abs(gap) > kGlideLanding)
        current += kGlideShare * gap;
    else
        current = target;
    m_deckRate = current;
    startDetached(quietly(deck->setSpeed(current)), QStringLiteral("deck rate"));
    if (current == target)
        stopRateGlide();
}

void SpeedControl::stopRateGlide()
{
    // May run inside the glide's own tick.
    retireLater(std::move(m_glideTimer));
    m_glideTarget.reset();
}

} // namespace fc::audio
