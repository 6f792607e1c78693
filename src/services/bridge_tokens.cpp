/*
 * Fetches and caches the bridge token, builds bridge page addresses and asks the server for the
 * video id that belongs to a music reference. The cache has a single slot, tagged with server and
 * user, which a successful fetch fills and clear empties. Failures of the server calls become an
 * empty optional, so callers learn that there is no value but not why.
 */
#include "services/bridge_tokens.h"

#include "protocol/json_fields.h"

namespace fc {

namespace {

using protocol::Json;
namespace field = protocol::field;

constexpr std::chrono::milliseconds kTokenTimeout{5'000};

QString slotKey(const QString& baseUrl, const QString& userId)
{
    // Ties a token to its server and user: after a change of either, the key differs and the
    // stored token no longer matches.
    return baseUrl + QLatin1Char('|') + userId;
}

QCoro::Task<std::optional<QString>> resolve(QString path, Json body, ApiClient client)
{
    try {
        const ApiResponse response = co_await client.post(client.url(path), std::move(body));
        // Only 200 counts. Other statuses, a body that does not decode and exceptions from the
        // request all end as none.
        if (response.status != 200)
            co_return std::nullopt;
        const Json answer = field::parse(response.body.toStdString());
        field::requireObject(answer, "resolve answer");
        const auto videoId = field::optionalText(answer, "youtubeVideoId");
        if (!videoId)
            co_return std::nullopt;
        co_return QString::fromStdString(*videoId);
    } catch (...) {
        co_return std::nullopt;
    }
}

Json resolveBody(const char* refKey, const QString& ref, const QString& title, const std::optional<QString>& artist)
{
    Json body = Json::object();
    field::put(body, refKey, ref.toStdString());
    field::put(body, "title", title.toStdString());
    // Without an artist the key is left out of the body, not sent as null.
    if (artist)
        field::put(body, "artist", artist->toStdString());
    return body;
}

} // namespace

// The state is shared so that a running fetch can watch it through a weak pointer. It keeps the
// clock's address, so the clock must outlive the cache.
BridgeTokenCache::BridgeTokenCache(const Clock& clock)
    : m_state(std::make_shared<State>(State{&clock, std::nullopt}))
{
}

std::optional<QString> BridgeTokenCache::cachedBridgeToken(const QString& baseUrl, const QString& userId) const
{
    const auto& slot = m_state->slot;
    if (!slot || slot->key != slotKey(baseUrl, userId))
        return std::nullopt;
    // A token exactly kMaxAge old is still given out. An outdated slot is not removed here; the
    // next successful fetch overwrites it.
    if (m_state->clock->now() - slot->fetchedAt > kMaxAge)
        return std::nullopt;
    return slot->token;
}

QCoro::Task<std::optional<QString>> BridgeTokenCache::fetchBridgeToken(const ApiClient& client)
{
    if (auto cached = cachedBridgeToken(client.baseUrl(), client.userId())) {
        // The token is a parameter, so the coroutine frame holds its own copy. As a capture it
        // would live in the temporary lambda, which is gone once this statement ends.
        return [](QString token) -> QCoro::Task<std::optional<QString>> { co_return token; }(*cached);
    }
    return fetchFromServer(m_state, client);
}

QCoro::Task<std::optional<QString>> BridgeTokenCache::fetchFromServer(std::weak_ptr<State> state, ApiClient client)
{
    try {
        const ApiResponse response = co_await client.post(client.url(QStringLiteral("/api/bridge/token")),
                                                          std::nullopt, kTokenTimeout);
        if (response.status != 200)
            co_return std::nullopt;
        const Json body = field::parse(response.body.toStdString());
        field::requireObject(body, "bridge token");
        const auto token = field::optionalText(body, "token");
        // An empty token counts as none and is therefore not cached.
        if (!token || token->empty())
            co_return std::nullopt;
        const QString value = QString::fromStdString(*token);
        // If the cache was destroyed during the wait, the lock fails and the token is returned
        // without being stored. The age counts from the answer, not from the request.
        if (const auto alive = state.lock())
            alive->slot = Slot{slotKey(client.baseUrl(), client.userId()), value, alive->clock->now()};
        co_return value;
    } catch (...) {
        co_return std::nullopt;
    }
}

void BridgeTokenCache::clear()
{
    // From here on cachedBridgeToken gives none until a fetch stores a token again.
    m_state->slot.reset();
}

QString bridgePageUrl(const QString& baseUrl, const QString& pageName, const QString& userId,
                      const std::optional<QString>& bridgeToken, const QueryItems& extra)
{
    QueryItems pairs{{QStringLiteral("userId"), userId}};
    if (bridgeToken && !bridgeToken->isEmpty())
        pairs.append({QStringLiteral("bt"), *bridgeToken});
    for (const auto& [key, value] : extra) {
        // An extra replaces the value of an equal key in place, otherwise it goes to the end. User
        // 7, token t and extras userId=9, v=x give "userId=9&bt=t&v=x"; of repeated extras the
        // last one wins.
        auto same = std::find_if(pairs.begin(), pairs.end(), [&](const auto& pair) { return pair.first == key; });
        if (same != pairs.end())
            same->second = value;
        else
            pairs.append({key, value});
    }
    QStringList encoded;
    for (const auto& [key, value] : pairs)
        encoded.append(encodeFormComponent(key) + QLatin1Char('=') + encodeFormComponent(value));
    // The slash is added here, so baseUrl should not end in one; pageName goes in unencoded,
    // unlike the keys and values.
    return baseUrl + QLatin1Char('/') + pageName + QLatin1Char('?') + encoded.join(QLatin1Char('&'));
}

QCoro::Task<std::optional<QString>> resolveAppleVideoId(QString appleRef, QString title, std::optional<QString> artist,
                                                        ApiClient client)
{
    return resolve(QStringLiteral("/api/resolve/apple-youtube"), resolveBody("appleRef", appleRef, title, artist),
                   std::move(client));
}

QCoro::Task<std::optional<QString>> resolveSpotifyVideoId(QString spotifyRef, QString title,
                                                          std::optional<QString> artist, ApiClient client)
{
    return resolve(QStringLiteral("/api/resolve/spotify-youtube"), resolveBody("spotifyRef", spotifyRef, title, artist),
                   std::move(client));
}

} // namespace fc
