/*
 * Turns seeks, volumes and rates into queued commands and runs two repeating timers, one for the
 * fade and one for the position between reports. tickFade() steps the volume through the virtual
 * setVolume() and ends with pauseNow(); tickInterpolation() hands an estimated position to
 * showInterpolated(). A timer may be ended from inside its own tick, so those paths give it to
 * retireLater() instead of destroying it on the spot.
 */
#include "audio/bridges/bridge_driver.h"

#include "audio/decks/transition_fader.h"
#include "util/detached_task.h"
#include "util/time/pause.h"

#include <QObject>

#include <cmath>
#include <utility>

namespace fc::audio {

using protocol::Json;
namespace field = protocol::field;

// Both expectation fields take the clock from the inputs because they are declared before
// m_scheduler, which is not yet bound when they are built. The position comparison is strict:
// 60000 ms and 61999 ms count as the same, 60000 ms and 62000 ms do not.
BridgeDriver::BridgeDriver(Inputs inputs)
    : m_expectedPosition(inputs.scheduler.clock(), kExpectHold,
                         [](const Millis& a, const Millis& b) { return std::abs((a - b).count()) < kPositionSameMs; })
    , m_expectedPlaying(inputs.scheduler.clock(), kExpectHold)
    , m_scheduler(inputs.scheduler)
    , m_connection(inputs.connection)
    , m_room(inputs.room)
    , m_taskName(std::move(inputs.taskName))
    , m_commands(std::move(inputs.apiClient), std::move(inputs.commandPrefix),
                 [this](const BridgeCommandChannel::Reply& reply) { readReply(reply); })
{
}

BridgeDriver::~BridgeDriver() = default;

void BridgeDriver::watch(QObject& driver, const StateHolder& bridgeState)
{
    // The driver is the context object of these connections, so Qt drops them when it is
    // destroyed.
    QObject::connect(&bridgeState, &StateHolder::changed, &driver, [this] { onBridgeState(); });
    QObject::connect(&m_connection, &StateHolder::changed, &driver, [this] { reconcileInterpolation(); });
    QObject::connect(&m_room, &StateHolder::changed, &driver, [this] { reconcileInterpolation(); });
    reconcileInterpolation();
}

void BridgeDriver::stopAll()
{
    m_interpolation.reset();
    m_fade.reset();
    m_commands.clear();
}

// ---- commands -------------------------------------------------------------------------------------

QCoro::Task<bool> BridgeDriver::sendCommand(QString name, std::optional<Json> body)
{
    return m_commands.send(BridgeCommand::of(std::move(name), std::move(body)));
}

QCoro::Task<bool> BridgeDriver::sendSeek(Millis position)
{
    Json body = Json::object();
    field::put(body, "positionMs", static_cast<std::int64_t>(position.count()));
    return sendCommand(QStringLiteral("seek"), body);
}

QCoro::Task<bool> BridgeDriver::sendVolume()
{
    Json body = Json::object();
    field::put(body, "volume", m_volume);
    return sendCommand(QStringLiteral("volume"), body);
}

QCoro::Task<bool> BridgeDriver::sendRate()
{
    Json body = Json::object();
    field::put(body, "rate", m_rate);
    return sendCommand(QStringLiteral("rate"), body);
}

// ---- the fade -------------------------------------------------------------------------------------

void BridgeDriver::startFade()
{
    m_fadeFrom = m_volume;
    m_fadeStartMs = nowMs();
    m_fade = m_scheduler.repeating(kFadeStep, [this] { tickFade(); });
}

void BridgeDriver::tickFade()
{
    // The factor applies to the volume at the start of the fade, so the steps do not compound.
    // With punctual ticks of 80 ms the 38th, at 3040 ms, is the first to reach the 3000 ms length
    // and go on to the pause.
    const Millis elapsed(nowMs() - m_fadeStartMs);
    startDetached(setVolume(m_fadeFrom * linearFadeOutVolume(elapsed, kFadeLength)), m_taskName + QStringLiteral(" fade"));
    if (elapsed < kFadeLength)
        return;
    // The tick runs inside this timer.
    retireLater(std::move(m_fade));
    startDetached([](QCoro::Task<bool> pausing) -> QCoro::Task<> { co_await std::move(pausing); }(pauseNow()),
                  m_taskName + QStringLiteral(" pause"));
    // On the queue the pause has no key, so this volume cannot merge into a fade step waiting
    // ahead of it: volume 0 and pause become volume 0, pause, volume 1.
    restoreVolume();
}

bool BridgeDriver::cancelFade()
{
    if (!m_fade)
        return false;
    retireLater(std::move(m_fade));
    return true;
}

void BridgeDriver::restoreVolume()
{
    startDetached(setVolume(1.0), m_taskName + QStringLiteral(" volume"));
}

QCoro::Task<bool> BridgeDriver::pauseEndingFade()
{
    const bool faded = cancelFade();
    // The pause is started here but awaited last; waiting first would hold the full volume back
    // until the answer came.
    QCoro::Task<bool> pausing = pauseNow();
    if (faded)
        restoreVolume();
    co_return co_await std::move(pausing);
}

std::optional<QString> BridgeDriver::textOf(const std::optional<std::string>& text)
{
    return text ? std::optional(QString::fromStdString(*text)) : std::nullopt;
}

// ---- the room and the position between reports -----------------------------------------------------

bool BridgeDriver::isMaster() const
{
    const auto& room = m_room.value();
    const auto& connId = m_connection.value().connId();
    return room && connId && room->masterConnId() == *connId;
}

// The pointer is borrowed from the room's entry, so use it at once and do not keep it.
const protocol::Track* BridgeDriver::activeTrack() const
{
    const auto& room = m_room.value();
    if (!room || !room->activeItemId())
        return nullptr;
    for (const auto& item : room->queue()) {
        if (item->id() == *room->activeItemId())
            return item->track().get();
    }
    return nullptr;
}

void BridgeDriver::reconcileInterpolation()
{
    const bool run = m_connection.value().user() && isMaster() && playsActiveItem() && m_anchor.advancing;
    if (!run) {
        stopInterpolation();
        return;
    }
    // A timer already running is kept, so frequent room changes do not restart its interval.
    if (!m_interpolation)
        m_interpolation = m_scheduler.repeating(kInterpolationTick, [this] { tickInterpolation(); });
}

void BridgeDriver::stopInterpolation()
{
    retireLater(std::move(m_interpolation));
}

void BridgeDriver::tickInterpolation()
{
    if (!m_anchor.advancing)
        return;
    // Each tick counts from the anchor, so late ticks add up no error: anchored at 10000 ms with
    // rate 1.5, 200 ms later gives 10300 ms. A wall clock set back makes this negative, and
    // nothing is shown until it catches up.
    const std::int64_t elapsed = nowMs() - m_anchor.atMs;
    if (elapsed < 0)
        return;
    showInterpolated(Millis(m_anchor.position.count() + std::llround(static_cast<double>(elapsed) * m_rate)));
}

} // namespace fc::audio
