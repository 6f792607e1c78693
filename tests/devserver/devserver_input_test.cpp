// The development server refuses what a client should not send, through its one port (in memory, no
// sample library): every route that reads a JSON body is sent each of its fields with a value of
// each wrong type, bodies that are no object and keys it does not take (ids, owners); each is
// refused with a message naming the field, nothing the server keeps changes, and the server answers
// the next request. Values out of range and ids that name nothing are refused alike, a folder cannot
// go inside itself, uploads must be audio and not empty (a WAV file's header must read), and room
// commands that do not fit their shape leave the room as it was. One limit holds per field on HTTP
// and on the socket alike; unknown blobs are not found; a folder's own picture is kept and served.
#include "peer/dev_server.h"

#include "peer/fake_audio.h"
#include "room_socket_client.h"
#include "task_probe.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <gtest/gtest.h>

#include <map>

namespace fc {
namespace {

using protocol::Json;

// An HTTP answer as send() leaves it. A reply that never got a status reads as 0, and a body that
// is no JSON stays null, so a test can still compare the status of an answer such as a blob.
struct Reply {
    int status = 0;
    Json body;

    // Looking up a key with value() throws on JSON that is no object, so the shape is checked
    // first. A null body or one without a message gives an empty string, which expectRefused()
    // reports as a failure.
    std::string message() const { return body.is_object() ? body.value("message", std::string()) : std::string(); }
};

// The kinds of JSON value a field takes: text, integer, any number, flag, null, list, object.
constexpr unsigned kText = 1, kInteger = 2, kNumber = 4 | kInteger, kFlag = 8, kNull = 16, kList = 32, kObject = 64;

// One body field and the mask of JSON kinds its route takes. A value is wrong for the field when
// its kind shares no bit with the mask: for kInteger | kNull (2 | 16 = 18) the number 2.5 (kind 4)
// is wrong and null (16) is not.
struct Field {
    const char* name;
    unsigned accepts;
};

// One route with a body it accepts, what it answers to that body, and each field it reads.
struct Route {
    const char* method;
    // May hold "{name}" placeholders, as may the body below; filled() puts in the ids of the
    // running server before either is used.
    const char* path;
    const char* body;
    // The status for the body as it stands, which need not be a success: the import route answers
    // 503 to a well-formed request because its platform is not configured.
    int accepted;
    // A field may be listed here and be absent from the body, as afterItemId is for playing a
    // heat; the test then adds it with the wrong value.
    std::vector<Field> fields;
    // Routes that keep what they are sent refuse every other key.
    bool refusesOtherKeys = true;
};

// A value of every kind, and the kinds it counts as.
const std::vector<std::pair<Json, unsigned>>& wrongValues()
{
    // Each value carries the narrowest kind that describes it. kNumber is 4 | 2 = 6, so 2.5 is
    // left with 4 alone: a kNumber field takes both 5 and 2.5, a kInteger field only 5. The text
    // "5" checks that a number in quotes is not converted. Built once, so handing out a reference
    // is sound.
    static const std::vector<std::pair<Json, unsigned>> values{
        {Json("5"), kText}, {Json(5), kInteger}, {Json(2.5), kNumber & ~kInteger}, {Json(true), kFlag},
        {Json(nullptr), kNull}, {Json::array({1}), kList}, {Json::object({{"a", 1}}), kObject},
    };
    return values;
}

// Runs a development server in memory with one of each thing the routes name, and talks to it over
// HTTP as Ana. SetUp() stores the ids it gets in the map, filled() puts them into the tables of
// paths and bodies, and expectRefused() wraps send() between two snapshots of the server. Tests
// may run many requests against one server because a refused request must leave nothing behind.
class DevServerInput : public ::testing::Test {
protected:
    // The order matters: a playlist item needs its track, a slot its folder, a heat its round. The
    // library is filled by direct calls, while rounds, heats and socials are made through the
    // routes under test, so their ids come from the server's own answers.
    void SetUp() override
    {
        // A failed ASSERT here ends SetUp(), and gtest then skips the test body, so no test runs
        // against a server that did not start.
        ASSERT_TRUE(server.open());
        ASSERT_TRUE(server.listen()) << server.error().toStdString();
        auto& library = server.libraries();
        ids["folder"] = library.addFolder("ana", "Waltz");
        ids["folder2"] = library.addFolder("ana", "Slow");
        // Lies inside folder2, so that moving folder2 into it would close a loop.
        ids["child"] = library.addFolder("ana", "Slower", ids["folder2"]);
        ids["track"] = library.addTrack("ana", "Moon River", ids["folder"]);
        // Belongs to another user: a request of Ana's that names it must be answered as if the
        // track did not exist.
        ids["bobsTrack"] = library.addTrack("bob", "Bob's jive");
        ids["playlist"] = library.addPlaylist("ana", "Mix");
        library.addPlaylistItem("ana", ids["playlist"], ids["track"]);
        // The item's id is read back from the listing. Ana has one playlist holding one item at
        // this point, so both indexes are 0.
        ids["item"] = library.playlists("ana")[0]["items"][0]["id"];
        // The room is made in the model directly, with no socket behind it, which is why the
        // member is also added by hand.
        ids["room"] = server.peer().rooms().addRoom("Floor");
        // Ana is a member of the room (her device away): the routes that name it take her requests.
        server.peer().rooms().edit(ids["room"], [](test::PeerRoomModel::RoomData& room) {
            room.members.push_back({.userId = "ana", .displayName = "Ana", .connId = {}, .deviceId = "device-ana", .online = false});
        });
        // Used by both the round's slot and the social's slot, so both point at a folder that
        // really exists.
        const Json source{{"kind", "folder"}, {"folderId", ids["folder"]}};
        ids["round"] = post("/api/rounds", Json{{"name", "Standard"}})["id"];
        // Adding a slot answers with the whole round, so the new slot's id is picked from its
        // list; the round was just made, which puts the slot at index 0.
        ids["slot"] = post("/api/rounds/" + ids["round"] + "/slots", Json{{"label", "Waltz"}, {"breakAfterMs", 0}, {"source", source}})["slots"][0]["id"];
        ids["heat"] = post("/api/heats", Json{{"name", "Final"}})["id"];
        // This is the id of the round's entry within the heat, not of the round itself. The heat's
        // own routes take this one in the path, while roundTemplateId takes the round's.
        ids["ref"] = post("/api/heats/" + ids["heat"] + "/rounds", Json{{"roundTemplateId", ids["round"]}})["rounds"][0]["id"];
        ids["social"] = post("/api/socials", Json{{"name", "Party"}})["id"];
        ids["socialSlot"] = post("/api/socials/" + ids["social"] + "/slots", Json{{"label", "Cha"}, {"source", source}})["slots"][0]["id"];
    }

