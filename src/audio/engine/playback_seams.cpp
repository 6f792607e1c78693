/*
 * Builds the REST client from the session's present values and uses it to look up videos for
 * streaming songs. Both lookups take the same path: get a client, leave with none if there is no
 * client or track, build the request from the track's fields, then await it through a guard that
 * turns exceptions into none.
 */
#include "audio/engine/playback_seams.h"

#include "services/bridge_tokens.h"

#include <utility>

namespace fc::audio {

namespace {

std::optional<QString> text(const std::optional<std::string>& value)
{
    if (!value)
        return std::nullopt;
    return QString::fromStdString(*value);
}

// The resolver never fails towards the engine: whatever goes wrong reads as "no video".
QCoro::Task<std::optional<QString>> quietly(QCoro::Task<std::optional<QString>> request)
{
    // The await has to stay inside the try, because a task's exception is rethrown there.
    try {
        co_return co_await std::move(request);
    } catch (...) {
        co_return std::nullopt;
    }
}

} // namespace

ApiClientSource sessionApiClient(const ValueHolder<RestAuth>& restAuth, const ValueHolder<QString>& serverUrl,
                                 Scheduler& scheduler)
{
    // The holders are captured by reference and read at each call, so a later sign-in or address
    // change takes effect without a new function.
    return [&restAuth, &serverUrl, &scheduler]() -> std::optional<ApiClient> {
        return restAuth.value().restClient(wsUrlToHttpBase(serverUrl.value()), scheduler);
    };
}

ServerStreamResolver::ServerStreamResolver(ApiClientSource apiClient)
    : m_apiClient(std::move(apiClient))
{
}

QCoro::Task<std::optional<QString>> ServerStreamResolver::appleVideoId(protocol::Ptr<protocol::AppleMusicTrack> track)
{
    // An empty source function counts as no client. The client is a local of this coroutine, so it
    // lives until the awaited request has finished.
    std::optional<ApiClient> client = m_apiClient ? m_apiClient() : std::nullopt;
    if (!client || !track)
        co_return std::nullopt;
    // Storefront "us" and song id "123" give "us:123".
    const QString ref = QString::fromStdString(track->storefront()) + QLatin1Char(':')
        + QString::fromStdString(track->appleMusicSongId());
    QCoro::Task<std::optional<QString>> request
        = resolveAppleVideoId(ref, QString::fromStdString(track->title()), text(track->artist()), *client);
    QCoro::Task<std::optional<QString>> guarded = quietly(std::move(request));
    co_return co_await std::move(guarded);
}

QCoro::Task<std::optional<QString>> ServerStreamResolver::spotifyVideoId(protocol::Ptr<protocol::SpotifyTrack> track)
{
    std::optional<ApiClient> client = m_apiClient ? m_apiClient() : std::nullopt;
    if (!client || !track)
        co_return std::nullopt;
    // The Spotify URI goes in as it stands, with no storefront prefix.
    QCoro::Task<std::optional<QString>> request = resolveSpotifyVideoId(
        QString::fromStdString(track->spotifyUri()), QString::fromStdString(track->title()), text(track->artist()), *client);
    QCoro::Task<std::optional<QString>> guarded = quietly(std::move(request));
    co_return co_await std::move(guarded);
}

} // namespace fc::audio
