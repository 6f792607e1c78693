#pragma once
// The seams through which the playback engine reaches the outside world: the clock, the REST
// client, the audio cache (AudioBlobStore), the maker of audio decks and the resolver that finds a
// video for an Apple Music or Spotify song (StreamResolver), plus the system's URL opener. The
// composition root fills one PlaybackSeams with the real ones; tests replace any of them whole.
//
// Neither the blob store nor the resolver fails towards the engine: a missing cache or a failed
// download reads as a blob that is not cached (the deck then streams from the server), a failed
// request as a song without a video.

#include "audio/decks/audio_deck.h"
#include "protocol/track.h"
#include "services/rest/api_client.h"
#include "session/rest_auth.h"
#include "state/value_holder.h"
#include "util/time/clock.h"
#include "util/url_opener.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace fc::audio {

// The audio cache as the engine sees it.
class AudioBlobStore {
public:
    virtual ~AudioBlobStore() = default;
    // The local file of the cached blob, or none (also on any failure).
    virtual QCoro::Task<std::optional<QString>> cachedPath(QString blobSha) = 0;
    // Starts caching the blobs, in order, from the server at `httpBase`; completes once the list has
    // been scanned (downloads go on). Failures are swallowed.
    virtual QCoro::Task<> prefetch(QStringList blobShas, QString httpBase) = 0;
};

// Finds the video that plays a streaming song through the video bridge.
class StreamResolver {
public:
    virtual ~StreamResolver() = default;
    virtual QCoro::Task<std::optional<QString>> appleVideoId(protocol::Ptr<protocol::AppleMusicTrack> track) = 0;
    virtual QCoro::Task<std::optional<QString>> spotifyVideoId(protocol::Ptr<protocol::SpotifyTrack> track) = 0;
};

// The REST client of the moment: none while nobody is signed in. Read whenever it is needed, so it
// always follows the session and the server address.
using ApiClientSource = std::function<std::optional<ApiClient>()>;

// The session's REST client on the HTTP base of the server address. Both holders and the scheduler
// must outlive the returned function.
ApiClientSource sessionApiClient(const ValueHolder<RestAuth>& restAuth, const ValueHolder<QString>& serverUrl,
                                 Scheduler& scheduler);

// Asks the server (POST /api/resolve/...) with the client of the moment; without a signed-in user
// both operations give none at once and send nothing.
class ServerStreamResolver final : public StreamResolver {
public:
    explicit ServerStreamResolver(ApiClientSource apiClient);

    QCoro::Task<std::optional<QString>> appleVideoId(protocol::Ptr<protocol::AppleMusicTrack> track) override;
    QCoro::Task<std::optional<QString>> spotifyVideoId(protocol::Ptr<protocol::SpotifyTrack> track) override;

private:
    ApiClientSource m_apiClient;
};

struct PlaybackSeams {
    Scheduler& scheduler;                           // timers, and the wall clock of nowMs()
    ApiClientSource apiClient;
    std::shared_ptr<AudioBlobStore> blobStore;
    AudioDeckFactory deckFactory;
    std::shared_ptr<StreamResolver> streamResolver;
    UrlOpener& urlOpener;

    // Wall-clock milliseconds since the epoch.
    std::int64_t nowMs() const { return scheduler.clock().wallMs(); }
};

} // namespace fc::audio