    // The template with its "{name}" placeholders filled in with the fixture's ids.
    std::string filled(std::string text) const
    {
        // The closing brace is part of the key, so "{folder}" does not match inside "{folder2}".
        // JSON braces are left alone too, since a quote follows them rather than a bare name. A
        // placeholder with no entry in the map stays in the text as it is.
        for (const auto& [name, id] : ids) {
            const std::string key = '{' + name + '}';
            // Searches from the start again after each replacement until none is left, so a
            // template may use one id several times. This ends only because an id does not contain
            // its own placeholder.
            for (std::size_t at; (at = text.find(key)) != std::string::npos;)
                text.replace(at, key.size(), id);
        }
        return text;
    }

    // Sends one request and pumps the event loop until its reply is finished, so callers can treat
    // it as a plain blocking call. Should the wait give up first, there is no status to read and
    // the answer carries 0, which matches no status the tests expect.
    Reply send(const QByteArray& method, const std::string& path, const QByteArray& body, const QByteArray& type = "application/json")
    {
        QNetworkRequest request(QUrl(server.httpBaseUrl() + QString::fromStdString(path)));
        // Requests sent this way are Ana's. The ownership checks rest on this, such as Bob's track
        // being not found.
        request.setRawHeader("X-Dev-User-Id", "ana");
        // A request without a body, such as the GETs, goes out without a content type.
        if (!body.isEmpty())
            request.setRawHeader("Content-Type", type);
        // Takes the method as text, which the tables need: they include PATCH, for which
        // QNetworkAccessManager has no call of its own.
        QNetworkReply* reply = network.sendCustomRequest(request, method, body);
        test::pumpUntil([&] { return reply->isFinished(); });
        Reply answer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), Json()};
        // A body that does not parse is no failure here, because some routes answer with file
        // bytes or with nothing. The answer then keeps its null body and its status.
        try {
            answer.body = protocol::field::parse(reply->readAll().toStdString());
        } catch (const protocol::DecodeError&) {
        }
        // The caller of QNetworkAccessManager has to dispose of the reply. Status and body have
        // been copied out by now.
        reply->deleteLater();
        return answer;
    }
    // For bodies that are valid JSON. Tests that need broken JSON or a form use the overload
    // above, which passes the bytes on untouched.
    Reply send(const QByteArray& method, const std::string& path, const Json& body)
    {
        return send(method, path, QByteArray::fromStdString(body.dump()));
    }
    // For requests that must succeed, mostly in SetUp(). It uses EXPECT rather than ASSERT because
    // gtest's fatal assertions return without a value and so cannot stand in a function that
    // returns one.
    Json post(const std::string& path, const Json& body)
    {
        const Reply reply = send("POST", path, body);
        EXPECT_LT(reply.status, 300) << path << ": " << reply.body.dump();
        return reply.body;
    }

    // Everything the server keeps.
    Json kept()
    {
        // Gathers the state of the server's separate stores in one value, so a single comparison
        // shows a change in any of these, including one a route made outside its own area. A new
        // store has to be added here to be covered by expectRefused().
        return Json{{"library", server.libraries().snapshot()}, {"plans", server.plans().snapshot()},
                    {"account", server.account().snapshot()}, {"rooms", server.peer().rooms().snapshot()},
                    {"sessions", server.signIn().snapshot()}};
    }

    // Sends a refused request and checks its answer, that nothing changed and that the server goes on.
    void expectRefused(const QByteArray& method, const std::string& path, const QByteArray& body, int status,
                       const std::string& field, const QByteArray& type = "application/json")
    {
        // Taken anew for each request, so changes made by earlier accepted requests do not count
        // against this one.
        const Json before = kept();
        const Reply reply = send(method, path, body, type);
        EXPECT_EQ(reply.status, status) << reply.body.dump();
        EXPECT_FALSE(reply.message().empty()) << reply.body.dump();
        // An empty field name is found at position 0 of any text, so callers with no field to name
        // pass "" and this check holds. The check before it still demands that there is a message.
        EXPECT_NE(reply.message().find(field), std::string::npos) << "the message names " << field << ": " << reply.body.dump();
        EXPECT_EQ(kept(), before) << "nothing is kept of a refused request";
        // Sent after the comparison, as a harmless read: it shows that the refused request did not
        // leave the server stuck or down.
        EXPECT_EQ(send("GET", "/api/library/share-settings", QByteArray()).status, 200) << "the server still answers";
    }

    // A multipart body of text parts and one file part.
    static QByteArray multipart(const std::vector<std::pair<QByteArray, QByteArray>>& fields,
                                std::optional<std::pair<QByteArray, QByteArray>> file)
    {
        // The delimiter is the fixed text "b", so the content type sent along must say boundary=b
        // and no value may contain a line starting with "--b".
        QByteArray out;
        for (const auto& [name, value] : fields)
            out += "--b\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
        // No file leaves the part out altogether, while a file with empty bytes still sends a part
        // with a name and no content. The upload test needs both. The part's type is the neutral
        // octet-stream, so it tells the server nothing about the content.
        if (file)
            out += "--b\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + file->first
                + "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + file->second + "\r\n";
        return out + "--b--\r\n";
    }

    // Port 0 lets the system choose a free one, so the address is known only after listen().
    // Declared before the network manager, the server is destroyed after it.
    test::DevServer server{{.port = 0}};
    QNetworkAccessManager network;
    // The keys double as placeholder names: an id stored here in SetUp() can be used as "{key}" in
    // the tables at once.
    std::map<std::string, std::string> ids;
};

