// PlayerController's Apple Music branch: an Apple Music song plays on the Apple Music bridge when
// the server has it configured and the user's page is ready; otherwise, and when the page refuses a
// start that is still the latest, it plays its resolved video on the video bridge. The driver's
// state is taken into the player's as the video driver's is.
#include "audio/player_controller.h"

#include "util/detached_task.h"

#include <QPointer>

#include <cmath>

namespace fc::audio {

using protocol::Ptr;
using protocol::QueueItem;

void PlayerController::setAppleMusicDriver(AppleMusicDriver* driver, std::function<bool()> configured)
{
    disconnect(m_appleLink);
    m_apple = driver;
    m_appleConfigured = std::move(configured);
    m_lastAppleState = driver ? driver->value() : AppleMusicDriverState{};
    if (driver)
        m_appleLink = connect(driver, &StateHolder::changed, this, &PlayerController::onAppleDriverChanged);
}

bool PlayerController::appleMusicPlayable() const
{
    return m_apple && m_appleConfigured && m_appleConfigured()
           && m_apple->value().availability == AppleMusicAvailability::ready;
}

QCoro::Task<> PlayerController::loadViaAppleMusic(Ptr<QueueItem> item, std::uint64_t generation, std::int64_t startAtMs,
                                                  std::optional<QString> statusNote, VideoResolve fallback)
{
    QPointer<PlayerController> self(this);
    const std::string itemId = item->id();
    const auto track = std::dynamic_pointer_cast<const protocol::AppleMusicTrack>(item->track());
    m_playIntent = true;
    QCoro::Task<> stopping = stopDeck();
    co_await std::move(stopping);
    if (!self || !isCurrentLoad(generation, itemId) || !track)
        co_return;
    // A video still sounding from the song before would play on under this one.
    if (m_youtube && m_youtube->value().playing)
        startDetached([](QCoro::Task<bool> pausing) -> QCoro::Task<> { co_await std::move(pausing); }(m_youtube->pause()),
                      QStringLiteral("video bridge pause"));

    const double speed = beginRemoteLoad(item, PlaybackSupport::appleMusicRemote, startAtMs, statusNote);
    AppleMusicDriver& driver = *m_apple;
    const int token = driver.prepareStart();
    QCoro::Task<bool> starting = driver.play(Millis(startAtMs), QString::fromStdString(track->appleMusicSongId()), token);
    const bool accepted = co_await std::move(starting);
    if (!self || !isCurrentLoad(generation, itemId))
        co_return;
    if (accepted) {
        m_remoteStarted = true;
        if (std::abs(speed - 1.0) > 0.001) {
            QCoro::Task<> rating = driver.setPlaybackRate(speed, token);
            co_await std::move(rating);
            if (!self || !isCurrentLoad(generation, itemId))
                co_return;
        }
        update({.loading = false, .playing = true, .clearError = true});
        co_return;
    }
    if (token != driver.currentStartToken())
        co_return; // a newer start took over
    // Refused: the song's video plays instead, after the page has been told to stop.
    QCoro::Task<bool> pausing = driver.pause();
    co_await std::move(pausing);
    if (!self || !isCurrentLoad(generation, itemId))
        co_return;
    QCoro::Task<> viaVideo = loadViaYouTube(std::move(item), generation, startAtMs, std::move(statusNote), std::nullopt,
                                            std::move(fallback));
    co_await std::move(viaVideo);
}

void PlayerController::onAppleDriverChanged()
{
    if (!m_apple)
        return;
    const AppleMusicDriverState previous = std::exchange(m_lastAppleState, m_apple->value());
    const AppleMusicDriverState& driver = m_lastAppleState;
    const PlayerState& state = value();
    if (!m_isMaster || state.support() != PlaybackSupport::appleMusicRemote || !state.item()
        || m_loadedItemId != state.item()->id() || state.loading())
        return;
    PlayerState::Changes changes{.playing = m_expectedPlaying.resolve(driver.playing),
                                 .position = m_expectedPosition.resolve(driver.position),
                                 .duration = driver.duration};
    if (driver.errorMessage)
        changes.error = *driver.errorMessage;
    else
        changes.clearError = true;
    update(changes);
    applyRemoteFade(
        driver.playing, driver.position,
        [driverPtr = QPointer<AppleMusicDriver>(m_apple)](double volume) {
            if (driverPtr)
                startDetached(driverPtr->setVolume(volume), QStringLiteral("apple volume"));
        },
        PlaybackSupport::appleMusicRemote, previous.playing);
}

} // namespace fc::audio
