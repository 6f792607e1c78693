/*
 * Turns playback commands into messages to the player page and the page's reports into one
 * observable state. A command first notes what it expects and updates the state, then sends, so
 * listeners see the change before the page answers. Reports pass through the same expectations,
 * then set the anchor from which the position is interpolated. A start token ties play and rate
 * changes to the latest prepared start, and pausing makes older tokens stale.
 */
#include "audio/bridges/apple_music_driver.h"

#include "l10n/app_localizations.h"

#include <QPointer>
#include <QUrl>

#include <algorithm>
#include <exception>
#include <utility>

namespace fc::audio {

using l10n::AppLocalizations;
using protocol::Json;
namespace field = protocol::field;

namespace {

const QString kPageName = QStringLiteral("apple-music-player.html");

} // namespace

AppleMusicDriverState AppleMusicDriverState::copyWith(const Changes& c) const
{
    AppleMusicDriverState next = *this;
    applySharedChanges(next, c);
    if (c.activeSongId)
        next.activeSongId = c.activeSongId;
    // Applied last, so clearing wins over an error message in the same change set.
    if (c.clearError)
        next.errorMessage.reset();
    return next;
}

// The base gets its copy of the inputs before they are moved into m_in, since bases are
// initialised before members.
AppleMusicDriver::AppleMusicDriver(AppleMusicDriverInputs inputs, QObject* parent)
    : ValueHolder<AppleMusicDriverState>(AppleMusicDriverState{}, parent)
    , BridgeDriver(inputs, QStringLiteral("/api/apple/playback/"), QStringLiteral("apple"))
    , m_in(std::move(inputs))
{
    watch(*this, m_in.bridgeState);
}

AppleMusicDriver::~AppleMusicDriver()
{
    // Called while this class's overrides can still be reached; in the base's destructor they no
    // longer can.
    stopAll();
}

// ---- commands -------------------------------------------------------------------------------------

void AppleMusicDriver::readReply(const BridgeCommandChannel::Reply& reply)
{
    if (!reply.response)
        return; // no connection or no answer: the state stays
    // Any other refusal leaves the state as the command set it. A 409 also ends playing but keeps
    // the song and position.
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
    // If prepareStart() gave 5 and pause() then raised the token to 6, play() with 5 ends here,
    // before it changes or sends anything.
    if (startToken != m_startToken)
        co_return false;
    cancelFade(); // the volume stays as the fade left it
    // Only the stored rate is reset; no rate command goes out. Another speed has to be set after
    // this call.
    m_rate = 1.0;
    m_expectedPlaying.expect(true);
    m_expectedPosition.expect(start);
    update({.playing = true, .position = start, .activeSongId = songId});
    m_volume = 1.0; // the page starts every song at full volume
    Json body = Json::object();
    field::put(body, "songId", songId.toStdString());
    field::put(body, "positionMs", static_cast<std::int64_t>(start.count()));
    QCoro::Task<bool> sending = sendCommand(QStringLiteral("play"), body);
    co_return co_await std::move(sending);
}

QCoro::Task<bool> AppleMusicDriver::pause()
{
    ++m_startToken;
    QCoro::Task<bool> pausing = pauseEndingFade();
    co_return co_await std::move(pausing);
}

// Leaves the start token alone; pause() and fadeOutAndPause() raise it themselves to drop a start
// still being prepared.
QCoro::Task<bool> AppleMusicDriver::pauseNow()
{
    m_expectedPlaying.expect(false);
    update({.playing = false});
    QCoro::Task<bool> sending = sendCommand(QStringLiteral("pause"));
    co_return co_await std::move(sending);
}

QCoro::Task<bool> AppleMusicDriver::resume()
{
    // Without this the song would go on at whatever level the interrupted fade had reached.
    if (cancelFade())
        restoreVolume();
    m_expectedPlaying.expect(true);
    update({.playing = true});
    QCoro::Task<bool> sending = sendCommand(QStringLiteral("resume"));
    co_return co_await std::move(sending);
}

QCoro::Task<bool> AppleMusicDriver::seek(Millis position)
{
    cancelFade();
    m_expectedPosition.expect(position);
    update({.position = position});
    QCoro::Task<bool> sending = sendSeek(position);
    co_return co_await std::move(sending);
}

QCoro::Task<> AppleMusicDriver::setVolume(double volume)
{
    // Stored first because sendVolume() takes no argument; 1.3 becomes 1.0.
    m_volume = std::clamp(volume, 0.0, 1.0);
    QCoro::Task<bool> sending = sendVolume();
    co_await std::move(sending);
}

QCoro::Task<> AppleMusicDriver::setPlaybackRate(double rate, std::optional<int> startToken)
{
    // Without a token the rate applies to whatever is playing. With one, a rate meant for a
    // superseded start is dropped.
    if (startToken && *startToken != m_startToken)
        co_return;
    m_rate = std::clamp(rate, 0.25, 2.0);
    QCoro::Task<bool> sending = sendRate();
    co_await std::move(sending);
}

QCoro::Task<> AppleMusicDriver::fadeOutAndPause()
{
    ++m_startToken;
    cancelFade();
    // With no page there is nothing to fade, but a pending start has already been cancelled above.
    if (value().availability == AppleMusicAvailability::bridgeOffline)
        co_return;
    startFade();
}

QCoro::Task<bool> AppleMusicDriver::openPlayerTab()
{
    // The driver may be destroyed while the token is fetched, so this is checked before any member
    // is used again.
    QPointer<AppleMusicDriver> self(this);
    const std::optional<ApiClient> client = m_in.apiClient ? m_in.apiClient() : std::nullopt;
    if (!client)
        co_return false;
    QCoro::Task<std::optional<QString>> fetching = m_in.bridgeTokens.fetchBridgeToken(*client);
    const std::optional<QString> token = co_await std::move(fetching);
    if (!self)
        co_return false;
    // A missing token does not stop the page from being opened.
    const QString address = bridgePageUrl(client->baseUrl(), kPageName, client->userId(), token);
    try {
        co_return m_in.urlOpener.openExternal(QUrl(address));
    } catch (const std::exception& failure) {
        // This message lasts until an accepted command or an online report clears or replaces it.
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
        // Song, position and duration stay as last shown; only the device is cleared.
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
    // Authorisation is tested first: a page that reports a subscription but no authorisation still
    // gives needsAuthorize.
    const AppleMusicAvailability availability = !authorized ? AppleMusicAvailability::needsAuthorize
        : subscribed                                        ? AppleMusicAvailability::ready
                                                            : AppleMusicAvailability::notSubscribed;
    // Empty fields keep their old value, so a reported duration of 0 ms, or none, leaves the last
    // known duration in place.
    AppleMusicDriverState::Changes changes{
        .availability = availability,
        .deviceId = textOf(report->deviceId()),
        .playing = m_expectedPlaying.resolve(playing),
        .position = m_expectedPosition.resolve(position),
        .duration = duration >= Millis(1) ? std::optional(duration) : std::nullopt,
        .activeSongId = textOf(report->songId()),
        .errorMessage = textOf(report->errorMessage()),
    };
    changes.clearError = !report->errorMessage();
    update(changes);
    // The anchor takes the page's own position and playing flag, not the resolved ones, with the
    // time they arrived.
    m_anchor = Anchor{position, nowMs(), playing};
    reconcileInterpolation();
}

bool AppleMusicDriver::playsActiveItem() const
{
    // Without an active track the cast yields null, so the result is false.
    return dynamic_cast<const protocol::AppleMusicTrack*>(activeTrack()) != nullptr
        && value().availability == AppleMusicAvailability::ready;
}

void AppleMusicDriver::showInterpolated(Millis candidate)
{
    const Millis shown = value().position;
    // With 10,000 ms shown, a candidate of 8,500 is 1,500 behind and 10,000 stays; 8,000 is
    // exactly 2,000 behind and is taken.
    if (candidate < shown && (shown - candidate).count() < kHoldBackMs)
        candidate = shown;
    update({.position = m_expectedPosition.resolve(candidate)});
}

} // namespace fc::audio