// Starts from a body each route accepts and spoils one thing at a time, so a refusal can only come
// from that one change. The accepted body itself goes last for each route, because it may change
// what the server keeps. No route in the table deletes anything, so the ids stay good for the
// routes after it.
TEST_F(DevServerInput, EveryFieldOfEveryRouteRefusesEachWrongTypeAndEveryBodyThatIsNoObject)
{
    const Route routes[] = {
        {"POST", "/api/folders", R"({"name":"Tango","parentId":"{folder}"})", 201, {{"name", kText}, {"parentId", kText | kNull}}},
        {"PATCH", "/api/folders/{folder2}", R"({"name":"Slow","parentId":"{folder}","sortOrder":2.5,"targetBpm":90,"artText":"S","artHue":120})",
         200,
         {{"name", kText}, {"parentId", kText | kNull}, {"sortOrder", kNumber}, {"targetBpm", kNumber | kNull}, {"artText", kText | kNull},
          {"artHue", kInteger | kNull}}},
        {"PATCH", "/api/tracks/{track}", R"({"title":"Moon","folderId":"{folder}","manualBpm":88,"targetBpm":90.5,"sortOrder":3})", 200,
         {{"title", kText}, {"folderId", kText | kNull}, {"manualBpm", kNumber | kNull}, {"targetBpm", kNumber | kNull}, {"sortOrder", kNumber}}},
        {"POST", "/api/folders/{folder}/art-ai", R"({"text":"moon"})", 202, {{"text", kText | kNull}}},
        {"POST", "/api/library/copy",
         R"({"items":[{"kind":"song","id":"{track}"}],"sourceOwnerId":"ana","destOwnerId":"ana","destFolderId":"{folder2}","roomId":"{room}"})",
         200,
         {{"items", kList}, {"sourceOwnerId", kText}, {"destOwnerId", kText}, {"destFolderId", kText}, {"roomId", kText}}},
        {"POST", "/api/playlists", R"({"name":"Warm-up"})", 201, {{"name", kText}}},
        {"PATCH", "/api/playlists/{playlist}", R"({"name":"Cool-down"})", 200, {{"name", kText}}},
        {"POST", "/api/playlists/{playlist}/items", R"({"trackId":"{track}"})", 200, {{"trackId", kText}}},
        {"PATCH", "/api/playlists/{playlist}/items/{item}", R"({"position":0.5})", 200, {{"position", kNumber}}},
        {"POST", "/api/playlists/{playlist}/play", R"({"roomId":"{room}"})", 200, {{"roomId", kText}}},
        {"PATCH", "/api/library/share-settings/default", R"({"scope":"all","writeDefault":true})", 200,
         {{"scope", kText}, {"writeDefault", kFlag}}},
        {"PUT", "/api/library/share-settings/folders/{folder}", R"({"write":true})", 200, {{"write", kFlag}}},
        {"PATCH", "/api/rooms/{room}/library-share-settings/override", R"({"mode":"all","write":false})", 200,
         {{"mode", kText}, {"write", kFlag}}},
        {"PUT", "/api/rooms/{room}/library-share-settings/folders/{folder}", R"({"write":false})", 200, {{"write", kFlag}}},
        {"PATCH", "/api/profile/color", R"({"color":4278190335})", 200, {{"color", kInteger}}},
        {"POST", "/api/voice/interpret", R"({"transcript":"play a waltz"})", 200, {{"transcript", kText}}, false},
        {"POST", "/api/rounds", R"({"name":"Latin"})", 201, {{"name", kText}}},
        {"PATCH", "/api/rounds/{round}",
         R"({"name":"Ballroom","fadeStartAtMs":60000,"defaultBreakMs":5000,"defaultBreakMode":"silent","defaultBreakBeeps":2,)"
         R"("defaultBreakFillerSameSong":true,"defaultBreakFillerVolumePercent":80})",
         200,
         {{"name", kText}, {"fadeStartAtMs", kInteger | kNull}, {"defaultBreakMs", kInteger | kNull}, {"defaultBreakMode", kText | kNull},
          {"defaultBreakBeeps", kInteger | kNull}, {"defaultBreakFillerSameSong", kFlag | kNull},
          {"defaultBreakFillerVolumePercent", kInteger | kNull}}},
        {"POST", "/api/rounds/{round}/slots", R"({"label":"Quickstep","breakAfterMs":0,"source":{"kind":"folder"},"targetBpm":100})", 201,
         {{"label", kText}, {"breakAfterMs", kInteger}, {"source", kObject}, {"targetBpm", kNumber | kNull}}},
        {"PATCH", "/api/rounds/{round}/slots/{slot}",
         R"({"label":"Slow Waltz","durationMs":90000,"breakAfterMs":5000,"fadeDurationMs":3000,"targetBpm":86})", 200,
         {{"label", kText}, {"durationMs", kInteger | kNull}, {"breakAfterMs", kInteger}, {"fadeDurationMs", kInteger | kNull},
          {"targetBpm", kNumber | kNull}}},
        {"POST", "/api/rounds/{round}/play", R"({"roomId":"{room}","afterItemId":"item-9"})", 200, {{"roomId", kText}, {"afterItemId", kText}}},
        {"POST", "/api/heats", R"({"name":"Semi"})", 201, {{"name", kText}}},
        {"PATCH", "/api/heats/{heat}", R"({"name":"Quarter"})", 200, {{"name", kText}}},
        {"POST", "/api/heats/{heat}/rounds", R"({"roundTemplateId":"{round}"})", 201, {{"roundTemplateId", kText}}},
        {"PATCH", "/api/heats/{heat}/rounds/{ref}", R"({"position":2.5,"defaultBreakMs":4000})", 200,
         {{"position", kNumber}, {"defaultBreakMs", kInteger | kNull}}},
        {"POST", "/api/heats/{heat}/play", R"({"roomId":"{room}"})", 200, {{"roomId", kText}, {"afterItemId", kText}}},
        {"POST", "/api/socials", R"({"name":"Dance"})", 201, {{"name", kText}}},
        {"PATCH", "/api/socials/{social}", R"({"name":"Ball","defaultDurationMs":90000,"fadeDurationMs":3000})", 200,
         {{"name", kText}, {"defaultDurationMs", kInteger | kNull}, {"fadeDurationMs", kInteger | kNull}}},
        {"POST", "/api/socials/{social}/slots", R"({"label":"Rumba","source":{"kind":"folder"},"targetBpm":100})", 201,
         {{"label", kText}, {"source", kObject}, {"targetBpm", kNumber | kNull}}},
        {"PATCH", "/api/socials/{social}/slots/{socialSlot}", R"({"label":"Samba","weight":2,"durationMs":90000})", 200,
         {{"label", kText}, {"weight", kInteger | kNull}, {"durationMs", kInteger | kNull}}},
        {"POST", "/api/socials/{social}/play", R"({"roomId":"{room}"})", 200, {{"roomId", kText}}},
        {"POST", "/api/auth/sign-in", R"({"provider":"apple","idToken":"apple-identity-token"})", 200,
         {{"provider", kText}, {"idToken", kText}}, false},
        {"POST", "/api/auth/sign-in/exchange", R"({"state":"s","code":"c","codeVerifier":"v"})", 400,
         {{"state", kText}, {"code", kText}, {"codeVerifier", kText}}, false},
        {"POST", "/api/auth/sign-in/google/start", R"({"loopbackPort":5000,"codeChallenge":"abc","codeChallengeMethod":"S256"})", 200,
         {{"loopbackPort", kInteger}, {"codeChallenge", kText}, {"codeChallengeMethod", kText}}, false},
        {"POST", "/api/import-url", R"({"url":"https://open.spotify.com/track/abc","target":"library","folderId":"{folder}"})", 503,
         {{"url", kText}, {"target", kText}, {"folderId", kText | kNull}}},
    };
    for (const Route& route : routes) {
        const std::string path = filled(route.path);
        // Filled in as text and then parsed, so a mistake in the table shows as a parse error here
        // and not as a refusal by the server.
        const Json valid = protocol::field::parse(filled(route.body));
        SCOPED_TRACE(std::string(route.method) + ' ' + path);
        for (const Field& field : route.fields) {
            for (const auto& [value, kind] : wrongValues()) {
                // Leaves out values the field does take. For artHue, which takes an integer or
                // null, 5 and null are skipped, and "5", 2.5, true, the list and the object are
                // sent.
                if ((kind & field.accepts) != 0)
                    continue;
                SCOPED_TRACE(std::string(field.name) + " = " + value.dump());
                // A fresh copy for each value: if two fields were wrong at once, the message could
                // name the other one and the check would prove nothing.
                Json body = valid;
                body[field.name] = value;
                expectRefused(route.method, path, QByteArray::fromStdString(body.dump()), 400, field.name);
            }
        }
        // Four valid JSON values that are no object, and an object cut off before its closing
        // brace, which does not parse. None of them has a field to name, hence the empty field
        // name.
        for (const char* notAnObject : {"[1]", "5", "\"name\"", "null", R"({"name": "Waltz",)"}) {
            SCOPED_TRACE(std::string("body ") + notAnObject);
            expectRefused(route.method, path, notAnObject, 400, "");
        }
        if (route.refusesOtherKeys) {
            // Keys by which a client could try to set an id, an owner or a creation time. The rest
            // of the body is valid, so the message must name the extra key. The first entry spells
            // out its type because the bare braces after it give the compiler nothing to deduce
            // one from.
            for (const auto& [key, value] : {std::pair<const char*, Json>{"id", "stolen"}, {"userId", "bob"}, {"createdAt", 1}}) {
                SCOPED_TRACE(std::string("with ") + key);
                Json body = valid;
                body[key] = value;
                expectRefused(route.method, path, QByteArray::fromStdString(body.dump()), 400, key);
            }
        }
        // Without this, a route that refused everything, or a mistake in the table's own body,
        // would pass all the checks above.
        EXPECT_EQ(send(route.method, path, valid).status, route.accepted) << "the body the table starts from is taken";
    }
}

