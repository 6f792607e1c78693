/*
 * Sends the playlist requests and turns each answer into a record or an exception. An operation
 * builds its address and body, waits once for the answer, picks out a status with a meaning of its
 * own (404 when adding a song, 409 for a streaming service), passes the rest to check and only
 * then decodes. That order matters: check raises for every status outside 200 to 299, so a special
 * case placed after it would never be reached, and decoding before it would read an error body as
 * a record. An answer that passes check but has the wrong shape raises a protocol error instead of
 * PlaylistsApiError. Nothing is kept between calls.
 */
#include "services/library/playlists_api.h"

#include "l10n/app_localizations.h"

namespace fc {

namespace {

using protocol::Json;
using protocol::Ptr;
namespace field = protocol::field;
using l10n::AppLocalizations;

// The streaming operations spell this prefix out in their own literals, so a change here has to be
// repeated there.
const QString kPlaylistsPath = QStringLiteral("/api/playlists");

Json parseBody(const QByteArray& body)
{
    // The view points into the byte array without copying it, so the body must stay alive until
    // parsing ends; passing the size means no terminating zero is needed.
    return field::parse(std::string_view(body.constData(), static_cast<size_t>(body.size())));
}

Json parseObject(const QByteArray& body, std::string_view what)
{
    // Checks the outer shape first, so that the readers can look up keys without testing for an
    // object again; "what" names the expected record for the error.
    Json value = parseBody(body);
    field::requireObject(value, what);
    return value;
}

// Any 2xx passes; otherwise the label, the status and the detail.
void check(const QString& label, const ApiResponse& response)
{
    if (response.status >= 200 && response.status <= 299)
        return;
    // The whole text is the starting value, and it stays whenever the body is not JSON, not an
    // object or has no text "message". The parse error is swallowed below because the HTTP failure
    // is the one to report.
    QString detail = response.text();
    try {
        const Json body = parseBody(response.body);
        if (body.is_object()) {
            const auto message = body.find("message");
            if (message != body.end() && message->is_string())
                detail = QString::fromStdString(message->get<std::string>());
        }
    } catch (const protocol::DecodeError&) {
    }
    throw PlaylistsApiError(label, response.status, detail);
}

// A JSON number as a whole number (a real is cut to its whole part).
std::int64_t wholeNumber(const Json& value, std::string_view key)
{
    // Integers are taken directly, since a detour through double would lose precision above 2^53.
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    // The cast cuts towards zero: 3.9 gives 3 and -3.9 gives -3.
    if (value.is_number_float())
        return static_cast<std::int64_t>(value.get<double>());
    // Texts, booleans and other kinds end up here; "12" in quotation marks is refused, not
    // converted.
    throw protocol::TypeError("Expected a number for \"" + std::string(key) + "\"");
}

std::int64_t requiredNumber(const Json& object, std::string_view key)
{
    const Json* value = field::find(object, key);
    // failMissing has to raise, because the line after it dereferences the pointer.
    if (!value)
        field::failMissing(key, "a number");
    return wholeNumber(*value, key);
}

std::optional<std::int64_t> optionalNumber(const Json& object, std::string_view key)
{
    const Json* value = field::find(object, key);
    // Only an absent value gives none. A value that is present but not a number still raises in
    // wholeNumber, so optional does not mean lenient.
    if (!value)
        return std::nullopt;
    return wholeNumber(*value, key);
}

// Reads a list of plain records through their own fromJson, keeping the server's order. One bad
// element raises and fails the whole list; an empty array gives an empty list.
template <class R>
std::vector<R> readList(const Json& array, std::string_view what)
{
    if (!array.is_array())
        throw protocol::TypeError("Expected an array of " + std::string(what));
    std::vector<R> out;
    out.reserve(array.size());
    for (const Json& element : array)
        out.push_back(R::fromJson(element));
    return out;
}

PlaylistPlayResult readPlayResult(const QByteArray& body)
{
    // Both counts are required, so an answer without "skipped" raises instead of passing for zero.
    const Json answer = parseObject(body, "play result");
    return PlaylistPlayResult{requiredNumber(answer, "appended"), requiredNumber(answer, "skipped")};
}

Ptr<protocol::Playlist> readPlaylist(const QByteArray& body)
{
    return field::readRecord<protocol::Playlist>(parseObject(body, "Playlist"));
}

QString label(const char* verb, const QString& path)
{
    return QString::fromLatin1(verb) + QLatin1Char(' ') + path;
}

// The id is encoded here but the tail is appended as it stands, so a caller must start it with a
// slash and encode any id inside it, as itemPath does.
QString playlistPath(const QString& id, const QString& tail = {})
{
    return kPlaylistsPath + QLatin1Char('/') + encodePathSegment(id) + tail;
}

// For playlist "p1" and item "i7" this gives "/api/playlists/p1/items/i7".
QString itemPath(const QString& playlistId, const QString& itemId)
{
    return playlistPath(playlistId, QStringLiteral("/items/") + encodePathSegment(itemId));
}

} // namespace

// The three texts go in through a single arg call, which replaces all places in one pass; with
// chained calls a "%2" inside a label or server message would be taken for a place to fill. The
// status is made a text first because this form takes only strings.
PlaylistsApiError::PlaylistsApiError(const QString& label, int statusCode, const QString& detail)
    : std::runtime_error(QStringLiteral("%1 failed (%2): %3").arg(label, QString::number(statusCode), detail).toStdString())
    , m_statusCode(statusCode)
{
}

PlaylistTrackNotFoundException::PlaylistTrackNotFoundException()
    : std::runtime_error(AppLocalizations::playlistTrackNotFound().toStdString())
{
}

SpotifyNotLinkedException::SpotifyNotLinkedException()
    : std::runtime_error(AppLocalizations::spotifyNotLinked().toStdString())
{
}

AppleMusicNotLinkedException::AppleMusicNotLinkedException()
    : std::runtime_error(AppLocalizations::appleMusicNotLinked().toStdString())
{
}

// ---- records --------------------------------------------------------------------------------------

SpotifyPlaylistSummary SpotifyPlaylistSummary::fromJson(const Json& json)
{
    // The values below are positional, so they must follow the order in which the struct declares
    // its members. Several neighbours share a type, and swapping those would still compile.
    field::requireObject(json, "SpotifyPlaylistSummary");
    return SpotifyPlaylistSummary{field::requiredText(json, "id"),
                                  field::requiredText(json, "name"),
                                  field::optionalText(json, "description"),
                                  field::optionalText(json, "coverUrl"),
                                  requiredNumber(json, "trackCount"),
                                  field::optionalText(json, "ownerName"),
                                  field::requiredFlag(json, "ownedByMe")};
}

AppleMusicPlaylistSummary AppleMusicPlaylistSummary::fromJson(const Json& json)
{
    field::requireObject(json, "AppleMusicPlaylistSummary");
    AppleMusicPlaylistSummary summary{field::requiredText(json, "id"), field::requiredText(json, "name"),
                                      std::nullopt};
    // The result is dropped, as the record has no place for a description; the call matters only
    // for an error it may raise.
    field::optionalText(json, "description");
    summary.coverUrl = field::optionalText(json, "coverUrl");
    // Also read just to be checked: a "trackCount" that is not a number rejects the summary, while
    // a missing one is accepted.
    optionalNumber(json, "trackCount");
    return summary;
}

AppleMusicPlaylistTrack AppleMusicPlaylistTrack::fromJson(const Json& json)
{
    field::requireObject(json, "AppleMusicPlaylistTrack");
    AppleMusicPlaylistTrack track;
    track.id = field::requiredText(json, "id");
    track.storefront = field::requiredText(json, "storefront");
    track.title = field::requiredText(json, "title");
    // A song without an artist gets an empty text, so readers of the record cannot tell a missing
    // artist from an empty one.
    track.artist = field::optionalText(json, "artist").value_or(std::string());
    track.durationMs = requiredNumber(json, "durationMs");
    track.coverUrl = field::optionalText(json, "coverUrl");
    return track;
}

AppleMusicPlaylistDetail AppleMusicPlaylistDetail::fromJson(const Json& json)
{
    field::requireObject(json, "AppleMusicPlaylistDetail");
    // The id is demanded but not kept; the caller already holds the id it asked for.
    field::requiredText(json, "id");
    AppleMusicPlaylistDetail detail;
    detail.name = field::requiredText(json, "name");
    field::optionalText(json, "description");
    // Without "tracks" the list stays empty; with a value that is not an array, readList raises.
    if (const Json* tracks = field::find(json, "tracks"))
        detail.tracks = readList<AppleMusicPlaylistTrack>(*tracks, "tracks");
    detail.skipped = optionalNumber(json, "skipped").value_or(0);
    return detail;
}

// ---- operations -----------------------------------------------------------------------------------

QUrl PlaylistsApi::ownerUrl(const QString& path, const std::optional<QString>& ownerId,
                            const std::optional<QString>& roomId) const
{
    // Owner and room are added independently of each other, so passing just one sends just that
    // one; with neither, the query is empty and the address means the user's own playlists.
    QueryItems query;
    if (ownerId)
        query.append({QStringLiteral("ownerId"), *ownerId});
    if (roomId)
        query.append({QStringLiteral("roomId"), *roomId});
    return client().url(path, query);
}

QCoro::Task<PlaylistList> PlaylistsApi::fetchPlaylists(std::optional<QString> ownerId,
                                                       std::optional<QString> roomId) const
{
    const ApiClient api = client();
    // ownerUrl reads the client through this object, so the address has to be finished before the
    // wait, after which the service may be gone.
    const QUrl address = ownerUrl(kPlaylistsPath, ownerId, roomId);
    const ApiResponse response = co_await api.get(address);
    check(label("GET", kPlaylistsPath), response);
    co_return field::readRecordList<protocol::Playlist>(parseBody(response.body), "playlists");
}

QCoro::Task<Ptr<protocol::Playlist>> PlaylistsApi::createPlaylist(QString name) const
{
    const ApiClient api = client();
    Json body = Json::object();
    field::put(body, "name", name.toStdString());
    const ApiResponse response = co_await api.post(api.url(kPlaylistsPath), std::move(body));
    check(label("POST", kPlaylistsPath), response);
    co_return readPlaylist(response.body);
}

QCoro::Task<Ptr<protocol::Playlist>> PlaylistsApi::renamePlaylist(QString playlistId, QString name) const
{
    const ApiClient api = client();
    const QString path = playlistPath(playlistId);
    Json body = Json::object();
    field::put(body, "name", name.toStdString());
    const ApiResponse response = co_await api.patch(api.url(path), body);
    check(label("PATCH", path), response);
    co_return readPlaylist(response.body);
}

QCoro::Task<void> PlaylistsApi::deletePlaylist(QString playlistId) const
{
    const ApiClient api = client();
    // The path is kept in a local because the label is built from it after the wait.
    const QString path = playlistPath(playlistId);
    const ApiResponse response = co_await api.del(api.url(path));
    // The body of a successful answer is ignored, so an empty one is fine.
    check(label("DELETE", path), response);
}

QCoro::Task<Ptr<protocol::Playlist>> PlaylistsApi::addItem(QString playlistId, QString trackId) const
{
    const ApiClient api = client();
    const QString path = playlistPath(playlistId, QStringLiteral("/items"));
    Json body = Json::object();
    field::put(body, "trackId", trackId.toStdString());
    const ApiResponse response = co_await api.post(api.url(path), std::move(body));
    // A 404 can also have other causes, so the code in the body decides. Any other 404, including
    // one with an unreadable body, falls through to check and becomes a PlaylistsApiError with
    // status 404.
    if (response.status == 404) {
        bool notFound = false;
        try {
            const Json answer = parseBody(response.body);
            // contains must come before the lookup, since indexing a const JSON object with an
            // absent key is undefined.
            notFound = answer.is_object() && answer.contains("code") && answer["code"] == "track_not_found";
        } catch (const protocol::DecodeError&) {
        }
        if (notFound)
            throw PlaylistTrackNotFoundException();
    }
    check(label("POST", path), response);
    co_return readPlaylist(response.body);
}

QCoro::Task<Ptr<protocol::Playlist>> PlaylistsApi::reorderItem(QString itemId, QString playlistId, double position) const
{
    const ApiClient api = client();
    // The item comes first in this method's parameters but second in itemPath. Both are plain
    // strings, so the compiler will not notice a swap.
    const QUrl address = api.url(itemPath(playlistId, itemId));
    Json body = Json::object();
    field::put(body, "position", position);
    const ApiResponse response = co_await api.patch(address, body);
    check(QStringLiteral("PATCH item"), response);
    co_return readPlaylist(response.body);
}

QCoro::Task<Ptr<protocol::Playlist>> PlaylistsApi::removeItem(QString itemId, QString playlistId) const
{
    const ApiClient api = client();
    const QUrl address = api.url(itemPath(playlistId, itemId));
    const ApiResponse response = co_await api.del(address);
    check(QStringLiteral("DELETE item"), response);
    co_return readPlaylist(response.body);
}

QCoro::Task<PlaylistPlayResult> PlaylistsApi::playInRoom(QString playlistId, QString roomId) const
{
    const ApiClient api = client();
    // Unlike the Apple Music variant, this call leaves the client's default timeout in force and
    // gives 409 no special meaning.
    const QUrl address = api.url(playlistPath(playlistId, QStringLiteral("/play")));
    Json body = Json::object();
    field::put(body, "roomId", roomId.toStdString());
    const ApiResponse response = co_await api.post(address, std::move(body));
    check(QStringLiteral("POST play"), response);
    co_return readPlayResult(response.body);
}

QCoro::Task<std::vector<SpotifyPlaylistSummary>> PlaylistsApi::fetchSpotifyPlaylists(std::optional<QString> ownerId,
                                                                                     std::optional<QString> roomId) const
{
    const ApiClient api = client();
    const QString path = QStringLiteral("/api/playlists/spotify");
    const QUrl address = ownerUrl(path, ownerId, roomId);
    // The longer timeout must be passed in each streaming call; the client does not know it.
    const ApiResponse response = co_await api.get(address, kStreamingTimeout);
    if (response.status == 409)
        throw SpotifyNotLinkedException();
    check(label("GET", path), response);
    co_return readList<SpotifyPlaylistSummary>(parseBody(response.body), "Spotify playlists");
}

QCoro::Task<std::vector<AppleMusicPlaylistSummary>> PlaylistsApi::fetchAppleMusicPlaylists(
    std::optional<QString> ownerId, std::optional<QString> roomId) const
{
    const ApiClient api = client();
    const QString path = QStringLiteral("/api/playlists/appleMusic");
    const QUrl address = ownerUrl(path, ownerId, roomId);
    const ApiResponse response = co_await api.get(address, kStreamingTimeout);
    if (response.status == 409)
        throw AppleMusicNotLinkedException();
    check(label("GET", path), response);
    co_return readList<AppleMusicPlaylistSummary>(parseBody(response.body), "Apple Music playlists");
}

QCoro::Task<AppleMusicPlaylistDetail> PlaylistsApi::fetchAppleMusicPlaylist(QString playlistId,
                                                                            std::optional<QString> ownerId,
                                                                            std::optional<QString> roomId) const
{
    const ApiClient api = client();
    const QUrl address
        = ownerUrl(QStringLiteral("/api/playlists/appleMusic/") + encodePathSegment(playlistId), ownerId, roomId);
    const ApiResponse response = co_await api.get(address, kStreamingTimeout);
    if (response.status == 409)
        throw AppleMusicNotLinkedException();
    check(QStringLiteral("GET appleMusic playlist detail"), response);
    co_return AppleMusicPlaylistDetail::fromJson(parseBody(response.body));
}

QCoro::Task<PlaylistPlayResult> PlaylistsApi::playAppleMusicPlaylistInRoom(std::optional<QString> ownerId,
                                                                           QString playlistId, QString roomId) const
{
    const ApiClient api = client();
    // Leaving out the third argument uses its default of none, which keeps the room out of the
    // query.
    const QUrl address = ownerUrl(
        QStringLiteral("/api/playlists/appleMusic/") + encodePathSegment(playlistId) + QStringLiteral("/play"), ownerId);
    Json body = Json::object();
    field::put(body, "roomId", roomId.toStdString());
    const ApiResponse response = co_await api.post(address, std::move(body), kStreamingTimeout);
    if (response.status == 409)
        throw AppleMusicNotLinkedException();
    check(QStringLiteral("POST appleMusic play"), response);
    co_return readPlayResult(response.body);
}

} // namespace fc
