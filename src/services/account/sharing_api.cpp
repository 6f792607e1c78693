/*
 * Reads and writes the share settings of the profile and of single rooms over REST. The public
 * methods start a coroutine with a copy of the client; it sends the request, check demands the one
 * expected status, and the fromJson readers turn a body into typed values. The status is checked
 * before any decoding, so an error body is not mistaken for settings. The readers raise on a wrong
 * structure but map unknown scope or mode text to a fallback value.
 */
#include "services/account/sharing_api.h"

#include <functional>

namespace fc {

namespace {

using protocol::Json;
namespace field = protocol::field;

// True only for a JSON true; a missing key or any other value is false.
Json requiredObject(const Json& object, std::string_view key)
{
    // A missing key and a value of another type fail with different errors. Both failures have to
    // leave the function, as the pointer is dereferenced right after them. The object is returned
    // as a copy, independent of the one passed in.
    const Json* value = field::find(object, key);
    if (!value)
        field::failMissing(key, "an object");
    if (!value->is_object())
        field::failType(key, "an object");
    return *value;
}

std::vector<FolderShareGrant> grantsOf(const Json& object)
{
    const Json* list = field::find(object, "folderGrants");
    if (!list)
        field::failMissing("folderGrants", "an array");
    if (!list->is_array())
        field::failType("folderGrants", "an array");
    // An empty array gives an empty list; the order and any repeated folder ids stay as received.
    std::vector<FolderShareGrant> grants;
    for (const Json& entry : *list) {
        // One entry that is not an object fails the whole answer instead of being skipped, so
        // callers do not work with a partial list.
        if (!entry.is_object())
            field::failType("folderGrants", "an array of objects");
        grants.push_back(FolderShareGrant::fromJson(entry));
    }
    return grants;
}

Json parseObject(const QByteArray& body, std::string_view what)
{
    Json value = field::parse(body.toStdString());
    field::requireObject(value, what);
    return value;
}

Json writeBody(bool write)
{
    Json body = Json::object();
    field::put(body, "write", write);
    return body;
}

// Passes exactly the expected status; anything else is the operation's failure.
void check(const ApiResponse& response, int expected, const char* label)
{
    // Other success codes are refused too: putGrant expects 200, so a 204 raises, and deleteGrant
    // expects 204, so a 200 raises.
    if (response.status != expected)
        throw SharingApiException(QString::fromLatin1(label), response.status, response.text());
}

QString profileFolderPath(const QString& folderId)
{
    return QStringLiteral("/api/library/share-settings/folders/") + encodePathSegment(folderId);
}

QString roomPath(const QString& roomId)
{
    return QStringLiteral("/api/rooms/") + encodePathSegment(roomId) + QStringLiteral("/library-share-settings");
}

QString roomFolderPath(const QString& roomId, const QString& folderId)
{
    // Room r1 and folder f1 give "/api/rooms/r1/library-share-settings/folders/f1". Both
    // parameters are QStrings, so swapped arguments would compile and address a different grant.
    return roomPath(roomId) + QStringLiteral("/folders/") + encodePathSegment(folderId);
}

// The calls hold a copy of the client, never the service, which may be rebuilt while they wait. Paths
// are built inside the task, so an id that cannot be a path segment fails the task like a request.

QCoro::Task<ProfileShareSettings> getProfile(ApiClient client)
{
    const ApiResponse response = co_await client.get(client.url(QStringLiteral("/api/library/share-settings")));
    check(response, 200, "GET share-settings");
    co_return ProfileShareSettings::fromJson(parseObject(response.body, "share settings"));
}

QCoro::Task<ShareDefault> patchProfileDefault(ApiClient client, ShareDefault value)
{
    // toJson writes both fields, so scope and write default travel together; a caller who wants to
    // change one must pass the current value of the other.
    const ApiResponse response = co_await client.patch(
        client.url(QStringLiteral("/api/library/share-settings/default")), value.toJson());
    check(response, 200, "PATCH share-settings/default");
    // The result is read from the answer, not taken from the value sent, so the two can differ.
    co_return ShareDefault::fromJson(parseObject(response.body, "share default"));
}

// PUT {"write"} to a folder grant; `path` makes the grant's path.
// The path is made before the call: a path-making function held in the coroutine frame freed its
// captured ids twice.
QCoro::Task<> putGrant(ApiClient client, QString path, bool write, const char* label)
{
    const ApiResponse response = co_await client.put(client.url(path), writeBody(write));
    check(response, 200, label);
}

QCoro::Task<> deleteGrant(ApiClient client, QString path, const char* label)
{
    const ApiResponse response = co_await client.del(client.url(path));
    check(response, 204, label);
}

QCoro::Task<RoomShareSettings> getRoom(ApiClient client, QString roomId)
{
    const ApiResponse response = co_await client.get(client.url(roomPath(roomId)));
    check(response, 200, "GET room share-settings");
    co_return RoomShareSettings::fromJson(parseObject(response.body, "room share settings"));
}

QCoro::Task<ShareOverride> patchRoomOverride(ApiClient client, QString roomId, ShareOverride value)
{
    const ApiResponse response
        = co_await client.patch(client.url(roomPath(roomId) + QStringLiteral("/override")), value.toJson());
    check(response, 200, "PATCH room override");
    co_return ShareOverride::fromJson(parseObject(response.body, "room override"));
}

} // namespace

const char* shareScopeWireName(ShareScope scope)
{
    // There is no default case, so a compiler that checks switches can point out a new enumerator.
    // The return after the switch covers a value outside the enumeration.
    switch (scope) {
    case ShareScope::none: return "none";
    case ShareScope::all: return "all";
    case ShareScope::specific: return "specific";
    }
    return "none";
}

// Has to stay in step with shareModeFromWire: each name written here reads back as the same mode,
// "use_profile" through that reader's final return.
const char* shareModeWireName(ShareMode mode)
{
    switch (mode) {
    case ShareMode::useProfile: return "use_profile";
    case ShareMode::none: return "none";
    case ShareMode::all: return "all";
    case ShareMode::specific: return "specific";
    }
    return "use_profile";
}

ShareScope shareScopeFromWire(const std::string& text)
{
    // "none" needs no test of its own, since it reaches the last return together with unknown
    // text. An unknown scope thus shares nothing: "friends" reads as none, and toJson would then
    // write "none".
    if (text == "all")
        return ShareScope::all;
    if (text == "specific")
        return ShareScope::specific;
    return ShareScope::none;
}

ShareMode shareModeFromWire(const std::string& text)
{
    // Unlike in shareScopeFromWire, "none" must be tested here because the final return is
    // useProfile. Without this test a room set to share nothing would follow the profile default.
    if (text == "none")
        return ShareMode::none;
    if (text == "all")
        return ShareMode::all;
    if (text == "specific")
        return ShareMode::specific;
    return ShareMode::useProfile;
}

ShareDefault ShareDefault::fromJson(const Json& json)
{
    field::requireObject(json, "ShareDefault");
    // A missing scope fails, a missing flag does not: {"scope":"all"} gives all with writeDefault
    // false, while {"writeDefault":true} alone raises.
    return {shareScopeFromWire(field::requiredText(json, "scope")), field::trueFlag(json, "writeDefault")};
}

Json ShareDefault::toJson() const
{
    Json json = Json::object();
    field::put(json, "scope", shareScopeWireName(scope));
    field::put(json, "writeDefault", writeDefault);
    return json;
}

ShareOverride ShareOverride::fromJson(const Json& json)
{
    field::requireObject(json, "ShareOverride");
    return {shareModeFromWire(field::requiredText(json, "mode")), field::trueFlag(json, "write")};
}

Json ShareOverride::toJson() const
{
    Json json = Json::object();
    field::put(json, "mode", shareModeWireName(mode));
    field::put(json, "write", write);
    return json;
}

FolderShareGrant FolderShareGrant::fromJson(const Json& json)
{
    field::requireObject(json, "FolderShareGrant");
    return {field::requiredText(json, "folderId"), field::trueFlag(json, "write")};
}

ProfileShareSettings ProfileShareSettings::fromJson(const Json& json)
{
    field::requireObject(json, "ProfileShareSettings");
    // Braced initialisers are evaluated left to right, so a problem in "default" is reported
    // before "folderGrants" is looked at.
    return {ShareDefault::fromJson(requiredObject(json, "default")), grantsOf(json)};
}

RoomShareSettings RoomShareSettings::fromJson(const Json& json)
{
    field::requireObject(json, "RoomShareSettings");
    return {ShareOverride::fromJson(requiredObject(json, "override")), grantsOf(json)};
}

QCoro::Task<ProfileShareSettings> SharingApi::fetchProfile() const
{
    return getProfile(client());
}

QCoro::Task<ShareDefault> SharingApi::setProfileDefault(ShareDefault value) const
{
    return patchProfileDefault(client(), value);
}

QCoro::Task<> SharingApi::setProfileFolderShare(QString folderId, bool write) const
{
    // The path is encoded here, before the task starts, and putGrant receives finished text;
    // getRoom instead builds its path inside the task.
    return putGrant(client(), profileFolderPath(folderId), write, "PUT folder share");
}

QCoro::Task<> SharingApi::deleteProfileFolderShare(QString folderId) const
{
    return deleteGrant(client(), profileFolderPath(folderId), "DELETE folder share");
}

QCoro::Task<RoomShareSettings> SharingApi::fetchRoom(QString roomId) const
{
    return getRoom(client(), std::move(roomId));
}

QCoro::Task<ShareOverride> SharingApi::setRoomOverride(QString roomId, ShareOverride value) const
{
    return patchRoomOverride(client(), std::move(roomId), value);
}

QCoro::Task<> SharingApi::setRoomFolderShare(QString folderId, QString roomId, bool write) const
{
    // The public order is folder, then room, while roomFolderPath takes the room first, so the two
    // change places here.
    return putGrant(client(), roomFolderPath(roomId, folderId), write, "PUT room folder share");
}

QCoro::Task<> SharingApi::deleteRoomFolderShare(QString folderId, QString roomId) const
{
    // Has to build the same path as setRoomFolderShare, with the same change of order, to reach
    // the grant that call wrote.
    return deleteGrant(client(), roomFolderPath(roomId, folderId), "DELETE room folder share");
}

} // namespace fc
