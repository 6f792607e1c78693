/*
 * Sends the library's requests to the server and turns the answers into records, counts or
 * exceptions. An operation builds its address and body, awaits the client, compares the status
 * with the one it expects, and only then decodes the JSON. Requests on single folders and tracks
 * mostly go through ownerUrl, which adds the owner and room when the service works on someone
 * else's library; the others use the plain address. Import answers have their own status table in
 * importOutcome, and large shared libraries are decoded on a worker thread.
 */
#include "services/library/library_api.h"

#include "services/rest/api_errors.h"
#include "l10n/app_localizations.h"
#include "util/log.h"

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <cmath>

namespace fc {

namespace {

using protocol::Json;
using protocol::Ptr;
namespace field = protocol::field;

// These paths are named because each is used twice: for the request address and for the label of
// the exception raised when the answer is refused.
const QString kImportPath = QStringLiteral("/api/import-url");
const QString kUploadPath = QStringLiteral("/api/upload");
const QString kQueueUploadPath = QStringLiteral("/api/queue-upload");
const QString kLinkPath = QStringLiteral("/api/auth/spotify/start");

// The view passes the bytes to the parser without a copy and with their exact size. Any JSON that
// is not an object is refused here, so callers can look up keys at once; `what` names the answer
// for that error.
Json parseObject(const QByteArray& body, std::string_view what)
{
    Json value = field::parse(std::string_view(body.constData(), static_cast<size_t>(body.size())));
    field::requireObject(value, what);
    return value;
}

// A count of an answer: a JSON number taken as a whole number; missing or null is 0.
std::int64_t countOf(const Json& object, std::string_view key)
{
    const Json* value = field::find(object, key);
    if (!value)
        return 0;
    if (value->is_number_integer())
        return value->get<std::int64_t>();
    // A count may arrive as a floating-point number. The cast drops the fraction, so 3.0 and 3.7
    // both give 3; infinity and NaN have no whole part and are refused before the cast.
    if (value->is_number_float()) {
        const double real = value->get<double>();
        if (!std::isfinite(real))
            throw protocol::ValueError("Expected a whole number for \"" + std::string(key) + "\"");
        return static_cast<std::int64_t>(real);
    }
    throw protocol::TypeError("Expected a number for \"" + std::string(key) + "\"");
}

// A member "as text": a text as it is, any other present value as its JSON text, else `fallback`.
QString textOf(const Json& object, std::string_view key, const QString& fallback)
{
    const Json* value = field::find(object, key);
    if (!value)
        return fallback;
    if (value->is_string())
        return QString::fromStdString(value->get<std::string>());
    return QString::fromStdString(field::dump(*value));
}

// The match is exact, not "any 2xx": where 201 is expected, a 200 throws too. The answer's text
// travels in the exception, so the server's explanation is not lost.
void check(const QString& label, const ApiResponse& response, int expected = 200)
{
    if (response.status != expected)
        throw ApiException(label, response.status, response.text());
}

QString label(const char* verb, const QString& path)
{
    return QString::fromLatin1(verb) + QLatin1Char(' ') + path;
}

// Only the id is encoded; the tail is appended as it stands and must bring its own slash. For
// example, id "7" with tail "/sync" gives "/api/folders/7/sync".
QString folderPath(const QString& id, const QString& tail = {})
{
    return QStringLiteral("/api/folders/") + encodePathSegment(id) + tail;
}

QString trackPath(const QString& id, const QString& tail = {})
{
    return QStringLiteral("/api/tracks/") + encodePathSegment(id) + tail;
}

Ptr<protocol::Folder> readFolder(const QByteArray& body)
{
    return field::readRecord<protocol::Folder>(parseObject(body, "Folder"));
}

// Keeps three cases apart in a partial update: a value not passed leaves the key out, a value
// passed as empty writes null, and a given value is written. For parentId these are {},
// {"parentId":null} and {"parentId":"7"}. Merging the first two would make "leave it alone" and
// "clear it" look the same.
template <class T>
void putTri(Json& body, std::string_view key, const TriState<T>& value)
{
    if (!value.isPassed())
        return;
    if (const T* given = value.value())
        field::put(body, key, *given);
    else
        body[std::string(key)] = nullptr;
}

// "sortOrder" in plain decimal notation, as short as keeps the value.
QString decimal(double value)
{
    // Seventeen significant digits are enough to read any finite double back unchanged. 1.5 is
    // written as 1.5, and 0.1 as 0.10000000000000001.
    return QString::number(value, 'g', 17);
}


// Bodies from this size up are read on a worker (a library of some thousand songs).
constexpr qsizetype kDecodeOnWorkerFrom = 256 * 1024;

// Runs either on the caller's thread or on a worker, so it works from its argument alone and must
// not reach for service state.
SharedLibraryFetch decodeSharedLibrary(const QByteArray& body)
{
    const Json answer = parseObject(body, "shared library");
    const Json* access = field::find(answer, "access");
    // An answer without "access" is an error, not read-only access. failMissing has to leave by
    // throwing, because the pointer is dereferenced right below.
    if (!access)
        field::failMissing("access", "an object");
    const bool canWrite = LibraryApi::canWriteFromAccess(*access);
    return SharedLibraryFetch{field::requiredRecord<protocol::Library>(answer, "library"), canWrite};
}

} // namespace

// ---- bodies ---------------------------------------------------------------------------------------

Json folderUpdateBody(const FolderUpdate& update)
{
    // Holds only what the caller set, so an empty update gives {}. name and sortOrder can be set
    // or left out but not cleared; the fields written by putTri can also be sent as null.
    Json body = Json::object();
    if (update.name)
        field::put(body, "name", *update.name);
    putTri(body, "parentId", update.parentId);
    if (update.sortOrder)
        field::put(body, "sortOrder", *update.sortOrder);
    putTri(body, "targetBpm", update.targetBpm);
    putTri(body, "artText", update.artText);
    putTri(body, "artHue", update.artHue);
    return body;
}

Json trackUpdateBody(const TrackUpdate& update)
{
    // Follows the same scheme as folderUpdateBody: title and sortOrder are set or absent, while
    // folderId and both tempo fields can also be null.
    Json body = Json::object();
    if (update.title)
        field::put(body, "title", *update.title);
    putTri(body, "folderId", update.folderId);
    putTri(body, "manualBpm", update.manualBpm);
    putTri(body, "targetBpm", update.targetBpm);
    if (update.sortOrder)
        field::put(body, "sortOrder", *update.sortOrder);
    return body;
}

Json copyRequestBody(const CopyRequest& request)
{
    Json items = Json::array();
    for (const CopyItem& item : request.items) {
        Json entry = Json::object();
        // Two kinds exist on the wire, and whatever is not a folder is sent as "song".
        field::put(entry, "kind", item.kind == CopyItem::Kind::folder ? "folder" : "song");
        field::put(entry, "id", item.id.toStdString());
        items.push_back(std::move(entry));
    }
    Json body = Json::object();
    field::put(body, "items", items);
    field::put(body, "sourceOwnerId", request.sourceOwnerId.toStdString());
    field::put(body, "destOwnerId", request.destOwnerId.toStdString());
    // An unset destination folder or room leaves its key out, unlike createFolder, which writes an
    // explicit null for a missing parent.
    if (request.destFolderId)
        field::put(body, "destFolderId", request.destFolderId->toStdString());
    if (request.roomId)
        field::put(body, "roomId", request.roomId->toStdString());
    return body;
}

// Says whether the access allows writing anywhere at all. With "all" the single write flag
// decides; with "specific" one writable grant is enough, so true does not mean that every item may
// be changed. A missing flag, missing grants or an unknown kind count as no write access.
bool LibraryApi::canWriteFromAccess(const Json& access)
{
    field::requireObject(access, "access");
    const std::string kind = field::requiredText(access, "kind");
    if (kind == "all")
        return field::optionalFlag(access, "write").value_or(false);
    if (kind == "specific") {
        const Json* grants = field::find(access, "grants");
        if (!grants)
            return false;
        if (!grants->is_array())
            throw protocol::TypeError("Expected an array for \"grants\"");
        bool any = false;
        // The flag is read on the left of || so that each grant is looked at. With `any` first,
        // the loop would skip reading the grants after the first writable one. Grants with write
        // false, true, false give true.
        for (const Json& grant : *grants)
            any = field::optionalFlag(grant, "write").value_or(false) || any;
        return any;
    }
    return false;
}

// Maps an import answer to a result or an exception from status and body alone, with no network or
// service state. 200 and 201 are successes, 409, 422 and 503 have exceptions of their own, and
// other statuses become an ApiException.
ImportResult LibraryApi::importOutcome(int status, const QByteArray& body)
{
    const QString importLabel = label("POST", kImportPath);
    switch (status) {
    case 200:
    case 201: {
        const Json answer = parseObject(body, "import result");
        const std::string kind = field::requiredText(answer, "kind");
        // A missing target compares unequal to "queue", so it counts as an import into the
        // library.
        const bool queued = field::optionalText(answer, "target") == std::optional<std::string>("queue");
        if (kind == "track") {
            return ImportedTrack{field::requiredRecord<protocol::Track>(answer, "track"),
                                 field::optionalFlag(answer, "duplicate").value_or(false), queued};
        }
        if (kind == "playlist") {
            return ImportedPlaylist{field::optionalRecord<protocol::Folder>(answer, "folder"),
                                    field::requiredList<protocol::Track>(answer, "tracks"), countOf(answer, "skipped"),
                                    queued};
        }
        // A successful status with an unknown kind is still a failure, since there is no result
        // type to put it in.
        throw ApiException(importLabel, status,
                           QStringLiteral("Unknown import result kind: ") + QString::fromStdString(kind));
    }
    case 409: {
        const Json answer = parseObject(body, "import refusal");
        throw UnlinkedPlatformException(textOf(answer, "platform", QString()),
                                        textOf(answer, "message", QStringLiteral("Platform not linked.")));
    }
    case 422: {
        // A 422 body may be plain text. If it can't be decoded, `answer` stays empty and the body
        // itself becomes the message: the body Too long is shown as "Too long", while {} gives the
        // localized default. The 409 and 503 cases have no such fallback and let the decoding
        // error out.
        std::optional<Json> answer;
        try {
            answer = parseObject(body, "import refusal");
        } catch (const protocol::DecodeError&) {
        }
        throw ImportRejectedException(answer ? textOf(*answer, "message", l10n::AppLocalizations::importRejected())
                                             : QString::fromUtf8(body));
    }
    case 503: {
        const Json answer = parseObject(body, "import refusal");
        throw PlatformNotConfiguredException(textOf(answer, "platform", QString()),
                                             textOf(answer, "message", QStringLiteral("Platform not configured.")));
    }
    default:
        throw ApiException(importLabel, status, QString::fromUtf8(body));
    }
}

// Gives a service for the user's own library. A null service or one without an owner comes back as
// the same pointer; otherwise a new service is made with the same address, user, session and
// scheduler but no owner, and the one passed in is left as it was.
std::shared_ptr<LibraryApi> ownLibraryService(const std::shared_ptr<LibraryApi>& service)
{
    if (!service || !service->owner())
        return service;
    return std::make_shared<LibraryApi>(service->baseUrl(), service->userId(), service->sessionToken(), service->scheduler());
}

// With an owner set, both ownerId and roomId are added to the query; without one the address is
// plain. An operation that must reach a shared library has to use this and not the client's url().
QUrl LibraryApi::ownerUrl(const QString& path) const
{
    if (!m_owner)
        return client().url(path);
    return client().url(path, {{QStringLiteral("ownerId"), QString::fromStdString(m_owner->ownerId)},
                               {QStringLiteral("roomId"), QString::fromStdString(m_owner->roomId)}});
}

// ---- operations -----------------------------------------------------------------------------------
// Each coroutine takes its client and addresses before its first wait and does not touch the
// service afterwards.

QCoro::Task<ImportResult> LibraryApi::importFromUrl(ImportTarget target, QString url, bool lockToSource) const
{
    const ApiClient api = client();
    Json body = Json::object();
    field::put(body, "url", url.toStdString());
    // The target decides which id goes along: the queue sends a roomId, the library a folderId,
    // which is written as null when no folder was chosen.
    if (const auto* queue = std::get_if<ImportTargetQueue>(&target)) {
        field::put(body, "target", "queue");
        field::put(body, "roomId", queue->roomId.toStdString());
    } else {
        field::put(body, "target", "library");
        const auto& folderId = std::get<ImportTargetLibrary>(target).folderId;
        if (folderId)
            field::put(body, "folderId", folderId->toStdString());
        else
            body["folderId"] = nullptr;
    }
    if (lockToSource)
        field::put(body, "lockToSource", true);
    // The status is not passed to check, because importOutcome gives several error statuses a
    // meaning of their own.
    const ApiResponse response = co_await api.post(api.url(kImportPath), std::move(body), kLongTimeout);
    co_return importOutcome(response.status, response.body);
}

QCoro::Task<Ptr<protocol::Folder>> LibraryApi::createFolder(QString name, std::optional<QString> parentId) const
{
    const ApiClient api = client();
    const QString path = QStringLiteral("/api/folders");
    const QUrl address = ownerUrl(path);
    Json body = Json::object();
    if (parentId)
        field::put(body, "parentId", parentId->toStdString());
    else
        body["parentId"] = nullptr;
    field::put(body, "name", name.toStdString());
    const ApiResponse response = co_await api.post(address, std::move(body));
    check(label("POST", path), response, 201);
    co_return readFolder(response.body);
}

// Arguments are taken by value so that the coroutine frame owns them; a reference could dangle
// once the task is suspended and the caller has moved on.
QCoro::Task<Ptr<protocol::Folder>> LibraryApi::updateFolder(QString id, FolderUpdate update) const
{
    const ApiClient api = client();
    // The bare path is kept apart from the address so that the error label doesn't carry the owner
    // and room query.
    const QString path = folderPath(id);
    const QUrl address = ownerUrl(path);
    const ApiResponse response = co_await api.patch(address, folderUpdateBody(update));
    check(label("PATCH", path), response);
    co_return readFolder(response.body);
}

QCoro::Task<void> LibraryApi::deleteFolder(QString id) const
{
    const ApiClient api = client();
    const QString path = folderPath(id);
    const QUrl address = ownerUrl(path);
    const ApiResponse response = co_await api.del(address);
    check(label("DELETE", path), response, 204);
}

QCoro::Task<FolderSyncResult> LibraryApi::syncFolder(QString id) const
{
    const ApiClient api = client();
    const QString path = folderPath(id, QStringLiteral("/sync"));
    // The empty body argument is there only to reach the timeout parameter behind it.
    const ApiResponse response = co_await api.post(api.url(path), std::nullopt, kLongTimeout);
    check(label("POST", path), response);
    const Json answer = parseObject(response.body, "folder sync");
    // Each member of the answer may be missing: {} is read as not changed, 0 added, 0 removed and
    // state "ok".
    co_return FolderSyncResult{field::optionalFlag(answer, "changed").value_or(false), countOf(answer, "added"),
                               countOf(answer, "removed"),
                               QString::fromStdString(field::optionalText(answer, "state").value_or("ok"))};
}

QCoro::Task<Ptr<protocol::Folder>> LibraryApi::uploadFolderArtImage(QString id, QByteArray bytes, QString fileName) const
{
    const ApiClient api = client();
    const QString path = folderPath(id, QStringLiteral("/art-image"));
    const QUrl address = ownerUrl(path);
    QList<MultipartFile> files{MultipartFile{fileName, std::move(bytes)}};
    ApiStreamedResponse streamed = co_await api.postMultipart(address, std::move(files));
    // The status has to be read first, because the next line moves the streamed response away.
    const int status = streamed.status();
    const QString text = co_await api.readBody(std::move(streamed));
    if (status != 200)
        throw ApiException(label("POST", path), status, text);
    co_return readFolder(text.toUtf8());
}

QCoro::Task<Ptr<protocol::Folder>> LibraryApi::clearFolderArtImage(QString id) const
{
    const ApiClient api = client();
    const QString path = folderPath(id, QStringLiteral("/art-image"));
    const QUrl address = ownerUrl(path);
    const ApiResponse response = co_await api.del(address);
    // Unlike deleteFolder, which expects an empty 204, this DELETE expects a 200 with the updated
    // folder in its body.
    check(label("DELETE", path), response);
    co_return readFolder(response.body);
}

QCoro::Task<Ptr<protocol::Folder>> LibraryApi::requestFolderArtAi(QString id, std::optional<QString> text) const
{
    const ApiClient api = client();
    const QString path = folderPath(id, QStringLiteral("/art-ai"));
    const QUrl address = ownerUrl(path);
    Json body = Json::object();
    if (text)
        field::put(body, "text", text->toStdString());
    else
        body["text"] = nullptr;
    const ApiResponse response = co_await api.post(address, std::move(body));
    // 202 means the request was accepted, not finished, so the returned folder may not have its
    // new art yet.
    check(label("POST", path), response, 202);
    co_return readFolder(response.body);
}

QCoro::Task<std::optional<std::int64_t>> LibraryApi::reanalyzeFolderBpm(QString id) const
{
    const ApiClient api = client();
    const QString path = folderPath(id, QStringLiteral("/reanalyze-bpm"));
    const QUrl address = ownerUrl(path);
    const ApiResponse response = co_await api.post(address);
    // 409 is an ordinary outcome here and has to be caught before check, which would throw on it.
    // The empty result stays distinct from 0, which is what an accepted request without a
    // trackCount gives.
    if (response.status == 409)
        co_return std::nullopt;
    check(label("POST", path), response, 202);
    co_return countOf(parseObject(response.body, "re-analysis"), "trackCount");
}

QCoro::Task<Ptr<protocol::Track>> LibraryApi::updateTrack(QString id, TrackUpdate update) const
{
    const ApiClient api = client();
    const QString path = trackPath(id);
    const QUrl address = ownerUrl(path);
    const ApiResponse response = co_await api.patch(address, trackUpdateBody(update));
    check(label("PATCH", path), response);
    co_return protocol::Track::fromJson(parseObject(response.body, "Track"));
}

QCoro::Task<void> LibraryApi::deleteTrack(QString id) const
{
    const ApiClient api = client();
    const QString path = trackPath(id);
    const QUrl address = ownerUrl(path);
    const ApiResponse response = co_await api.del(address);
    check(label("DELETE", path), response, 204);
}

QCoro::Task<bool> LibraryApi::reanalyzeTrackBpm(QString id) const
{
    const ApiClient api = client();
    const QString path = trackPath(id, QStringLiteral("/reanalyze-bpm"));
    const QUrl address = ownerUrl(path);
    const ApiResponse response = co_await api.post(address);
    // False stands for a 409 only; any other status but 202 throws, so a caller can't take a
    // failure for a refusal.
    if (response.status == 409)
        co_return false;
    check(label("POST", path), response, 202);
    co_return true;
}

QCoro::Task<std::optional<std::int64_t>> LibraryApi::reanalyzeBpm() const
{
    const ApiClient api = client();
    const QString path = QStringLiteral("/api/library/reanalyze-bpm");
    // Uses the plain address, so no owner is named even if the service was made for a shared
    // library.
    const ApiResponse response = co_await api.post(api.url(path));
    if (response.status == 409)
        co_return std::nullopt;
    check(label("POST", path), response, 202);
    co_return countOf(parseObject(response.body, "re-analysis"), "trackCount");
}

QCoro::Task<EraseLibraryResult> LibraryApi::eraseLibrary() const
{
    const ApiClient api = client();
    const QString path = QStringLiteral("/api/library");
    // Carries no owner or room either, whatever owner the service is set to.
    const ApiResponse response = co_await api.del(api.url(path));
    check(label("DELETE", path), response);
    const Json answer = parseObject(response.body, "erase result");
    co_return EraseLibraryResult{countOf(answer, "folders"), countOf(answer, "tracks")};
}

QCoro::Task<CopyResult> LibraryApi::copyItems(CopyRequest request) const
{
    const ApiClient api = client();
    const QString path = QStringLiteral("/api/library/copy");
    const ApiResponse response = co_await api.post(api.url(path), copyRequestBody(request));
    check(label("POST", path), response);
    const Json answer = parseObject(response.body, "copy result");
    const Json* copied = field::find(answer, "copied");
    // A successful answer without "copied" gives a default result instead of an error; if the
    // member is present it must be an object.
    if (!copied)
        co_return CopyResult{};
    field::requireObject(*copied, "copied");
    // The counts are passed by position, tracks before folders, which is the reverse of
    // eraseLibrary.
    co_return CopyResult{countOf(*copied, "tracks"), countOf(*copied, "folders")};
}

QCoro::Task<SharedLibraryFetch> LibraryApi::fetchSharedLibrary(QString ownerId, QString roomId) const
{
    const ApiClient api = client();
    // The owner comes from the argument and is part of the path; the owner stored in the service
    // plays no role here.
    const QUrl address = api.url(QStringLiteral("/api/library/shared/") + encodePathSegment(ownerId),
                                 {{QStringLiteral("roomId"), roomId}});
    const ApiResponse response = co_await api.get(address);
    // Has to come before check, which would turn the 403 into a plain ApiException and lose the
    // separate type that callers can tell apart.
    if (response.status == 403)
        throw SharedLibraryNoAccessException();
    check(QStringLiteral("GET shared library"), response);
    // The limit is 262144 bytes: a body one byte shorter is decoded right here, and one of exactly
    // that size goes to the worker.
    if (response.body.size() < kDecodeOnWorkerFrom)
        co_return decodeSharedLibrary(response.body);
    // A member's large library takes tens of milliseconds to read: a worker reads it, and a reader
    // failure comes back here to be thrown as it would be.
    QFuture<std::pair<std::optional<SharedLibraryFetch>, std::exception_ptr>> decoding = QtConcurrent::run([body = response.body] {
        // The lambda holds its own copy of the body, so the worker doesn't depend on this
        // coroutine's frame. The pair has exactly one side filled: the result or the exception.
        try {
            return std::pair{std::optional(decodeSharedLibrary(body)), std::exception_ptr()};
        } catch (...) {
            return std::pair{std::optional<SharedLibraryFetch>(), std::current_exception()};
        }
    });
    auto [fetched, error] = co_await decoding;
    if (error)
        std::rethrow_exception(error);
    // Dereferencing is valid because an empty result comes only with an error, and that has been
    // rethrown above.
    co_return std::move(*fetched);
}

QCoro::Task<UploadResult> LibraryApi::uploadFile(QByteArray bytes, QString fileName, std::optional<QString> folderId,
                                                 std::optional<double> sortOrder) const
{
    const ApiClient api = client();
    const QUrl address = ownerUrl(kUploadPath);
    // folderId is sent even without a folder, as an empty text, since form fields have no null.
    // sortOrder is left out when unset.
    FormFields fields{{QStringLiteral("folderId"), folderId.value_or(QString())}};
    if (sortOrder)
        fields.append({QStringLiteral("sortOrder"), decimal(*sortOrder)});
    QList<MultipartFile> files{MultipartFile{fileName, std::move(bytes)}};
    ApiStreamedResponse streamed = co_await api.postMultipart(address, std::move(files), std::move(fields));
    const int status = streamed.status();
    const QString text = co_await api.readBody(std::move(streamed));
    if (status != 200 && status != 201)
        throw ApiException(label("POST", kUploadPath), status, text);
    // The answer must be the song, even though only the duplicate flag is handed on.
    protocol::Track::fromJson(parseObject(text.toUtf8(), "Track"));
    // 200 marks a song that was already there and 201 a new one, so the status alone sets the
    // duplicate flag.
    co_return UploadResult{status == 200};
}

QCoro::Task<void> LibraryApi::uploadToQueue(QByteArray bytes, QString fileName, std::optional<int> insertAt,
                                            QString roomId) const
{
    const ApiClient api = client();
    FormFields fields{{QStringLiteral("roomId"), roomId}};
    if (insertAt)
        fields.append({QStringLiteral("insertAt"), QString::number(*insertAt)});
    QList<MultipartFile> files{MultipartFile{fileName, std::move(bytes)}};
    ApiStreamedResponse streamed = co_await api.postMultipart(api.url(kQueueUploadPath), std::move(files), std::move(fields));
    const int status = streamed.status();
    const QString text = co_await api.readBody(std::move(streamed));
    if (status != 201)
        throw ApiException(label("POST", kQueueUploadPath), status, text);
    // The rest only logs the placement, which has no use when no position was asked for.
    if (!insertAt)
        co_return;
    // Where the server really placed the song, for comparing with what the client asked for.
    try {
        // The upload has already succeeded at this point, so an answer that can't be decoded is
        // dropped and must not make the operation fail.
        const Json answer = parseObject(text.toUtf8(), "queue upload");
        const auto shown = [&answer](std::string_view key) {
            const Json* value = field::find(answer, key);
            return value ? QString::fromStdString(field::dump(*value)) : QStringLiteral("null");
        };
        // The last two texts go into a single arg call so that a percent sign inside the first
        // can't be taken for the place of the second.
        log::line(QStringLiteral("[queue-upload] sent insertAt=%1 server saw=%2 placedAt=%3")
                      .arg(*insertAt)
                      .arg(shown("insertAt"), shown("placedAt")));
    } catch (const protocol::DecodeError&) {
    }
}

QCoro::Task<QString> LibraryApi::startPlatformLink() const
{
    const ApiClient api = client();
    const ApiResponse response = co_await api.post(api.url(kLinkPath));
    // Tested before check so that the exception's label says the platform isn't configured; the
    // status and text are the same as check would pass on.
    if (response.status == 503)
        throw ApiException(label("POST", kLinkPath) + QStringLiteral(" (not configured)"), response.status,
                           response.text());
    check(label("POST", kLinkPath), response);
    co_return QString::fromStdString(field::requiredText(parseObject(response.body, "link start"), "url"));
}

QCoro::Task<void> LibraryApi::unlinkPlatform(QString platform) const
{
    const ApiClient api = client();
    // The name is encoded as one path segment, so a slash in it can't lead to another address.
    const QString path = QStringLiteral("/api/auth/") + encodePathSegment(platform);
    const ApiResponse response = co_await api.del(api.url(path));
    check(label("DELETE", path), response, 204);
}

} // namespace fc
