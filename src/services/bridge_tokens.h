#pragma once
// Streaming bridge tokens, player page addresses and track resolution.
//
// The server's player pages ("youtube-player.html", "apple-music-player.html") carry a short-lived
// bridge token in their address. BridgeTokenCache keeps the one most recent token for ten minutes;
// the composition root owns the single instance and sign-out clears it. None of these operations
// raises: every failure gives an empty result. Tokens are never logged.

#include "services/rest/api_client.h"
#include "util/time/clock.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace fc {

class BridgeTokenCache {
public:
    // Tokens older than this are never handed out.
    static constexpr std::chrono::milliseconds kMaxAge{600'000};

    // `clock` must outlive the cache.
    explicit BridgeTokenCache(const Clock& clock);

    // The cached token of that server and user while it is at most ten minutes old; no request.
    std::optional<QString> cachedBridgeToken(const QString& baseUrl, const QString& userId) const;
    // The cached token, else a new one from POST /api/bridge/token (5 s limit), which then replaces
    // the cached one whatever its server and user. None on any failure.
    QCoro::Task<std::optional<QString>> fetchBridgeToken(const ApiClient& client);
    // Forgets the cached token (sign-out).
    void clear();

    struct Slot {
        QString key;
        QString token;
        std::chrono::milliseconds fetchedAt;
    };

private:
    struct State {
        const Clock* clock;
        std::optional<Slot> slot;
    };
    // The slot lives in shared state, so an answer that arrives after the cache is gone is dropped.
    static QCoro::Task<std::optional<QString>> fetchFromServer(std::weak_ptr<State> state, ApiClient client);

    std::shared_ptr<State> m_state;
};

// "<baseUrl>/<pageName>?userId=…[&bt=…][&extra…]": the token only when given and not empty; an
// extra key equal to an earlier one replaces that value in its place. Keys and values are encoded
// as form components.
QString bridgePageUrl(const QString& baseUrl, const QString& pageName, const QString& userId,
                      const std::optional<QString>& bridgeToken, const QueryItems& extra = {});

// The video-service video matching an Apple Music song ("storefront:songId") or a Spotify track
// (its URI); none when the server has none or anything fails.
QCoro::Task<std::optional<QString>> resolveAppleVideoId(QString appleRef, QString title, std::optional<QString> artist,
                                                        ApiClient client);
QCoro::Task<std::optional<QString>> resolveSpotifyVideoId(QString spotifyRef, QString title,
                                                          std::optional<QString> artist, ApiClient client);

} // namespace fc
