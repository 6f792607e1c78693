// The development server in process (in memory, no sample library), through its one port: routes it
// does not serve answer 501 naming the route, malformed JSON answers 400 with a message, a body over
// the upload limit answers 413 and stores nothing, uploads are served back by hash with byte ranges,
// queued songs and started rounds carry the library's songs (and only songs the sender may play),
// and a deleted account takes its data with it.
#include "peer/dev_server.h"

#include "app/app_context.h"
#include "services/plans/plan_apis.h"
#include "services/plans/plan_records.h"
#include "services/rest/api_errors.h"
#include "task_probe.h"
#include "util/detached_task.h"
#include "util/store/in_memory_secure_store.h"
#include "util/time/clock.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

namespace fc {
namespace {

using protocol::Json;

// A finished reply copied out of its QNetworkReply, so a test can examine it after the reply is
// handed over for deletion. The status stays 0 when no HTTP answer came at all, which cannot match
// an expected code.
struct Answer {
    int status = 0;
    QByteArray body;
    QList<QNetworkReply::RawHeaderPair> headers;

    // HTTP header names ignore case, so the comparison does too. The first match wins, and an
    // absent header gives an empty array, just like a header with an empty value.
    QByteArray header(const QByteArray& name) const
    {
        for (const auto& [key, value] : headers)
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        return {};
    }
    // A body that does not parse gives an empty string instead of throwing, so the calling test
    // fails on its own expectation, with the body printed beside it.
    std::string message() const
    {
        try {
            return protocol::field::parse(body.toStdString()).value("message", std::string());
        } catch (const protocol::DecodeError&) {
            return {};
        }
    }
};

class DevServerRoutes : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running. Port 0 has the system pick a free
    // port, so the server's URLs may be asked for only after listen().
    void SetUp() override
    {
        ASSERT_TRUE(server.open());
        ASSERT_TRUE(server.listen()) << server.error().toStdString();
    }

    // Sends one request and pumps the event loop until it has finished; blocking instead would
    // stop the signals that finish it. Without a `headers` argument the request goes out as the
    // development user "ana"; an explicit empty list sends it with no identity.
    Answer send(const QByteArray& method, const QString& path, const QByteArray& body = {},
                QList<std::pair<QByteArray, QByteArray>> headers = {{"X-Dev-User-Id", "ana"}})
    {
        QNetworkRequest request(QUrl(server.httpBaseUrl() + path));
        for (const auto& [name, value] : headers)
            request.setRawHeader(name, value);
        // A body is labelled JSON unless the caller named its type; a request without a body gets
        // no content type.
        if (!body.isEmpty() && !request.hasRawHeader("Content-Type"))
            request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        // HEAD has its own call in Qt. The other verbs go out by name, which also lets a GET carry
        // a body, as the first test needs.
        QNetworkReply* reply = method == "HEAD" ? network.head(request) : network.sendCustomRequest(request, method, body);
        test::pumpUntil([&] { return reply->isFinished(); });
        // Everything is copied out here because deleteLater() destroys the reply once control is
        // back in the event loop.
        Answer answer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(), reply->rawHeaderPairs()};
        reply->deleteLater();
        return answer;
    }

