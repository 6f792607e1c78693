// Liveness: silence probes, drops and the reconnect back-off.
#include "session/connection_controller.h"

#include <algorithm>
#include <array>

namespace fc {

using namespace protocol;

// The pending probe: everyone waiting for its answer.
struct ConnectionController::Probe {
    // Each is called with true if a frame arrived in time and with false otherwise.
    std::vector<std::function<void(bool)>> waiters;
};

// Depends on its arguments alone. The attempt counts from 0, so waits run 1, 2, 5, 10, 20 and then
// 30 seconds for attempt 5 and beyond.
ReconnectPlan planReconnect(int attempt, bool welcomedOnce)
{
    static constexpr std::array<int, 6> kDelaySeconds{1, 2, 5, 10, 20, 30};
    // Without any welcome so far, attempts 0, 1 and 2 are retried after 1, 2 and 5 seconds, and
    // the next failure gives up.
    if (!welcomedOnce && attempt >= 3)
        return {.retry = false, .delay = Millis(0), .nextAttempt = 0, .showError = true, .displayAttempt = 0};
    const auto index = static_cast<std::size_t>(std::clamp(attempt, 0, 5));
    // Before the first welcome the user sees the error and no attempt number; afterwards the
    // number and no error. A first drop after a welcome shows attempt 1.
    return {.retry = true,
            .delay = std::chrono::seconds(kDelaySeconds[index]),
            .nextAttempt = attempt + 1,
            .showError = !welcomedOnce,
            .displayAttempt = welcomedOnce ? attempt + 1 : 0};
}

std::optional<QString> userFacingConnectionError(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    // The patterns are lower case, so the text must be too. "Connection failed", the fallback text
    // in open(), is matched here; text that matches nothing is returned unchanged.
    const QString lower = text->toLower();
    for (const char* network : {"failed host lookup", "socketexception", "network is unreachable", "connection failed",
                                "connection refused", "connection timed out"}) {
        if (lower.contains(QLatin1String(network)))
            return QString::fromUtf8(connectiontext::unreachable);
    }
    return text;
}

void ConnectionController::startLivenessWatch(std::uint64_t generation)
{
    m_silence = Millis(0);
    // The tick's phase is not reset by frames: a dead connection is noticed 15 to 20 s after the
    // last frame and dropped 10 s later.
    m_livenessTimer = m_scheduler.repeating(kLivenessTick, [this, generation] {
        if (m_generation != generation)
            return;
        // Silence grows by whole ticks. While a probe is pending the tick stops here, or each one
        // would add another waiter for the same answer.
        m_silence += kLivenessTick;
        if (m_probe || m_silence < kProbeAfter)
            return;
        probeSocket([this, generation](bool answered) {
            if (!answered)
                handleDrop(generation, QString::fromUtf8(connectiontext::probeFailed));
        });
    });
}

// Any frame answers a pending probe, even one that could not be decoded, because it proves that
// the connection still delivers.
void ConnectionController::noteFrame()
{
    m_silence = Millis(0);
    if (m_probe)
        completeProbe(true);
}

// The callback may run before this method returns, when the server is too old or the send fails;
// otherwise it waits for noteFrame or the time limit. Callers that come while a probe is pending
// share its result and do not extend its limit.
void ConnectionController::probeSocket(std::function<void(bool)> done)
{
    if (m_probe) {
        m_probe->waiters.push_back(std::move(done));
        return;
    }
    const int version = protocolVersion();
    if (version < 2) {
        // Such a server is never probed: only the socket's end can drop it.
        done(true);
        return;
    }
    // Versions 2 to 4 get a repeated ClientInfo in place of Ping.
    const bool sent = version >= 5 ? send(Ping()) : send(ClientInfo({.appVersion = appVersionText()}));
    if (!sent) {
        done(false);
        return;
    }
    auto probe = std::make_shared<Probe>();
    probe->waiters.push_back(std::move(done));
    m_probe = probe;
    // Comparing the captured probe keeps a late timer from ending a newer probe.
    m_probeTimer = m_scheduler.singleShot(kProbeLimit, [this, probe] {
        if (m_probe == probe)
            completeProbe(false);
    });
}

// The member is emptied before the waiters run, since a waiter may call handleDrop, which tears
// the socket down and fails any pending probe. The local pointer keeps the list alive during the
// loop.
void ConnectionController::completeProbe(bool answered)
{
    const std::shared_ptr<Probe> probe = std::exchange(m_probe, nullptr);
    m_probeTimer.reset();
    if (!probe)
        return;
    for (const auto& waiter : probe->waiters)
        waiter(answered);
}

// Socket failure, socket end, hello timeout, failed probe and restart all arrive here; the
// generation lets only the first report for a socket count.
void ConnectionController::handleDrop(std::uint64_t generation, std::optional<QString> text)
{
    if (generation != m_generation || m_disposed)
        return; // a late callback of an old socket
    // Raised before the teardown, so callbacks set off by it carry an old generation and cannot
    // count the same drop twice.
    ++m_generation;
    teardownSocket();
    m_inRoom = false;
    setRejoining(std::nullopt);

    if (m_stopped || !m_session) {
        releaseHeldRoom();
        m_holders.roomList.clear();
        update({.status = Status::disconnected, .lastError = userFacingConnectionError(text), .lastNoticeTone = AppNoticeTone::error});
        return;
    }

    // The room on screen stays there as a held copy and is joined again after the next welcome.
    const Ptr<Room> shown = m_holders.room.value();
    // With no room on screen m_pendingRoomId is left alone, so a saved room survives failed
    // openings before the first welcome.
    if (shown) {
        m_pendingRoomId = shown->id();
        m_rejoinRoomName = QString::fromStdString(shown->name());
    }
    // This id belonged to the connection that just ended; the next onWelcome supplies a new one.
    m_heldConnId.reset();
    if (shown) {
        m_heldRoomId = shown->id();
        if (!value().roomStale())
            update({.roomStale = true});
    }
    scheduleReconnect(text);
}

void ConnectionController::scheduleReconnect(const std::optional<QString>& text)
{
    const ReconnectPlan plan = planReconnect(m_attempt, m_welcomedOnce);
    const std::optional<QString> shown = userFacingConnectionError(text);
    if (!plan.retry) {
        update({.status = Status::disconnected, .lastError = shown, .lastNoticeTone = AppNoticeTone::error});
        return;
    }
    // Counts on from drop to drop until onWelcome or connect() sets it back to 0.
    m_attempt = plan.nextAttempt;
    update({.status = Status::connecting,
            .reconnectAttempt = plan.displayAttempt,
            .lastError = plan.showError ? shown : std::nullopt,
            .lastNoticeTone = AppNoticeTone::error,
            .errorSentinel = true});
    m_reconnectTimer = m_scheduler.singleShot(plan.delay, [this] {
        if (!m_disposed && !m_stopped && m_session)
            open();
    });
}

// Acts only during the back-off wait; an opening already under way is not disturbed. The attempt
// count stays, so another failure continues with the longer delays.
void ConnectionController::retryNow()
{
    if (m_disposed || m_stopped || !m_session)
        return;
    if (m_reconnectTimer && m_reconnectTimer->isActive()) {
        m_reconnectTimer->cancel();
        open();
    }
}

// Goes through the normal drop path with the current generation, which passes the check there.
// m_stopped must be cleared first, or handleDrop would end disconnected; with the attempt at 0 the
// new opening follows after 1 second.
void ConnectionController::restartConnection()
{
    if (!m_session)
        return;
    m_stopped = false;
    m_attempt = 0;
    m_reconnectTimer.reset();
    m_pendingRoomId.reset();
    m_inRoom = false;
    releaseHeldRoom();
    handleDrop(m_generation, std::nullopt);
}

} // namespace fc
