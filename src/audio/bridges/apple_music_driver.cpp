#include "audio/bridges/apple_music_driver.h"

#include "audio/decks/transition_fader.h"
#include "l10n/app_localizations.h"
#include "util/detached_task.h"
#include "util/time/pause.h"

#include <QPointer>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

namespace fc::audio {

using l10n::AppLocalizations;
using protocol::Json;
namespace field = protocol::field;

namespace {

const QString kPageName = QStringLiteral("apple-music-player.html");

std::optional<QString> qtext(const std::optional<std::string>& text)
{
    return text ? std::optional(QString::fromStdString(*text)) : std::nullopt;
}

} // namespace

AppleMusicDriverState AppleMusicDriverState::copyWith(const Changes& c) const
{
    AppleMusicDriverState next = *this;
    if (c.availability)
        next.availability = *c.availability;
    if (c.deviceId)
        next.deviceId = c.deviceId;
    if (c.playing)
        next.playing = *c.playing;
    if (c.position)
        next.position = *c.position;
    if (c.duration)
        next.duration = c.duration;
    if (c.activeSongId)
        next.activeSongId = c.activeSongId;
    if (c.errorMessage)
        next.errorMessage = c.errorMessage;
    if (c.clearDevice)
        next.deviceId.reset();
    if (c.clearError)
        next.errorMessage.reset();
    return next;
}

AppleMusicDriver::AppleMusicDriver(AppleMusicDriverInputs inputs, QObject* parent)
    : ValueHolder<AppleMusicDriverState>(AppleMusicDriverState{}, parent)
    , m_in(std::move(inputs))
    , m_commands(m_in.apiClient, QStringLiteral("/api/apple/playback/"),
                 [this](const BridgeCommandChannel::Reply& reply) { readReply(reply); })
    , m_expectedPosition(m_in.scheduler.clock(), kExpectHold,
                         [](const Millis& a, const Millis& b) { return std::abs((a - b).count()) < kPositionSameMs; })
    , m_expectedPlaying(m_in.scheduler.clock(), kExpectHold)
{
    // A report the holder had before the driver existed is not replayed.
    connect(&m_in.bridgeState, &StateHolder::changed, this, &AppleMusicDriver::onBridgeState);
    connect(&m_in.connection, &StateHolder::changed, this, &AppleMusicDriver::reconcileInterpolation);
    connect(&m_in.room, &StateHolder::changed, this, &AppleMusicDriver::reconcileInterpolation);
    reconcileInterpolation();
}

AppleMusicDriver::~AppleMusicDriver()
{
    m_interpolation.reset();
    m_fade.reset();
    m_commands.clear();
}

// ---- commands -------------------------------------------------------------------------------------

void AppleMusicDriver::readReply(const BridgeCommandChannel::Reply& reply)
{
    if (!reply.response)
        return; // no connection or no answer: the state stays
    if (reply.accepted())
        update({.clearError = true});
    else if (reply.response->status == 409)
        update({.availability = AppleMusicAvailability::bridgeOffline, .playing = false});
}

// ---- playback -------------------------------------------------------------------------------------

int AppleMusicDriver::prepareStart()
{
    return ++m_startToken;
}

QCoro::Task<bool> AppleMusicDriver::play(Millis start, QString songId, int startToken)
{
    if (startToken != m_startToken)
        co_return false;
    cancelFade(); // the volume stays as the fade left it
    m_rate = 1.0;
    m_expectedPlaying.expect(true);
    m_expectedPosition.expect(start);
    update({.playing = true, .position = start, .activeSongId = songId});
    m_volume = 1.0; // the page starts every song at full volume
    Json body = Json::object();
    field::put(body, "songId", songId.toStdString());
    field::put(body, "positionMs", static_cast<std::int64_t>(start.count()));
    QCoro::Task<bool> sending = m_commands.send(BridgeCommand::of(QStringLiteral("play"), body));
    co_return co_await std::move(sending);
}

QCoro::Task<bool> AppleMusicDriver::pause()
{
    ++m_startToken;
    const bool faded = cancelFade();
    QCoro::Task<bool> pausing = pauseNow();
    // Queued behind the pause, so the page never sounds at full volume before it stops.
    if (faded)
        startDetached(setVolume(1.0), QStringLiteral("apple volume"));
    co_return co_await std::move(pausing);
}

QCoro::Task<bool> AppleMusicDriver::pauseNow()
{
    m_expectedPlaying.expect(false);
    update({.playing = false});
    QCoro::Task<bool> sending = m_commands.send(BridgeCommand::of(QStringLiteral("pause")));
    co_return co_await std::move(sending);
}

QCoro::Task<bool> AppleMusicDriver::resume()
{
    if (cancelFade())
        startDetached(setVolume(1.0), QStringLiteral("apple volume"));
    m_expectedPlaying.expect(true);
    update({.playing = true});
    QCoro::Task<bool> sending = m_commands.send(BridgeCommand::of(QStringLiteral("resume")));
    co_return co_await std::move(sending);
}

QCoro::Task<bool> AppleMusicDriver::seek(Millis position)
{
    cancelFade();
    m_expectedPosition.expect(position);
    update({.position = position});
    Json body = Json::object();
    field::put(body, "positionMs", static_cast<std::int64_t>(position.count()));
    QCoro::Task<bool> sending = m_commands.send(BridgeCommand::of(QStringLiteral("seek"), body));
    co_return co_await std::move(sending);
}

QCoro::Task<> AppleMusicDriver::setVolume(double volume)
{
    m_volume = std::clamp(volume, 0.0, 1.0);
    Json body = Json::object();
    field::put(body, "volume", m_volume);
    QCoro::Task<bool> sending = m_commands.send(BridgeCommand::of(QStringLiteral("volume"), body));
    co_await std::move(sending);
}

QCoro::Task<> AppleMusicDriver::setPlaybackRate(double rate, std::optional<int> startToken)
{
    if (startToken && *startToken != m_startToken)
        co_return;
    m_rate = std::clamp(rate, 0.25, 2.0);
    Json body = Json::object();
    field::put(body, "rate", m_rate);
    QCoro::Task<bool> sending = m_commands.send(BridgeCommand::of(QStringLiteral("rate"), body));
    co_await std::move(sending);
}

QCoro::Task<> AppleMusicDriver::fadeOutAndPause()
{
    ++m_startToken;
    cancelFade();
    if (value().availability == AppleMusicAvailability::bridgeOffline)
        co_return;
    m_fadeFrom = m_volume;
    m_fadeStartMs = nowMs();
    m_fade = m_in.scheduler.repeating(kFadeStep, [this] { tickFade(); });
}

void AppleMusicDriver::tickFade()
{
    const Millis elapsed(nowMs() - m_fadeStartMs);
    startDetached(setVolume(m_fadeFrom * linearFadeOutVolume(elapsed, kFadeLength)), QStringLiteral("apple fade"));
    if (elapsed < kFadeLength)
        return;
    // The tick runs inside this timer.
    retireLater(std::move(m_fade));
    startDetached([](QCoro::Task<bool> pausing) -> QCoro::Task<> { co_await std::move(pausing); }(pauseNow()),
                  QStringLiteral("apple pause"));
    startDetached(setVolume(1.0), QStringLiteral("apple volume"));
}

bool AppleMusicDriver::cancelFade()
{
    if (!m_fade)
        return false;
    retireLater(std::move(m_fade));
    return true;
}

QCoro::Task<bool> AppleMusicDriver::openPlayerTab()
{
    QPointer<AppleMusicDriver> self(this);
    const std::optional<ApiClient> client = m_in.apiClient ? m_in.apiClient() : std::nullopt;
    if (!client)
        co_return false;
    QCoro::Task<std::optional<QString>> fetching = m_in.bridgeTokens.fetchBridgeToken(*client);
    const std::optional<QString> token = co_await std::move(fetching);
    if (!self)
        co_return false;
    const QString address = bridgePageUrl(client->baseUrl(), kPageName, client->userId(), token);
    try {
        co_return m_in.urlOpener.openExternal(QUrl(address));
    } catch (const std::exception& failure) {
        update({.errorMessage = AppLocalizations::couldNotOpenBrowser(QString::fromUtf8(failure.what()))});
        co_return false;
    }
}

// ---- reports and interpolation ----------------------------------------------------------------------

void AppleMusicDriver::onBridgeState()
{
    const protocol::Ptr<protocol::AppleMusicBridgeState> report = m_in.bridgeState.value();
    if (!report)
        return;
    if (!report->online()) {
        update({.availability = AppleMusicAvailability::bridgeOffline, .playing = false, .clearDevice = true});
        m_anchor.advancing = false;
        stopInterpolation();
        return;
    }
    const bool authorized = report->authorized().value_or(false);
    const bool subscribed = report->subscribed().value_or(false);
    const bool playing = report->playing().value_or(false);
    const Millis position(report->positionMs().value_or(0));
    const Millis duration(report->durationMs().value_or(0));
    const AppleMusicAvailability availability = !authorized ? AppleMusicAvailability::needsAuthorize
        : subscribed                                        ? AppleMusicAvailability::ready
                                                            : AppleMusicAvailability::notSubscribed;
    AppleMusicDriverState::Changes changes{
        .availability = availability,
        .deviceId = qtext(report->deviceId()),
        .playing = m_expectedPlaying.resolve(playing),
        .position = m_expectedPosition.resolve(position),
        .duration = duration >= Millis(1) ? std::optional(duration) : std::nullopt,
        .activeSongId = qtext(report->songId()),
        .errorMessage = qtext(report->errorMessage()),
    };
    changes.clearError = !report->errorMessage();
    update(changes);
    m_anchor = Anchor{position, nowMs(), playing};
    reconcileInterpolation();
}

bool AppleMusicDriver::isMaster() const
{
    const auto& room = m_in.room.value();
    const auto& connId = m_in.connection.value().connId();
    return room && connId && room->masterConnId() == *connId;
}

bool AppleMusicDriver::appleItemActive() const
{
    const auto& room = m_in.room.value();
    if (!room || !room->activeItemId())
        return false;
    for (const auto& item : room->queue()) {
        if (item->id() == *room->activeItemId())
            return dynamic_cast<const protocol::AppleMusicTrack*>(item->track().get()) != nullptr;
    }
    return false;
}

void AppleMusicDriver::reconcileInterpolation()
{
    const bool run = m_in.connection.value().user() && isMaster() && appleItemActive()
        && value().availability == AppleMusicAvailability::ready && m_anchor.advancing;
    if (!run) {
        stopInterpolation();
        return;
    }
    if (!m_interpolation)
        m_interpolation = m_in.scheduler.repeating(kInterpolationTick, [this] { tickInterpolation(); });
}

void AppleMusicDriver::stopInterpolation()
{
    // May run inside the interpolation's own tick.
    retireLater(std::move(m_interpolation));
}

void AppleMusicDriver::tickInterpolation()
{
    if (!m_anchor.advancing)
        return;
    const std::int64_t elapsed = nowMs() - m_anchor.atMs;
    if (elapsed < 0)
        return;
    Millis candidate(m_anchor.position.count() + std::llround(static_cast<double>(elapsed) * m_rate));
    const Millis shown = value().position;
    // A small step back keeps the shown position; a large one (a seek elsewhere) is taken.
    if (candidate < shown && (shown - candidate).count() < kHoldBackMs)
        candidate = shown;
    update({.position = m_expectedPosition.resolve(candidate)});
}

} // namespace fc::audio
