// Who may ask the development server what (in memory, through its one port): three users, Ana and
// Bob in a room and Carl who never joined it. Every route that names a room, in its path, its query,
// its JSON body or its form, turns Carl away with 403 and anyone not signed in with 401, changing
// nothing, while a member's same request reaches the route; every other route asks for a signed-in
// caller too, but for signing in, the release check and the audio by hash. The room session answers
// nothing but "hello" before its welcome, and a player page plays only with its user's bridge token.
#include "peer/dev_server.h"

#include "peer/fake_audio.h"
#include "room_socket_client.h"
#include "task_probe.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <map>

namespace fc {
namespace {

using protocol::Json;

// Sends real HTTP requests and web socket messages to a server object inside the test's own
// process, and compares both the answers and the server's stored state. The fixture seeds one room
// and the belongings of three users, and keeps the ids the server hands out, so that a route
// template can be filled in for whoever calls. The two route tests walk tables of such templates
// and take a full snapshot before and after each refused request. The two socket tests wait by
// pumping the event loop, then check the effect from the server's side or through an HTTP answer.
struct Reply {
    int status = 0;
    QByteArray body;
};

class DevServerAccess : public ::testing::Test {
protected:
    // The order matters: the server must listen before the first post(), which goes over HTTP,
    // while the library is filled by direct calls. A fatal failure in here makes googletest skip
    // the test body.
    void SetUp() override
    {
        ASSERT_TRUE(server.open());
        ASSERT_TRUE(server.listen()) << server.error().toStdString();
        roomId = server.peer().rooms().addRoom("Floor");
        // Ana and Bob are members (their devices away for now); Carl never joined.
        server.peer().rooms().edit(roomId, [](test::PeerRoomModel::RoomData& room) {
            // The room's data is edited in place, so nobody needs a socket to become a member.
            // Both have an empty connId and are offline, so the member cases below rest on
            // membership alone and not on a live connection.
            for (const char* user : {"ana", "bob"})
                room.members.push_back({.userId = user, .displayName = user, .connId = {}, .deviceId = std::string("device-") + user, .online = false});
        });
        // Each user has a library, a playlist and plans of their own to start in a room.
        for (const std::string user : {"ana", "bob", "carl"}) {
            auto& library = server.libraries();
            // The reference stays good while other users are added, because a std::map does not
            // move its entries.
            Ids& mine = ids[user];
            mine["folder"] = library.addFolder(user, "Waltz");
            mine["track"] = library.addTrack(user, "Moon River", mine["folder"]);
            mine["playlist"] = library.addPlaylist(user, "Mix");
            library.addPlaylistItem(user, mine["playlist"], mine["track"]);
            // One source serves both the round's slot and the social's slot. It names the user's
            // own folder, so the folder has to exist first.
            const Json source{{"kind", "folder"}, {"folderId", mine["folder"]}};
            // The id is read straight out of the answer. An answer without a text id throws here,
            // during the setup, rather than leaving an empty id in the templates.
            mine["round"] = post(user, "/api/rounds", Json{{"name", "Standard"}})["id"];
            post(user, "/api/rounds/" + mine["round"] + "/slots", Json{{"label", "Waltz"}, {"breakAfterMs", 0}, {"source", source}});
            mine["heat"] = post(user, "/api/heats", Json{{"name", "Final"}})["id"];
            // The heat refers to the round by id, so the round has to be posted before it.
            post(user, "/api/heats/" + mine["heat"] + "/rounds", Json{{"roundTemplateId", mine["round"]}});
            mine["social"] = post(user, "/api/socials", Json{{"name", "Party"}})["id"];
            post(user, "/api/socials/" + mine["social"] + "/slots", Json{{"label", "Cha"}, {"source", source}});
        }
    }

    using Ids = std::map<std::string, std::string>;

    // The template with "{room}" and the caller's own "{name}" ids filled in.
    std::string filled(std::string text, const std::string& caller)
    {
        // A copy, so that "room" does not end up among the user's own ids. For "bob",
        // "/api/rounds/{round}/play" becomes the path of Bob's round; a braced name that is not in
        // the map stays as it is.
        Ids names = ids[caller];
        names["room"] = roomId;
        for (const auto& [name, id] : names) {
            const std::string key = '{' + name + '}';
            // The search starts again at the front after each replacement, so an id must not
            // contain its own key. Only the exact text "{room}" matches, which leaves the braces
            // of a JSON body alone: {"roomId":"{room}"} keeps its outer pair.
            for (std::size_t at; (at = text.find(key)) != std::string::npos;)
                text.replace(at, key.size(), id);
        }
        return text;
    }