// The values here have the right type but cannot be used: 400 for a value outside its range or
// list, 404 for an id that names nothing Ana can use, 409 for a folder move that would close a
// loop.
TEST_F(DevServerInput, ValuesOutOfRangeAndIdsThatNameNothingAreRefusedAndAFolderCannotGoInsideItself)
{
    struct Case {
        const char* method;
        const char* path;
        const char* body;
        int status;
        // The name the message must contain. It may stand for an id in the path rather than in the
        // body: the share settings of folder "ghost" must be refused naming folderId, though the
        // body holds only "write".
        const char* field;
    };
    // folder2 contains child, so putting folder2 into itself or into child would cut both off from
    // the top level. The last two imports use a link of no known platform, yet must fail on the
    // room or the target: those are checked before the link, which alone would give 422.
    const Case cases[] = {
        {"POST", "/api/folders", R"({"name":"  ","parentId":null})", 400, "name"},
        {"POST", "/api/folders", R"({"name":"Tango","parentId":"ghost"})", 404, "parentId"},
        {"PATCH", "/api/folders/{folder2}", R"({"parentId":"{folder2}"})", 409, "parentId"},
        {"PATCH", "/api/folders/{folder2}", R"({"parentId":"{child}"})", 409, "parentId"},
        {"PATCH", "/api/folders/{folder2}", R"({"targetBpm":-5})", 400, "targetBpm"},
        {"PATCH", "/api/folders/{folder2}", R"({"artHue":360})", 400, "artHue"},
        {"PATCH", "/api/tracks/{track}", R"({"folderId":"ghost"})", 404, "folderId"},
        {"PATCH", "/api/tracks/{track}", R"({"manualBpm":0})", 400, "manualBpm"},
        {"PATCH", "/api/tracks/{track}", R"({"title":""})", 400, "title"},
        {"POST", "/api/library/copy", R"({"items":[5],"sourceOwnerId":"ana","destOwnerId":"ana"})", 400, "items"},
        {"POST", "/api/library/copy", R"({"items":[{"kind":"album","id":"{track}"}],"sourceOwnerId":"ana","destOwnerId":"ana"})", 400, "items"},
        {"POST", "/api/library/copy", R"({"items":[{"kind":"song","id":"ghost"}],"sourceOwnerId":"ana","destOwnerId":"ana"})", 404, "items"},
        {"POST", "/api/library/copy",
         R"({"items":[{"kind":"song","id":"{track}"}],"sourceOwnerId":"ana","destOwnerId":"ana","destFolderId":"ghost"})", 404, "destFolderId"},
        {"POST", "/api/playlists/{playlist}/items", R"({"trackId":"{bobsTrack}"})", 404, "trackId"},
        {"POST", "/api/playlists/{playlist}/play", R"({"roomId":"ghost"})", 404, "roomId"},
        {"PATCH", "/api/library/share-settings/default", R"({"scope":"everything","writeDefault":true})", 400, "scope"},
        {"PUT", "/api/library/share-settings/folders/ghost", R"({"write":true})", 404, "folderId"},
        {"PATCH", "/api/rooms/ghost/library-share-settings/override", R"({"mode":"all","write":false})", 404, "roomId"},
        {"PATCH", "/api/rooms/{room}/library-share-settings/override", R"({"mode":"loud","write":false})", 400, "mode"},
        {"PATCH", "/api/profile/color", R"({"color":-1})", 400, "color"},
        {"PATCH", "/api/rounds/{round}/slots/{slot}", R"({"durationMs":-1})", 400, "durationMs"},
        {"POST", "/api/rounds/{round}/play", R"({"roomId":"ghost"})", 404, "roomId"},
        {"POST", "/api/heats/{heat}/rounds", R"({"roundTemplateId":"ghost"})", 404, "roundTemplateId"},
        {"POST", "/api/import-url", R"({"url":"https://x.example/a","target":"queue","roomId":"ghost"})", 404, "roomId"},
        {"POST", "/api/import-url", R"({"url":"https://x.example/a","target":"the moon"})", 400, "target"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + ' ' + filled(c.path) + ' ' + filled(c.body));
        expectRefused(c.method, filled(c.path), QByteArray::fromStdString(filled(c.body)), c.status, c.field);
    }
}

TEST_F(DevServerInput, AnImportAnswersThatItsPlatformIsNotConfiguredAndALinkOfNoneIsRejected)
{
    // The answer names the platform it recognised in the link, so 503 means the link was
    // understood but cannot be served. A link of no platform gets 422 instead, as the last check
    // shows.
    const Reply spotify = send("POST", "/api/import-url", Json{{"url", "https://open.spotify.com/playlist/abc"}, {"target", "library"}, {"folderId", nullptr}});
    EXPECT_EQ(spotify.status, 503);
    EXPECT_EQ(spotify.body["platform"], "spotify");
    EXPECT_EQ(spotify.body["message"], "Spotify is not configured on this server.");
    const Reply video = send("POST", "/api/import-url", Json{{"url", "https://www.youtube.com/watch?v=dQw4w9WgXcQ"}, {"target", "queue"}, {"roomId", ids["room"]}});
    EXPECT_EQ(video.status, 503);
    EXPECT_EQ(video.body["platform"], "youtube");
    EXPECT_EQ(send("POST", "/api/import-url", Json{{"url", "https://x.example/song"}, {"target", "library"}}).status, 422);
}

// Refused uploads come first, each compared against the state before it; the accepted ones follow,
// since they add tracks.
TEST_F(DevServerInput, UploadsTakeOnlyAudioTheServerPlaysNeverEmptyAndIntoAFolderThatExists)
{
    // The boundary has to be the one multipart() writes.
    const QByteArray type = "multipart/form-data; boundary=b";
    const QByteArray audio = test::fakeAudio("a waltz");
    struct Case {
        const char* path;
        std::vector<std::pair<QByteArray, QByteArray>> fields;
        std::optional<std::pair<QByteArray, QByteArray>> file;
        int status;
        const char* field;
    };
    // The text named notes.mp3 must get 415, so the name does not make a file audio. Form values
    // always arrive as text, so a number has to be read from them: "soon" fails as no number, "-1"
    // as out of range.
    const Case cases[] = {
        {"/api/upload", {{"folderId", ""}}, std::pair<QByteArray, QByteArray>{"notes.mp3", "Dear diary, today I danced."}, 415, "file"},
        {"/api/upload", {{"folderId", ""}}, std::pair<QByteArray, QByteArray>{"empty.mp3", ""}, 400, "file"},
        {"/api/upload", {{"folderId", ""}}, std::nullopt, 400, "file"},
        {"/api/upload", {{"folderId", "ghost"}}, std::pair{QByteArray("waltz.mp3"), audio}, 404, "folderId"},
        {"/api/upload", {{"folderId", ""}, {"sortOrder", "soon"}}, std::pair{QByteArray("waltz.mp3"), audio}, 400, "sortOrder"},
        {"/api/queue-upload", {{"roomId", "{room}"}}, std::pair<QByteArray, QByteArray>{"notes.mp3", "plain text"}, 415, "file"},
        {"/api/queue-upload", {{"roomId", "{room}"}}, std::pair<QByteArray, QByteArray>{"empty.mp3", ""}, 400, "file"},
        {"/api/queue-upload", {{"roomId", "ghost"}}, std::pair{QByteArray("waltz.mp3"), audio}, 404, "roomId"},
        {"/api/queue-upload", {{"roomId", "{room}"}, {"insertAt", "-1"}}, std::pair{QByteArray("waltz.mp3"), audio}, 400, "insertAt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + ' ' + std::to_string(c.status) + ' ' + c.field);
        // The cases are const, so the placeholders are filled in on a copy.
        auto fields = c.fields;
        for (auto& [name, value] : fields)
            value = QByteArray::fromStdString(filled(value.toStdString()));
        expectRefused("POST", c.path, multipart(fields, c.file), c.status, c.field, type);
    }

    // Audio of each container the decks play is taken, whatever its name.
    const std::pair<const char*, QByteArray> containers[] = {
        {"song.txt", audio},
        {"song.wav", test::fakeWav("song", 100)},
        {"song.flac", "fLaC tail"},
        {"song.ogg", "OggS tail"},
        {"song.m4a", QByteArray("\0\0\0\x20" "ftypM4A ", 12)},
    };
    // The m4a sample starts with zero bytes, which would end a plain C string, so it is built with
    // its length: 4 + 8 = 12. Its literal is split in two because the "f" that follows would
    // otherwise be read as another hex digit of \x20.
    for (const auto& [name, bytes] : containers) {
        SCOPED_TRACE(name);
        EXPECT_EQ(send("POST", "/api/upload", multipart({{"folderId", QByteArray::fromStdString(ids["folder"])}}, std::pair{QByteArray(name), bytes}), type)
                      .status,
                  201);
    }
    EXPECT_EQ(send("POST", "/api/queue-upload", multipart({{"roomId", QByteArray::fromStdString(ids["room"])}}, std::pair{QByteArray("q.mp3"), audio}), type)
                  .status,
              201);
}

// The same rule on the socket: each command below has a known type and one value of the wrong
// kind, and must be answered with an error while the room's JSON stays the same.
TEST_F(DevServerInput, RoomCommandsThatDoNotFitTheirShapeLeaveTheRoomAsItWas)
{
    test::RoomSocketClient socket;
    ASSERT_TRUE(socket.open(server.wsUrl()));
    socket.hello("ana", "Ana");
    socket.send(Json{{"type", "create_room"}, {"id", "c"}, {"name", "Friday"}});
    ASSERT_TRUE(test::pumpUntil([&] { return socket.answerTo("c") != nullptr; }));
    socket.send(Json{{"type", "queue_add_spacer"}, {"id", "s"}, {"durationMs", 5000}});
    ASSERT_TRUE(test::pumpUntil([&] { return socket.answerTo("s") != nullptr; }));
    // This test opens a single socket, so the last connection is the one that made the room.
    const auto* room = server.peer().rooms().roomOf(*server.peer().ws().lastConnection());
    ASSERT_NE(room, nullptr);
    // Kept as a copy, so that later checks look the room up by id and do not rely on the pointer
    // still being good.
    const std::string roomId = room->id;
    const std::string spacer = room->queue.at(0).id;
    const Json before = server.peer().rooms().roomJson(*server.peer().rooms().room(roomId));

    const Json wrong[] = {
        {{"type", "set_playback_mode"}, {"mode", "loudly"}},
        {{"type", "set_playback_mode"}, {"mode", 5}},
        {{"type", "set_queue_item_spacer"}, {"itemId", spacer}, {"mode", "thunder"}},
        {{"type", "set_queue_item_spacer"}, {"itemId", spacer}, {"durationMs", "long"}},
        {{"type", "queue_add_random"}, {"kind", "trackPool"}, {"pool", Json::array({5})}},
        {{"type", "queue_add_random"}, {"kind", "trackPool"}, {"pool", Json::array({Json{{"source", "youtube"}}})}},
        {{"type", "queue_add"}, {"trackId", 7}},
        {{"type", "queue_reorder"}, {"itemId", spacer}, {"toIndex", "first"}},
        {{"type", "set_playing"}, {"playing", "yes"}},
        {{"type", "create_room"}, {"name", Json::array()}},
    };
    int n = 0;
    // Taken by value because an id is added. Each command gets its own, w1, w2 and so on, so
    // answerTo() cannot find the answer to an earlier one.
    for (Json message : wrong) {
        SCOPED_TRACE(message.dump());
        const std::string id = "w" + std::to_string(++n);
        message["id"] = id;
        socket.send(message);
        ASSERT_TRUE(test::pumpUntil([&] { return socket.answerTo(id) != nullptr; }));
        EXPECT_EQ((*socket.answerTo(id))["type"], "error");
        EXPECT_EQ((*socket.answerTo(id))["code"], "schema_violation");
        // Also catches a room that is gone, which the comparison after it would otherwise
        // dereference as null.
        ASSERT_NE(server.peer().rooms().room(roomId), nullptr);
        EXPECT_EQ(server.peer().rooms().roomJson(*server.peer().rooms().room(roomId)), before);
    }
    socket.send(Json{{"type", "set_playback_mode"}, {"id", "ok"}, {"mode", "repeat_all"}});
    ASSERT_TRUE(test::pumpUntil([&] { return socket.answerTo("ok") != nullptr; }));
    EXPECT_EQ((*socket.answerTo("ok"))["type"], "ack") << "the session goes on";
    // Checks the room itself and not just the answer, with the same command type that was refused
    // at the start of the list.
    EXPECT_EQ(server.peer().rooms().room(roomId)->playbackMode, "repeat_all");
}

// Checks both sides of each limit: 200 characters are taken and 201 refused; 86,400,000 ms (24 x
// 60 x 60 x 1000, one day) is taken and one more refused. The HTTP half uses the fixture's rounds,
// heats and socials, the socket half a room of its own.
TEST_F(DevServerInput, OneLimitPerFieldOnHttpAndOnTheRoomSessionAlike)
{
    const std::string longest(200, 'n');
    const std::string tooLong(201, 'n');
    struct Case {
        const char* method;
        const char* path;
        // Held as JSON rather than text so the long strings can be put in. Placeholders are filled
        // in the path only, so a body here cannot use them.
        Json body;
        const char* field;
    };
    // Names and labels past 200 characters, lengths below zero or past a day: refused wherever sent.
    const Case refused[] = {
        {"POST", "/api/folders", {{"name", tooLong}}, "name"},
        {"PATCH", "/api/folders/{folder2}", {{"artText", tooLong}}, "artText"},
        {"PATCH", "/api/playlists/{playlist}", {{"name", tooLong}}, "name"},
        {"POST", "/api/rounds", {{"name", tooLong}}, "name"},
        {"PATCH", "/api/rounds/{round}", {{"name", tooLong}}, "name"},
        {"PATCH", "/api/rounds/{round}", {{"fadeStartAtMs", -1}}, "fadeStartAtMs"},
        {"PATCH", "/api/rounds/{round}", {{"defaultBreakMs", 86'400'001}}, "defaultBreakMs"},
        {"POST", "/api/rounds/{round}/slots", {{"label", tooLong}, {"breakAfterMs", 0}, {"source", {{"kind", "folder"}}}}, "label"},
        {"PATCH", "/api/rounds/{round}/slots/{slot}", {{"label", tooLong}}, "label"},
        {"PATCH", "/api/heats/{heat}", {{"name", tooLong}}, "name"},
        {"PATCH", "/api/socials/{social}", {{"name", tooLong}}, "name"},
        {"PATCH", "/api/socials/{social}", {{"fadeDurationMs", -1}}, "fadeDurationMs"},
        {"PATCH", "/api/socials/{social}/slots/{socialSlot}", {{"label", tooLong}}, "label"},
        {"PATCH", "/api/socials/{social}/slots/{socialSlot}", {{"durationMs", -5000}}, "durationMs"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(std::string(c.method) + ' ' + c.path + ' ' + c.field);
        expectRefused(c.method, filled(c.path), QByteArray::fromStdString(c.body.dump()), 400, c.field);
    }
    // At the limit they are taken.
    const Case taken[] = {
        {"PATCH", "/api/rounds/{round}", {{"name", longest}, {"fadeStartAtMs", 0}}, ""},
        {"PATCH", "/api/rounds/{round}/slots/{slot}", {{"label", longest}, {"durationMs", 86'400'000}}, ""},
        {"PATCH", "/api/socials/{social}", {{"name", longest}}, ""},
        {"PATCH", "/api/socials/{social}/slots/{socialSlot}", {{"label", longest}}, ""},
    };
    for (const Case& c : taken) {
        SCOPED_TRACE(std::string(c.method) + ' ' + c.path);
        EXPECT_EQ(send(c.method, filled(c.path), c.body).status, 200);
    }

    // The same fields over the room session.
    test::RoomSocketClient socket;
    ASSERT_TRUE(socket.open(server.wsUrl()));
    const auto command = [&](const Json& message, const std::string& id) { return socket.command(message, id); };
    socket.hello("ana", "Ana");
    // Serves as a check as well as setup: a room name of exactly 200 characters is taken.
    ASSERT_EQ(command(Json{{"type", "create_room"}, {"name", longest}}, "c")["type"], "ack");
    // The lines below dereference the connection's room, so the test waits until the server has
    // put the connection into one.
    ASSERT_TRUE(test::pumpUntil([&] { return server.peer().rooms().roomOf(*server.peer().ws().lastConnection()) != nullptr; }));
    const std::string roomId = server.peer().rooms().roomOf(*server.peer().ws().lastConnection())->id;
    // A length of 0 is the lower limit and must be taken; the same command with -5000 is refused
    // below.
    ASSERT_EQ(command(Json{{"type", "queue_add_spacer"}, {"durationMs", 0}}, "s")["type"], "ack");
    const std::string spacer = server.peer().rooms().room(roomId)->queue.at(0).id;
    const Json before = server.peer().rooms().roomJson(*server.peer().rooms().room(roomId));
    // The round instance "r" does not exist in this room, yet the command must fail on musicMs:
    // values are checked before ids are looked up. For the pool entries, the message must name the
    // field inside the entry, such as title, not just the pool.
    const std::pair<Json, const char*> wrong[] = {
        {{{"type", "create_room"}, {"name", tooLong}}, "name"},
        {{{"type", "queue_add_spacer"}, {"durationMs", -5000}}, "durationMs"},
        {{{"type", "set_queue_defaults"}, {"fadeDurationMs", -1}}, "fadeDurationMs"},
        {{{"type", "set_queue_defaults"}, {"defaultSpacerMs", -99999}}, "defaultSpacerMs"},
        {{{"type", "set_queue_defaults"}, {"fadeStartAtMs", 86'400'001}}, "fadeStartAtMs"},
        {{{"type", "set_queue_defaults"}, {"fillerVolumePercent", -1}}, "fillerVolumePercent"},
        {{{"type", "set_queue_defaults"}, {"fillerFolderId", std::string(201, 'f')}}, "fillerFolderId"},
        {{{"type", "set_queue_item_spacer"}, {"itemId", spacer}, {"durationMs", -1}}, "durationMs"},
        {{{"type", "set_queue_item_spacer"}, {"itemId", spacer}, {"countInBeeps", 65}}, "countInBeeps"},
        {{{"type", "set_queue_item_fade"}, {"itemId", spacer}, {"fadeDurationMs", -1}}, "fadeDurationMs"},
        {{{"type", "set_queue_item_speed"}, {"itemId", spacer}, {"speedMultiplier", -1.0}}, "speedMultiplier"},
        {{{"type", "queue_update_round"}, {"roundInstanceId", "r"}, {"musicMs", -1}}, "musicMs"},
        {{{"type", "queue_add_random"}, {"kind", "trackPool"}, {"label", tooLong},
          {"pool", Json::array({Json{{"source", "youtube"}, {"ref", "v1"}, {"title", "A"}}})}}, "label"},
        {{{"type", "queue_add_random"}, {"kind", "trackPool"},
          {"pool", Json::array({Json{{"source", "youtube"}, {"ref", "v1"}, {"title", tooLong}}})}}, "title"},
        {{{"type", "queue_add_random"}, {"kind", "trackPool"},
          {"pool", Json::array({Json{{"source", "youtube"}, {"ref", "v1"}, {"title", "A"}, {"durationMs", -1}}})}}, "durationMs"},
    };
    int n = 0;
    for (const auto& [message, field] : wrong) {
        // Cut to 120 characters, since the messages with a 201-character text would flood the
        // failure output.
        SCOPED_TRACE(message.dump().substr(0, 120));
        const Json answer = command(message, "w" + std::to_string(++n));
        EXPECT_EQ(answer["type"], "error");
        EXPECT_EQ(answer["code"], "schema_violation");
        EXPECT_NE(answer.value("message", std::string()).find(field), std::string::npos) << answer.dump();
        EXPECT_EQ(server.peer().rooms().roomJson(*server.peer().rooms().room(roomId)), before) << "nothing stored, nothing pushed";
    }
    // Both ends of the range in one command, 0 and a full day, so neither limit is off by one.
    EXPECT_EQ(command(Json{{"type", "set_queue_defaults"}, {"fadeDurationMs", 0}, {"defaultSpacerMs", 86'400'000}}, "ok")["type"], "ack");
}

// The broken files are all made from ones with a proper start, so recognising a WAV by its first
// bytes is not enough to pass: the header has to be read and must fit the file.
TEST_F(DevServerInput, AnUploadIsASongOnlyWhenItsHeaderReadsAndUnknownBlobsAreNotFound)
{
    const QByteArray type = "multipart/form-data; boundary=b";
    const QByteArray good = test::fakeWav("waltz", 1'500);
    // 0 channels; cut inside its header; a data length of 2^31-1 in a 16 KB file.
    QByteArray noChannels = good;
    // In a plain WAV header the channel count is the two bytes at offset 22, low byte first.
    noChannels[22] = 0;
    noChannels[23] = 0;
    // The cut keeps the header whole, and offset 40 holds the length of the data. Written low byte
    // first, the four bytes give 0x7fffffff, or 2,147,483,647, far more than the 16,384 bytes
    // present.
    QByteArray pastTheEnd = test::fakeWav("long", 1'000).left(16 * 1024);
    pastTheEnd.replace(40, 4, QByteArray("\xff\xff\xff\x7f", 4));
    const std::pair<const char*, QByteArray> broken[] = {
        {"no channels", noChannels},
        {"cut at 30 bytes", good.left(30)},
        {"data past the end", pastTheEnd},
    };
    for (const auto& [what, bytes] : broken) {
        SCOPED_TRACE(what);
        // Both upload routes get the same bytes, so neither can take a file the other refuses.
        expectRefused("POST", "/api/upload", multipart({{"folderId", QByteArray::fromStdString(ids["folder"])}}, std::pair{QByteArray("song.wav"), bytes}), 415, "file",
                      type);
        expectRefused("POST", "/api/queue-upload", multipart({{"roomId", QByteArray::fromStdString(ids["room"])}}, std::pair{QByteArray("song.wav"), bytes}), 415,
                      "file", type);
    }
    // The untouched file that two of the broken ones were made from is taken, so what was done to
    // them is the reason for their refusal.
    const Reply song = send("POST", "/api/upload", multipart({{"folderId", QByteArray::fromStdString(ids["folder"])}}, std::pair{QByteArray("song.wav"), good}), type);
    ASSERT_EQ(song.status, 201);
    EXPECT_EQ(song.body["durationMs"], 1'500) << "the length its header gives";

    // Names that cannot be a hash, and one of 64 hex digits, the length of a SHA-256, that no
    // stored blob has. All must give a plain 404, for the peaks as for the bytes.
    for (const std::string& path : std::vector<std::string>{"/api/blobs/nope", "/api/blobs/" + std::string(64, 'a'),
                                                            "/api/blobs/" + std::string(64, 'a') + "/peaks", "/api/blobs/NOPE/peaks"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(send("GET", path, QByteArray()).status, 404);
    }
    // The counterpart to the 404s: the hash from the upload's answer does lead to the blob at the
    // same route.
    EXPECT_EQ(send("GET", "/api/blobs/" + song.body["blobSha"].get<std::string>(), QByteArray()).status, 200);
}

// Follows a picture from upload to the address in the answer, to the address stored on the folder,
// and back to the same bytes. Uploading a second one to the same folder shows that the address
// changes with the picture.
TEST_F(DevServerInput, AFoldersOwnPictureIsKeptAndServedAtTheAddressItsArtNames)
{
    const QByteArray type = "multipart/form-data; boundary=b";
    const std::string path = filled("/api/folders/{folder}/art-image");
    // The signature is given with its length, 8 bytes, followed by text: enough to be taken as a
    // PNG here, though no picture could be decoded from it.
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray("a small picture");
    const QByteArray jpeg = QByteArray("\xff\xd8\xff\xe0", 4) + QByteArray("another picture");
    expectRefused("POST", path, multipart({}, std::pair{QByteArray("notes.png"), QByteArray("Dear diary")}), 415, "file", type);
    // Starts with a good signature and goes a few bytes over 10 MiB, so it is the size that must
    // refuse it, with 413 and not 415.
    expectRefused("POST", path, multipart({}, std::pair{QByteArray("huge.png"), png + QByteArray(10 * 1024 * 1024, 'x')}), 413, "file", type);

    // send() would drop a body that is not JSON, so this returns the raw bytes together with the
    // media type. It also sends no user header, so the picture must be served without one.
    const auto fetch = [&](const std::string& address) {
        QNetworkReply* reply = network.get(QNetworkRequest(QUrl(server.httpBaseUrl() + QString::fromStdString(address))));
        test::pumpUntil([&] { return reply->isFinished(); });
        const auto answer = std::tuple(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(),
                                       reply->header(QNetworkRequest::ContentTypeHeader).toString());
        reply->deleteLater();
        return answer;
    };
    std::vector<std::string> addresses;
    for (const auto& [name, bytes, media] : {std::tuple{QByteArray("moon.png"), png, QStringLiteral("image/png")},
                                             std::tuple{QByteArray("moon.jpg"), jpeg, QStringLiteral("image/jpeg")}}) {
        SCOPED_TRACE(name.toStdString());
        const Reply saved = send("POST", path, multipart({}, std::pair{name, bytes}), type);
        ASSERT_EQ(saved.status, 200) << saved.body.dump();
        const std::string address = saved.body.value("artImageUrl", std::string());
        // The library must hold the very address the answer gave, or clients that load the folder
        // later would ask for another picture.
        EXPECT_EQ(server.libraries().folder("ana", ids["folder"])->value("artImageUrl", std::string()), address);
        const auto [status, body, contentType] = fetch(address);
        EXPECT_EQ(status, 200);
        EXPECT_EQ(body, bytes) << "the picture itself, not a generated tile";
        // Each format must come back under its own media type.
        EXPECT_EQ(contentType, media);
        addresses.push_back(address);
    }
    // With an unchanged address, a client that had cached the first picture would go on showing
    // it.
    EXPECT_NE(addresses[0], addresses[1]) << "a new picture has a new address";
    // The first address has a real folder id but a hash that belongs to no picture, the second
    // does not have that form at all. Neither may fall back to some other image.
    EXPECT_EQ(std::get<0>(fetch("/art/" + ids["folder"] + "-" + std::string(64, 'a') + ".png")), 404);
    EXPECT_EQ(std::get<0>(fetch("/art/nothing.png")), 404);
}

} // namespace
} // namespace fc