    // A signed-in client of the server (development sign-in).
    std::unique_ptr<AppContext> signedIn(const QString& name)
    {
        // Each client gets its own in-memory store, so no session is left over for another client
        // or a later run. The name "Ana" signs in as the user "ana", whose library the tests look
        // into.
        auto context = std::make_unique<AppContext>(std::make_unique<SystemScheduler>(), std::make_unique<InMemorySecureStore>());
        context->serverUrl().update(server.wsUrl().toString());
        startDetached(context->connection().connect(Session::dev(name)), QStringLiteral("sign-in"));
        // Connecting runs detached, so the ready status is what tells that sign-in is complete.
        // EXPECT is used because ASSERT returns without a value and cannot stand in a function
        // that returns one.
        EXPECT_TRUE(test::pumpUntil([&] { return context->connection().value().status() == Status::ready; }, 10'000));
        return context;
    }

    // Declared before `network`, so it is destroyed after it; the clients the tests create are
    // locals and are gone before either.
    test::DevServer server{{.port = 0}};
    QNetworkAccessManager network;
};

TEST_F(DevServerRoutes, RoutesItDoesNotServeAnswer501NamingTheRoute)
{
    // The folder "f1" and the track "t1" are never created: the 501 has to come from the route
    // alone, not from looking up what it names.
    const std::pair<QByteArray, QString> unserved[] = {
        {"POST", "/api/folders/f1/sync"},
        {"POST", "/api/tracks/t1/reanalyze-bpm"},
        {"GET", "/api/playlists/spotify"},
    };
    for (const auto& [method, path] : unserved) {
        SCOPED_TRACE((method + ' ' + path).toStdString());
        const Answer answer = send(method, path, "{}");
        EXPECT_EQ(answer.status, 501);
        // The message must contain the method, one space and the full path, such as "POST
        // /api/folders/f1/sync".
        const std::string route = method.toStdString() + ' ' + path.toStdString();
        EXPECT_NE(answer.message().find(route), std::string::npos) << answer.body.constData();
    }
    EXPECT_EQ(send("GET", QStringLiteral("/elsewhere")).status, 404) << "only the REST routes are named";
    // This route is served even though nothing is configured behind it: it answers 200 and says
    // so, where an unserved route would answer 501.
    const Answer apple = send("GET", QStringLiteral("/api/apple/config"));
    EXPECT_EQ(apple.status, 200);
    EXPECT_EQ(apple.body, R"({"configured":false})");
    EXPECT_EQ(send("POST", QStringLiteral("/api/auth/spotify/start"), "{}").status, 503) << "no Spotify to link to";
}

TEST_F(DevServerRoutes, MalformedJsonIsRefusedWith400AndAMessage)
{
    // The track "t1" does not exist here either, yet 400 is expected rather than 404, so the body
    // has to be parsed before the track is looked up.
    const std::pair<QByteArray, QString> routes[] = {
        {"POST", "/api/folders"},       {"PATCH", "/api/tracks/t1"},  {"POST", "/api/playlists"},
        {"POST", "/api/rounds"},        {"POST", "/api/socials"},     {"PATCH", "/api/library/share-settings/default"},
        {"PATCH", "/api/profile/color"}, {"POST", "/api/voice/interpret"}, {"POST", "/api/auth/sign-in"},
        {"POST", "/api/auth/sign-in/exchange"},
    };
    for (const auto& [method, path] : routes) {
        SCOPED_TRACE((method + ' ' + path).toStdString());
        // The object breaks off after its comma, so no JSON parser can accept it, whatever fields
        // the route wants.
        const Answer answer = send(method, path, R"({"name": "Waltz",)");
        EXPECT_EQ(answer.status, 400);
        EXPECT_FALSE(answer.message().empty()) << answer.body.constData();
    }
}

TEST_F(DevServerRoutes, AnUploadOverTheLimitIs413AndNothingIsStored)
{
    // Only the head goes out: the answer comes as soon as the announced length is known.
    QTcpSocket socket;
    // A plain socket is needed because the announced length must differ from what is really sent;
    // QNetworkAccessManager would work with the real body.
    socket.connectToHost(QHostAddress::LocalHost, server.wsUrl().port());
    ASSERT_TRUE(test::pumpUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
    // One byte over 200 MiB, 209,715,201 in all. The LL suffix makes the whole product 64-bit.
    const qint64 tooLarge = 200LL * 1024 * 1024 + 1;
    socket.write("POST /api/upload HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Dev-User-Id: ana\r\n"
                 "Content-Type: multipart/form-data; boundary=b\r\nContent-Length: "
                 + QByteArray::number(tooLarge) + "\r\n\r\n--b\r\nContent-Disposition: form-data; name=\"file\"; filename=\"big.wav\"\r\n\r\n");
    QByteArray answer;
    // The answer may arrive in pieces, so they are gathered until both the blank line ending the
    // head and the closing brace of the JSON body are in.
    ASSERT_TRUE(test::pumpUntil([&] {
        answer += socket.readAll();
        return answer.contains("\r\n\r\n") && answer.contains("}");
    }));
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 413")) << answer.constData();
    EXPECT_TRUE(answer.contains("\"message\"")) << answer.constData();
    // The rest of the body is read and dropped; the connection ends once it has come.
    socket.write(QByteArray(64 * 1024, 'x'));
    socket.close();

    // An upload leaves two traces, the audio in the blob store and a song in the sender's library,
    // so both are checked.
    EXPECT_EQ(server.blobs().count(), 0u);
    EXPECT_TRUE(server.libraries().library("ana")["tracks"].empty());
}

TEST_F(DevServerRoutes, UploadsAreStoredAndServedBackByHashWithRanges)
{
    // Two seconds of audio is what the expected length of 2000 ms below rests on.
    test::SampleSong tone;
    tone.seconds = 2;
    const QByteArray wav = test::sampleAudio(tone);
    auto ana = signedIn(QStringLiteral("Ana"));
    auto library = ana->sessionValues().libraryApi().value();
    ASSERT_NE(library, nullptr);
    auto uploaded = test::finish(library->uploadFile(wav, QStringLiteral("tone.wav"), std::nullopt, std::nullopt));
    ASSERT_TRUE(uploaded->value) << "upload failed";
    EXPECT_FALSE(uploaded->value->duplicate);
    // The hash of the bytes sent is the blob's address: the song's blobSha must equal it, and the
    // download path is built from it.
    const std::string sha = test::PeerBlobStore::hashOf(wav);
    const Json song = server.libraries().library("ana")["tracks"].at(0);
    EXPECT_EQ(song["blobSha"], sha);
    EXPECT_EQ(song["durationMs"], 2000) << "a WAV file's length is read";
    // The same bytes under another file name still count as a duplicate, so it is the content that
    // is compared, not the name.
    EXPECT_TRUE(test::finish(library->uploadFile(wav, QStringLiteral("again.wav"), std::nullopt, std::nullopt))->value->duplicate);

    const QString path = QStringLiteral("/api/blobs/") + QString::fromStdString(sha);
    // No identity is sent with this or the later blob requests, and they are expected to be
    // answered all the same.
    const Answer whole = send("GET", path, {}, {});
    EXPECT_EQ(whole.status, 200);
    EXPECT_EQ(whole.body, wav);
    EXPECT_EQ(whole.header("Content-Type"), "audio/wav");
    EXPECT_EQ(whole.header("Accept-Ranges"), "bytes");

    const QByteArray size = QByteArray::number(wav.size());
    struct Case {
        QByteArray range;
        int status;
        QByteArray body;
        QByteArray contentRange;
    };
    // Both ends of a range are inclusive, so 0-3 is four bytes. "-2" asks for the last two: of
    // 1000 bytes that would be 998-999. "40-" runs to the end. A start equal to the size lies one
    // past the last byte, so it gets 416 and a Content-Range giving only the size.
    const Case cases[] = {
        {"bytes=0-3", 206, "RIFF", "bytes 0-3/" + size},
        {"bytes=8-11", 206, "WAVE", "bytes 8-11/" + size},
        {"bytes=-2", 206, wav.right(2), "bytes " + QByteArray::number(wav.size() - 2) + '-' + QByteArray::number(wav.size() - 1) + '/' + size},
        {"bytes=40-", 206, wav.mid(40), "bytes 40-" + QByteArray::number(wav.size() - 1) + '/' + size},
        {"bytes=" + size + "-", 416, {}, "bytes */" + size},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range.toStdString());
        const Answer part = send("GET", path, {}, {{"Range", c.range}});
        EXPECT_EQ(part.status, c.status);
        // The refused case has no body to compare, but its Content-Range is still checked below.
        if (c.status == 206) {
            EXPECT_EQ(part.body, c.body);
        }
        EXPECT_EQ(part.header("Content-Range"), c.contentRange);
    }
    const Answer head = send("HEAD", path, {}, {});
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.header("Content-Length"), size);
    EXPECT_TRUE(head.body.isEmpty());
    // A hash of the right length under which nothing was stored.
    EXPECT_EQ(send("GET", QStringLiteral("/api/blobs/") + QString(64, QLatin1Char('0')), {}, {}).status, 404);
    const Answer peaks = send("GET", path + QStringLiteral("/peaks"), {}, {});
    EXPECT_EQ(peaks.status, 200);
    EXPECT_EQ(protocol::field::parse(peaks.body.toStdString())["peaks"].size(), std::size_t(test::PeerBlobStore::kPeakCount));
}

TEST_F(DevServerRoutes, QueuedSongsAndStartedRoundsCarryTheLibrarysSongs)
{
    const std::string waltz = server.libraries().addFolder("ana", "Waltz");
    const std::string empty = server.libraries().addFolder("ana", "Tango");
    const std::string first = server.libraries().addTrack("ana", "Moon River", waltz);
    // Gives the song a hash and a length that can be recognised, so the queue entry can be shown
    // to carry the library's values.
    server.libraries().patchTrack("ana", first, Json{{"blobSha", std::string(64, 'b')}, {"durationMs", 61'000}});
    server.libraries().addTrack("ana", "Second Waltz", waltz);
    auto ana = signedIn(QStringLiteral("Ana"));
    ana->connection().createRoom("Floor");
    ASSERT_TRUE(test::pumpUntil([&] { return ana->room().value() != nullptr; }));
    const std::string roomId = ana->room().value()->id();
    // Returns a copy of the server's queue as it is at the call, so each wait and check below sees
    // the current state.
    const auto queue = [&] { return server.peer().rooms().room(roomId)->queue; };

    // Another user's song, and a folder of a library not shared here, are refused.
    const std::string bobs = server.libraries().addFolder("bob", "Jive");
    // Two requests that must be refused go ahead of one that must succeed. They travel in order
    // over one connection, so once her own song is in, a size of 1 shows the others added nothing.
    ana->connection().addToQueue(server.libraries().addTrack("bob", "Bob's jive", bobs));
    ana->connection().addRandomFromFolder(bobs, "Jive", std::string("bob"));
    ana->connection().addToQueue(first);
    ASSERT_TRUE(test::pumpUntil([&] { return ana->room().value()->queue().size() == 1; }));
    EXPECT_EQ(queue().size(), 1u) << "only her own song went in";
    const auto song = ana->room().value()->queue().front()->track();
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(song->title(), "Moon River");
    EXPECT_EQ(song->durationMs(), 61'000);
    EXPECT_EQ(song->toJson()["blobSha"], std::string(64, 'b')) << "the song's own audio, which the master fetches";

    // Random songs of a folder are drawn from the library, in turn; an empty folder is refused.
    ana->connection().addRandomFromFolder(waltz, "Waltz");
    ASSERT_TRUE(test::pumpUntil([&] { return queue().size() == 2; }));
    EXPECT_EQ(queue().back().track->value("title", std::string()), "Moon River");
    // The same ordering again: a size of 3 with "Second Waltz" last shows that the draw from the
    // empty folder added nothing and did not use up a turn.
    ana->connection().addRandomFromFolder(empty, "Tango");
    ana->connection().addRandomFromFolder(waltz, "Waltz");
    ASSERT_TRUE(test::pumpUntil([&] { return queue().size() == 3; }));
    EXPECT_EQ(queue().back().track->value("title", std::string()), "Second Waltz");

    // A round's dances draw from the owner's folders too.
    RoundsApi rounds(server.httpBaseUrl(), "ana", std::nullopt, ana->scheduler());
    const auto folder = [](const std::string& id) {
        return std::make_shared<const protocol::RoundSlotSourceFolder>(protocol::RoundSlotSourceFolder({.folderId = id}));
    };
    auto round = test::finish(rounds.createRound(QStringLiteral("Standard")))->value.value();
    test::finish(rounds.addSlot(QString::fromStdString(round->id()), QStringLiteral("Waltz"), folder(waltz)));
    // The result is kept because its slot list supplies the id needed to remove this dance again.
    auto withTango = test::finish(rounds.addSlot(QString::fromStdString(round->id()), QStringLiteral("Tango"), folder(empty)));
    auto refused = test::finish(rounds.playInRoom(QString::fromStdString(round->id()), QString::fromStdString(roomId)));
    ASSERT_TRUE(refused->error) << "a dance without songs stops the round";
    const auto warnings = test::failure<RoundNotConfiguredException>(refused);
    ASSERT_TRUE(warnings);
    // Tango was added second, so it is the last slot; without it only the Waltz dance remains.
    test::finish(rounds.removeSlot(QString::fromStdString(round->id()),
                                   QString::fromStdString((*withTango->value)->slotList().back()->id())));
    auto started = test::finish(rounds.playInRoom(QString::fromStdString(round->id()), QString::fromStdString(roomId)));
    ASSERT_TRUE(started->value);
    // One slot is left, so starting the round adds one song, taking the queue from 3 to 4. Had the
    // refused start queued its Waltz, the count would already have been 4 before this.
    ASSERT_TRUE(test::pumpUntil([&] { return queue().size() == 4; }));
    EXPECT_TRUE(queue().back().track.has_value());
    EXPECT_EQ(queue().back().roundName, std::optional<std::string>("Standard"));
}

TEST_F(DevServerRoutes, ADeletedAccountTakesItsLibraryPlansAndSessionsWithIt)
{
    // Signs in without the development header, so the session token in the answer is the only
    // identity used from here on.
    const Answer signedIn = send("POST", QStringLiteral("/api/auth/sign-in"), R"({"provider":"apple","idToken":"apple-identity-token"})", {});
    ASSERT_EQ(signedIn.status, 200);
    const QByteArray bearer = "Bearer " + QByteArray::fromStdString(protocol::field::parse(signedIn.body.toStdString())["sessionToken"]);
    // Both creations must succeed first; otherwise finding nothing after the deletion would prove
    // nothing.
    ASSERT_EQ(send("POST", QStringLiteral("/api/folders"), R"({"name":"Waltz","parentId":null})", {{"Authorization", bearer}}).status, 201);
    ASSERT_EQ(send("POST", QStringLiteral("/api/rounds"), R"({"name":"Standard"})", {{"Authorization", bearer}}).status, 201);
    EXPECT_EQ(server.libraries().library("apple-ben")["folders"].size(), 1u);

    EXPECT_EQ(send("DELETE", QStringLiteral("/api/account"), {}, {{"Authorization", bearer}}).status, 204);
    EXPECT_FALSE(server.libraries().hasUser("apple-ben"));
    EXPECT_TRUE(server.plans().templatesOf("apple-ben", "rounds").empty());
    // The same token was accepted above, so the 401 comes from the deletion.
    EXPECT_EQ(send("GET", QStringLiteral("/api/library/share-settings"), {}, {{"Authorization", bearer}}).status, 401)
        << "the account's sessions end with it";
}

} // namespace
} // namespace fc