    // A request as `caller` (the development sign-in's header), or signed out when empty.
    Reply send(const std::string& caller, const QByteArray& method, const std::string& path, const QByteArray& body = {},
               const QByteArray& type = "application/json")
    {
        QNetworkRequest request(QUrl(server.httpBaseUrl() + QString::fromStdString(path)));
        if (!caller.empty())
            request.setRawHeader("X-Dev-User-Id", QByteArray::fromStdString(caller));
        // The type goes out only with a body, so the GET and DELETE rows with an empty body carry
        // no Content-Type.
        if (!body.isEmpty())
            request.setRawHeader("Content-Type", type);
        QNetworkReply* reply = network.sendCustomRequest(request, method, body);
        // The reply finishes only while the event loop runs, so the wait has to pump events and
        // must not simply block.
        test::pumpUntil([&] { return reply->isFinished(); });
        // The status is read as a number from a variant; without an HTTP answer the attribute is
        // missing and the status is 0.
        Reply answer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
        // Deleted later through the event loop, as Qt asks for a network reply, and only after its
        // body was read above.
        reply->deleteLater();
        return answer;
    }
    // Makes something as the caller and returns the parsed answer. A status of 300 or more is
    // recorded as a failure but does not stop the call, so the parsing below still runs.
    Json post(const std::string& caller, const std::string& path, const Json& body)
    {
        const Reply reply = send(caller, "POST", path, QByteArray::fromStdString(body.dump()));
        EXPECT_LT(reply.status, 300) << path << ": " << reply.body.constData();
        return protocol::field::parse(reply.body.toStdString());
    }

    // Everything the server keeps.
    Json kept()
    {
        // Two of these values are compared as a whole, so a change in any one of the parts shows.
        // The blobs count only by their number: a refused upload that still stored its audio would
        // raise it by one.
        return Json{{"library", server.libraries().snapshot()}, {"plans", server.plans().snapshot()},
                    {"account", server.account().snapshot()}, {"rooms", server.peer().rooms().snapshot()},
                    {"sessions", server.signIn().snapshot()}, {"blobs", server.blobs().count()}};
    }

    // Builds the form by hand with the boundary "b", which has to match the boundary in the
    // request's Content-Type. The values are not escaped, and neither they nor the file may
    // contain a line that begins with "--b".
    static QByteArray multipart(const std::vector<std::pair<QByteArray, QByteArray>>& fields, const QByteArray& file)
    {
        QByteArray out;
        // The empty line, "\r\n\r\n", ends the part's headers; what follows up to the next "--b"
        // line is the value.
        for (const auto& [name, value] : fields)
            out += "--b\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
        out += "--b\r\nContent-Disposition: form-data; name=\"file\"; filename=\"song.mp3\"\r\nContent-Type: audio/mpeg\r\n\r\n" + file + "\r\n";
        // The two dashes after the boundary mark the end of the whole form.
        return out + "--b--\r\n";
    }

    // Port 0 lets the system choose a free port, so runs side by side do not collide; the urls are
    // therefore asked of the server. It is declared before the network manager, so the manager is
    // destroyed first.
    test::DevServer server{{.port = 0}};
    QNetworkAccessManager network;
    std::string roomId;
    // User name, then template name, then id: ids["ana"]["round"] is the round Ana made.
    std::map<std::string, Ids> ids;
};

// Each row is tried by Carl, then signed out, then by Bob. Carl's request carries his own
// playlist, round or folder id, so the room is the only thing in it he has no right to, and a 403
// cannot come from a foreign plan.
TEST_F(DevServerAccess, EveryRouteThatNamesARoomTurnsAwayWhoeverIsNoMemberOfItAndChangesNothing)
{
    // A row's path and body are both templates for filled(). The type is JSON unless the row says
    // otherwise, which only the form upload does.
    struct Route {
        const char* method;
        const char* path;
        std::string body;
        QByteArray type = "application/json";
    };
    // The same boundary that multipart() writes between the parts.
    const QByteArray form = "multipart/form-data; boundary=b";
    const Route routes[] = {
        {"POST", "/api/playlists/{playlist}/play", R"({"roomId":"{room}"})"},
        {"POST", "/api/rounds/{round}/play", R"({"roomId":"{room}"})"},
        {"POST", "/api/heats/{heat}/play", R"({"roomId":"{room}"})"},
        {"POST", "/api/socials/{social}/play", R"({"roomId":"{room}"})"},
        {"POST", "/api/queue-upload", multipart({{"roomId", "{room}"}}, test::fakeAudio("a waltz")).toStdString(), form},
        {"GET", "/api/rooms/{room}/library-share-settings", ""},
        {"PATCH", "/api/rooms/{room}/library-share-settings/override", R"({"mode":"all","write":true})"},
        {"PUT", "/api/rooms/{room}/library-share-settings/folders/{folder}", R"({"write":true})"},
        {"DELETE", "/api/rooms/{room}/library-share-settings/folders/{folder}", ""},
        {"GET", "/api/library/shared/ana?roomId={room}", ""},
        {"GET", "/api/playlists?ownerId=ana&roomId={room}", ""},
        {"POST", "/api/folders?ownerId=ana&roomId={room}", R"({"name":"Tango"})"},
        {"POST", "/api/library/copy", R"({"items":[{"kind":"song","id":"{track}"}],"sourceOwnerId":"ana","destOwnerId":"ana","roomId":"{room}"})"},
        {"POST", "/api/import-url", R"({"url":"https://www.youtube.com/watch?v=dQw4w9WgXcQ","target":"queue","roomId":"{room}"})"},
    };
    // Ana shares her library with the room, so a member's read or write of it is the route's to answer.
    ASSERT_EQ(send("ana", "PATCH", "/api/library/share-settings/default", R"({"scope":"all","writeDefault":true})").status, 200);
    for (const Route& route : routes) {
        SCOPED_TRACE(std::string(route.method) + ' ' + route.path);
        for (const auto& [caller, status] : {std::pair<std::string, int>{"carl", 403}, {"", 401}}) {
            SCOPED_TRACE(caller.empty() ? "signed out" : caller);
            // Taken anew for every caller, because the member's request at the end of the previous
            // row may well have changed something.
            const Json before = kept();
            // A signed-out request borrows Carl's ids, so it is as well formed as his and differs
            // only in the missing header.
            const Reply reply = send(caller, route.method, filled(route.path, caller.empty() ? "carl" : caller),
                                     QByteArray::fromStdString(filled(route.body, caller.empty() ? "carl" : caller)), route.type);
            EXPECT_EQ(reply.status, status) << reply.body.constData();
            // A missing "message" reads as an empty text here, so a refusal without an explanation
            // fails as well.
            EXPECT_FALSE(protocol::field::parse(reply.body.toStdString()).value("message", std::string()).empty());
            EXPECT_EQ(kept(), before) << "nothing changes";
        }
        // The same request of a member reaches the route.
        const Reply member = send("bob", route.method, filled(route.path, "bob"), QByteArray::fromStdString(filled(route.body, "bob")), route.type);
        // Only these three statuses count as failures. Bob's own ids do not fit every row, as with
        // the copy out of Ana's library, so a route may still turn the request down for a reason
        // of its own.
        EXPECT_NE(member.status, 401) << member.body.constData();
        EXPECT_NE(member.status, 403) << member.body.constData();
        EXPECT_NE(member.status, 500) << member.body.constData();
    }
    // A room that does not exist is still refused by the route, naming the field.
    const Reply ghost = send("carl", "POST", filled("/api/rounds/{round}/play", "carl"), R"({"roomId":"ghost"})");
    // Carl is in no room at all, yet the answer is 404 and not 403: whether the room exists is
    // settled before the membership.
    EXPECT_EQ(ghost.status, 404);
    EXPECT_NE(ghost.body.indexOf("roomId"), -1);
}

// Every row is sent twice, once without credentials and once with a bearer token the server never
// gave out; both must end in 401. The requests are built here because send() can only set the
// development header.
TEST_F(DevServerAccess, EveryOtherRouteAsksForASignedInCallerButSigningInTheReleaseCheckAndTheAudio)
{
    // All rows get the same small JSON body, whether or not it suits the route, so the 401 has to
    // come before any complaint about the input.
    const std::pair<const char*, const char*> routes[] = {
        {"GET", "/api/library/share-settings"},
        {"PATCH", "/api/library/share-settings/default"},
        {"PUT", "/api/library/share-settings/folders/{folder}"},
        {"DELETE", "/api/library/share-settings/folders/{folder}"},
        {"POST", "/api/folders"},
        {"PATCH", "/api/folders/{folder}"},
        {"DELETE", "/api/folders/{folder}"},
        {"POST", "/api/folders/{folder}/art-image"},
        {"DELETE", "/api/folders/{folder}/art-image"},
        {"POST", "/api/folders/{folder}/art-ai"},
        {"PATCH", "/api/tracks/{track}"},
        {"DELETE", "/api/tracks/{track}"},
        {"POST", "/api/upload"},
        {"DELETE", "/api/library"},
        {"POST", "/api/library/copy"},
        {"GET", "/api/playlists"},
        {"POST", "/api/playlists"},
        {"PATCH", "/api/playlists/{playlist}"},
        {"DELETE", "/api/playlists/{playlist}"},
        {"POST", "/api/playlists/{playlist}/items"},
        {"POST", "/api/rounds"},
        {"PATCH", "/api/rounds/{round}"},
        {"DELETE", "/api/rounds/{round}"},
        {"POST", "/api/heats"},
        {"PATCH", "/api/heats/{heat}"},
        {"POST", "/api/socials"},
        {"DELETE", "/api/socials/{social}"},
        {"DELETE", "/api/account"},
        {"GET", "/api/account/export"},
        {"POST", "/api/auth/sign-out-all"},
        {"PATCH", "/api/profile/color"},
        {"GET", "/api/apple/config"},
        {"POST", "/api/auth/spotify/start"},
        {"DELETE", "/api/auth/spotify"},
        {"GET", "/api/voice/status"},
        {"POST", "/api/voice/interpret"},
        {"POST", "/api/voice/transcribe"},
        {"POST", "/api/import-url"},
        {"POST", "/api/bridge/token"},
        {"POST", "/api/resolve/apple-youtube"},
        {"GET", "/api/net/lan-origin"},
        {"POST", "/api/client-errors"},
        {"POST", "/api/youtube/playback/play"},
        {"POST", "/api/apple/playback/play"},
        {"GET", "/api/playlists/spotify"},
        {"POST", "/api/folders/{folder}/sync"},
        {"GET", "/api/nothing-here"},
    };
    for (const auto& [method, path] : routes) {
        SCOPED_TRACE(std::string(method) + ' ' + path);
        for (const QByteArray& authorization : {QByteArray(), QByteArray("Bearer never-issued")}) {
            const Json before = kept();
            // Ana's real ids are filled in, so a DELETE that slipped through would find its target
            // and show up in the snapshot.
            QNetworkRequest request(QUrl(server.httpBaseUrl() + QString::fromStdString(filled(path, "ana"))));
            if (!authorization.isEmpty())
                request.setRawHeader("Authorization", authorization);
            request.setRawHeader("Content-Type", "application/json");
            QNetworkReply* reply = network.sendCustomRequest(request, method, R"({"name":"Tango"})");
            test::pumpUntil([&] { return reply->isFinished(); });
            EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 401) << authorization.constData();
            reply->deleteLater();
            EXPECT_EQ(kept(), before) << "nothing changes";
        }
    }

    // Open to everyone: signing in, the release check, and the audio decks stream without a session.
    EXPECT_EQ(send("", "POST", "/api/auth/sign-in", R"({"provider":"apple","idToken":"apple-identity-token"})").status, 200);
    EXPECT_EQ(send("", "GET", "/api/releases/latest").status, 200);
    // The audio is put into the store directly, as an upload over HTTP would need a caller. The
    // returned hash is the name it is then fetched by.
    const std::string sha = *server.blobs().put(test::fakeAudio("open"));
    EXPECT_EQ(send("", "GET", "/api/blobs/" + sha).status, 200);
}

// Three commands go out before the "hello", one that would make a room, one that would join and
// one that would change a queue. The same socket is then used after its "hello", which shows that
// the early errors did not end the session.
TEST_F(DevServerAccess, TheRoomSessionAnswersNothingButHelloBeforeItsWelcome)
{
    test::RoomSocketClient socket;
    ASSERT_TRUE(socket.open(server.wsUrl()));

    const Json before = kept();
    const Json early[] = {
        {{"type", "create_room"}, {"id", "c"}, {"name", "Sneaky"}},
        {{"type", "join_room"}, {"id", "j"}, {"roomId", roomId}},
        {{"type", "queue_add_spacer"}, {"id", "s"}, {"durationMs", 5000}},
    };
    for (const Json& message : early) {
        SCOPED_TRACE(message.dump());
        socket.send(message);
        // Answers are matched by the id of the message, so each message needs one of its own.
        const std::string id = message["id"];
        ASSERT_TRUE(test::pumpUntil([&] { return socket.answerTo(id) != nullptr; }));
        EXPECT_EQ((*socket.answerTo(id))["type"], "error");
        EXPECT_EQ((*socket.answerTo(id))["code"], "missing_auth");
    }
    EXPECT_EQ(kept(), before) << "no room was made or joined";
    // The one room is the fixture's "Floor".
    EXPECT_EQ(server.peer().rooms().roomIds().size(), 1u);

    // Once welcomed, the same socket acts.
    socket.hello("carl", "Carl");
    socket.send(Json{{"type", "create_room"}, {"id", "c2"}, {"name", "Carl's"}});
    // A new id is needed: an answer to "c", the earlier error, is already there, and waiting for
    // it would end at once.
    ASSERT_TRUE(test::pumpUntil([&] { return socket.answerTo("c2") != nullptr; }));
    EXPECT_EQ((*socket.answerTo("c2"))["type"], "ack");
    EXPECT_EQ(server.peer().rooms().roomIds().size(), 2u);
}

// Ana's page is tried without a token, with Bob's token and with her own. After each refusal a
// play command is sent as Ana, because the missing page must show on the HTTP side too, as 409.
TEST_F(DevServerAccess, APlayerPagePlaysOnlyForTheUserWhoseBridgeTokenItCarries)
{
    const auto token = [&](const std::string& user) {
        return protocol::field::parse(send(user, "POST", "/api/bridge/token").body.toStdString())["token"].get<std::string>();
    };
    const std::string anasToken = token("ana");
    const std::string bobsToken = token("bob");
    // If both tokens were equal, the case with Bob's token would prove nothing.
    ASSERT_NE(anasToken, bobsToken);

    // The message handler keeps a reference to its page, so a page must stay where it is while its
    // socket is in use.
    struct Page {
        QWebSocket socket;
        QList<Json> frames;
    };
    const auto open = [&](Page& page, const Json& hello) {
        // Connected before the socket opens, so that no early frame is missed.
        QObject::connect(&page.socket, &QWebSocket::textMessageReceived, [&page](const QString& text) {
            page.frames.append(protocol::field::parse(text.toStdString()));
        });
        page.socket.open(server.wsUrl());
        // The hello can be sent only over an open connection. A failed assertion leaves just this
        // lambda; the caller then notices that no frame arrives.
        ASSERT_TRUE(test::pumpUntil([&] { return page.socket.state() == QAbstractSocket::ConnectedState; }));
        page.socket.sendTextMessage(QString::fromStdString(hello.dump()));
    };
    // Without a token, and with another user's: refused, and Ana's commands find no page.
    for (const std::optional<std::string>& bt : {std::optional<std::string>(), std::optional(bobsToken)}) {
        SCOPED_TRACE(bt.value_or("no token"));
        Page page;
        Json hello{{"type", "player_page_hello"}, {"bridge", "youtube"}, {"userId", "ana"}};
        // Without a token the field is left out altogether, not sent as null.
        if (bt)
            hello["bt"] = *bt;
        open(page, hello);
        ASSERT_TRUE(test::pumpUntil([&] { return !page.frames.isEmpty(); }));
        EXPECT_EQ(page.frames.front()["code"], "invalid_session");
        // Asked only after the refusal has arrived, so the server has dealt with the hello by then
        // and the 409 is not just a matter of timing.
        EXPECT_EQ(send("ana", "POST", "/api/youtube/playback/play", R"({"videoId":"v1"})").status, 409) << "no page of Ana's";
    }
    // With Ana's own token it plays her commands.
    Page page;
    open(page, Json{{"type", "player_page_hello"}, {"bridge", "youtube"}, {"userId", "ana"}, {"bt", anasToken}});
    // The hello has no answer to wait for here, so the command is repeated until the server knows
    // the page and answers 204. Each try pumps the event loop itself, inside send().
    ASSERT_TRUE(test::pumpUntil([&] {
        return send("ana", "POST", "/api/youtube/playback/play", R"({"videoId":"v1"})").status == 204;
    }));
    // The 204 and the frame travel over different connections, so the frame may come later and is
    // waited for separately.
    ASSERT_TRUE(test::pumpUntil([&] { return !page.frames.isEmpty(); }));
    EXPECT_EQ(page.frames.back()["type"], "player_page_command");
}

} // namespace
} // namespace fc
