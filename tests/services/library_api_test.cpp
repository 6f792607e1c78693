// The library and playlists REST services against the test peer: the owner context (where it is
// and is not sent), edit bodies with their three states, the outcome tables of imports, uploads,
// re-analysis and shared libraries, and writes into a shared library landing on its owner.
#include "services/library/library_api.h"
#include "services/library/playlists_api.h"

#include "services/rest/api_errors.h"
#include "services/rest/humanize_error.h"
#include "task_probe.h"
#include "util/log.h"
#include "virtual_time.h"

#include "peer/fake_audio.h"
#include "peer/http/http_server.h"
#include "peer/models/library_model.h"

#include <gtest/gtest.h>

namespace fc {
namespace {

using protocol::Json;
using test::PeerHttpAnswer;
using test::PeerHttpServer;
using test::PeerLibraryModel;

// Runs a task to its end and hands its value back, so a test can write a service call as one
// expression. A failed task becomes a non-fatal test failure and a default-constructed T is
// returned, so the test goes on and T must be default constructible.
template <class T>
T valueOf(QCoro::Task<T> task)
{
    auto outcome = test::finish(std::move(task));
    EXPECT_TRUE(outcome->done);
    if (outcome->error) {
        try {
            // A std::exception_ptr can't be read directly. Rethrowing it inside the try is what
            // makes its what() text available for the report.
            std::rethrow_exception(outcome->error);
        } catch (const std::exception& error) {
            ADD_FAILURE() << error.what();
        }
    }
    // A missing value has already been reported above, so the empty T only keeps the caller's
    // expression valid.
    return outcome->value ? std::move(*outcome->value) : T{};
}

// The counterpart of valueOf for calls without a result. It fails one expectation if the task
// didn't end or ended with an error, and doesn't print the error's text.
void finishVoid(QCoro::Task<void> task)
{
    auto outcome = test::finish(std::move(task));
    EXPECT_TRUE(outcome->done && !outcome->error);
}

// For calls that must fail: gives the failure as an E for the caller to check. E stands first in
// the template list so that a call names only the exception type and T is deduced from the task.
template <class E, class T>
std::optional<E> failureOf(QCoro::Task<T> task)
{
    auto outcome = test::finish(std::move(task));
    EXPECT_TRUE(outcome->done);
    return test::failure<E>(outcome);
}

// GoogleTest builds a new fixture object for each test, so requests, canned answers, stored
// libraries and the virtual clock don't carry over from one test to the next.
class LibraryApiTest : public ::testing::Test {
protected:
    // The services below are built from peer.baseUrl(), so listening comes first. A fatal failure
    // here keeps the test body from running.
    void SetUp() override { ASSERT_TRUE(peer.listen()); }

    // Builds a new service on each call, acting as the given user. The owner context is optional;
    // without one the service has no other member's library to name.
    LibraryApi api(const QString& user, std::optional<LibraryOwnerContext> owner = std::nullopt)
    {
        return LibraryApi(peer.baseUrl(), user, std::nullopt, time, std::move(owner));
    }
    PlaylistsApi playlists(const QString& user) { return PlaylistsApi(peer.baseUrl(), user, std::nullopt, time); }
    // Needs at least one recorded request. It follows the newest one, so the checks on a request
    // belong before the next call.
    const test::PeerHttpRequest& last() const { return peer.requests().last(); }
    Json lastBody() const { return Json::parse(last().body.toStdString()); }

    PeerHttpServer peer;
    // The model is built on the peer. Members are initialised in declaration order and destroyed
    // in reverse, so peer has to be declared before it.
    PeerLibraryModel model{peer};
    test::VirtualTime time;
};

TEST_F(LibraryApiTest, OwnerQueryGoesOnlyOnMemberLibraryEditsAndInItsOrder)
{
    // The slash and the space are there to show the encoding: "bob/1" must arrive as bob%2F1 and
    // "room 7" as room+7, with ownerId before roomId.
    const LibraryOwnerContext owner{"bob/1", "room 7"};
    const LibraryApi member = api("alice", owner);
    const QByteArray ownerQuery = "ownerId=bob%2F1&roomId=room+7";
    // This folder and the track below are valid enough for the readers to accept. A body they
    // refused would fail the row in valueOf before its query was looked at.
    const Json folder = {{"id", "f"}, {"userId", "bob"}, {"name", "F"}, {"sortOrder", 1.0}, {"createdAt", 1}};
    const Json track = {{"source", "upload"}, {"id", "t"},       {"userId", "bob"}, {"sortOrder", 1.0},
                        {"title", "T"},       {"createdAt", 1}, {"blobSha", "ab"}};
    const auto answer = [](int status, const Json& body) {
        return PeerHttpAnswer::json(status, QByteArray::fromStdString(body.dump()));
    };

    // The calls return different types, so each row wraps its own in a std::function<void()> that
    // finishes the task and drops or checks the value. The flag owned says whether the query is
    // expected.
    struct Case {
        const char* name;
        QByteArray method;
        QByteArray path;
        PeerHttpAnswer answer;
        std::function<void()> call;
        bool owned;
    };
    // Rows marked true change single songs and folders or upload into the library, and carry the
    // context. Import, sync, erase, copy, whole-library re-analysis and queue upload use the same
    // member service and must leave it out. The first row's "t?" also shows path escaping: a bare
    // question mark would begin the query.
    const Case cases[] = {
        {"updateTrack", "PATCH", "/api/tracks/t%3F", answer(200, track),
         [&] { valueOf(member.updateTrack("t?", {})); }, true},
        {"deleteTrack", "DELETE", "/api/tracks/t", answer(204, {}), [&] { finishVoid(member.deleteTrack("t")); }, true},
        {"createFolder", "POST", "/api/folders", answer(201, folder),
         [&] { valueOf(member.createFolder("F", std::nullopt)); }, true},
        {"updateFolder", "PATCH", "/api/folders/f", answer(200, folder), [&] { valueOf(member.updateFolder("f", {})); },
         true},
        {"folder art AI", "POST", "/api/folders/f/art-ai", answer(202, folder),
         [&] { valueOf(member.requestFolderArtAi("f", std::nullopt)); }, true},
        {"folder re-analysis", "POST", "/api/folders/f/reanalyze-bpm", answer(202, {{"trackCount", 3}}),
         [&] { EXPECT_EQ(valueOf(member.reanalyzeFolderBpm("f")), 3); }, true},
        {"upload", "POST", "/api/upload", answer(201, track),
         [&] { valueOf(member.uploadFile("abc", "a.mp3", std::nullopt, std::nullopt)); }, true},
        {"import", "POST", "/api/import-url", answer(200, {{"kind", "track"}, {"track", track}}),
         [&] { valueOf(member.importFromUrl(ImportTargetLibrary{"f"}, "https://x")); }, false},
        {"sync", "POST", "/api/folders/f/sync", answer(200, Json::object()),
         [&] { valueOf(member.syncFolder("f")); }, false},
        {"erase", "DELETE", "/api/library", answer(200, {{"folders", 1}, {"tracks", 2}}),
         [&] { valueOf(member.eraseLibrary()); }, false},
        {"copy", "POST", "/api/library/copy", answer(200, Json::object()),
         [&] { valueOf(member.copyItems({})); }, false},
        {"library re-analysis", "POST", "/api/library/reanalyze-bpm", answer(202, Json::object()),
         [&] { valueOf(member.reanalyzeBpm()); }, false},
        {"queue upload", "POST", "/api/queue-upload", answer(201, {}),
         [&] { finishVoid(member.uploadToQueue("abc", "a.mp3", std::nullopt, "room 7")); }, false},
    };
    // The lambdas hold member by reference and run only here, so it must outlive the table.
    for (const Case& c : cases) {
        peer.setAnswer(c.method, c.path, c.answer);
        c.call();
        // Method and path together are different in each row, so one request is expected even
        // though earlier ones are still recorded. The fatal check also guards first() against an
        // empty list.
        ASSERT_EQ(peer.requestsTo(c.method, c.path).size(), 1) << c.name;
        const QByteArray query = peer.requestsTo(c.method, c.path).first().rawQuery;
        // The raw query is compared before any decoding, so both the key order and the escaping
        // count.
        EXPECT_EQ(query, c.owned ? ownerQuery : QByteArray()) << c.name;
    }

    // Without a context, no edit carries the query.
    peer.clearRequests();
    // This repeats the first row's edit with only the context missing. The answer set for that
    // path in the loop still serves it, as clearRequests drops just the recorded requests.
    valueOf(api("alice").updateTrack("t?", {}));
    EXPECT_EQ(last().rawQuery, QByteArray());
}

TEST_F(LibraryApiTest, EditBodiesKeepTheThreeStatesApart)
{
    // The three states are a key left out (don't touch), a key with null (clear it) and a key with
    // a value (set it). Mixing up the first two would either wipe fields or make clearing
    // impossible.
    struct Case {
        const char* name;
        Json body;
        const char* expected;
    };
    // Sets all six folder keys at once, two of them cleared, so null and real values stand side by
    // side in one body. The hue must come out as the integer 200, while the tempo is written as
    // 120.0.
    FolderUpdate everything{.name = "N", .parentId = cleared, .sortOrder = 2.5, .targetBpm = 120.0,
                            .artText = cleared, .artHue = std::int64_t{200}};
    // Expected bodies are compared as text, so the key order is part of the check. A move to the
    // top level writes "folderId":null, but a copy to the top level writes no folder key at all.
    const Case cases[] = {
        {"song to the top level", trackUpdateBody({.folderId = cleared}), R"({"folderId":null})"},
        {"nothing to change", trackUpdateBody({}), "{}"},
        {"song, all keys in order",
         trackUpdateBody({.title = "T", .folderId = std::string("f"), .manualBpm = cleared, .targetBpm = 96.0,
                          .sortOrder = 1.0}),
         R"({"title":"T","folderId":"f","manualBpm":null,"targetBpm":96.0,"sortOrder":1.0})"},
        {"folder, all keys in order", folderUpdateBody(everything),
         R"({"name":"N","parentId":null,"sortOrder":2.5,"targetBpm":120.0,"artText":null,"artHue":200})"},
        {"folder, nothing", folderUpdateBody({}), "{}"},
        {"copy to the top level",
         copyRequestBody({.items = {{CopyItem::Kind::song, "t"}, {CopyItem::Kind::folder, "f"}},
                          .sourceOwnerId = "bob",
                          .destOwnerId = "alice"}),
         R"({"items":[{"kind":"song","id":"t"},{"kind":"folder","id":"f"}],"sourceOwnerId":"bob","destOwnerId":"alice"})"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.body.dump(), c.expected) << c.name;

    // Over the wire: a new top-level folder names its parent as null, and a move sends only its key.
    valueOf(api("alice").createFolder("Tango", std::nullopt));
    EXPECT_EQ(last().body, R"({"parentId":null,"name":"Tango"})");
    // The inner call runs first and yields the id of "Old", so the song starts inside a folder and
    // the move has something to clear.
    const std::string song = model.addTrack("alice", "Song", model.addFolder("alice", "Old"));
    const auto moved = valueOf(api("alice").updateTrack(QString::fromStdString(song), {.folderId = cleared}));
    EXPECT_EQ(last().body, R"({"folderId":null})");
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->folderId(), std::nullopt);
    // The null on the wire means removal: the stored song loses its folderId key rather than
    // keeping a null in it.
    EXPECT_FALSE(model.track("alice", song)->contains("folderId"));
}

TEST_F(LibraryApiTest, ImportOutcomesByStatus)
{
    // One track object serves the direct calls of importOutcome and, further down, the peer's
    // answer to the real requests.
    const Json track = {{"source", "upload"}, {"id", "t"},       {"userId", "a"}, {"sortOrder", 1.0},
                        {"title", "T"},       {"createdAt", 1}, {"blobSha", "ab"}};
    const auto bytes = [](const Json& body) { return QByteArray::fromStdString(body.dump()); };

    // Successes.
    const auto song = LibraryApi::importOutcome(
        200, bytes({{"kind", "track"}, {"track", track}, {"duplicate", true}, {"target", "queue"}}));
    // Fatal, because std::get on the wrong alternative would throw and hide which outcome was
    // returned.
    ASSERT_TRUE(std::holds_alternative<ImportedTrack>(song));
    EXPECT_TRUE(std::get<ImportedTrack>(song).duplicate);
    EXPECT_TRUE(std::get<ImportedTrack>(song).queued);
    // Status 201 is read as a success just as 200 is. The body leaves out "skipped" and "target",
    // which must read as 0 and not queued, and its null folder must read as no folder.
    const auto list = LibraryApi::importOutcome(201, bytes({{"kind", "playlist"}, {"tracks", {track, track}}, {"folder", nullptr}}));
    ASSERT_TRUE(std::holds_alternative<ImportedPlaylist>(list));
    EXPECT_EQ(std::get<ImportedPlaylist>(list).tracks.size(), 2u);
    EXPECT_EQ(std::get<ImportedPlaylist>(list).skipped, 0);
    EXPECT_FALSE(std::get<ImportedPlaylist>(list).folder);
    EXPECT_FALSE(std::get<ImportedPlaylist>(list).queued);

    // Refusals: the kind raised and what the user reads.
    struct Case {
        const char* name;
        int status;
        QByteArray body;
        QString shown;
    };
    // A 409 or 503 names the platform from its body. A 422 shows its plain text or its JSON
    // message, with "Import rejected." when the JSON has no message. A 500 ignores its message "x"
    // and shows the general server sentence.
    const Case cases[] = {
        {"unknown kind", 200, R"({"kind":"album"})", QStringLiteral("Something went wrong. Please try again.")},
        {"not linked", 409, R"({"platform":"Spotify"})", QStringLiteral("Spotify isn't linked yet \u2014 link it and try again.")},
        {"rejected, plain text", 422, "That link is private.", QStringLiteral("That link is private.")},
        {"rejected, JSON without message", 422, R"({"code":"x"})", QStringLiteral("Import rejected.")},
        {"rejected, JSON message", 422, R"({"message":"Too long."})", QStringLiteral("Too long.")},
        {"not configured", 503, R"({"platform":"Apple Music"})", QStringLiteral("Apple Music isn't available on this server.")},
        {"server error", 500, R"({"message":"x"})", QStringLiteral("Something went wrong on the server. Please try again.")},
    };
    for (const Case& c : cases) {
        try {
            // Must throw; reaching the next line means the refusal was taken for a success.
            LibraryApi::importOutcome(c.status, c.body);
            ADD_FAILURE() << c.name << ": no failure";
        } catch (const std::exception& error) {
            // Catching by reference keeps the exception's real type, which the choice of sentence
            // can depend on.
            EXPECT_EQ(humanizeError(error), c.shown) << c.name;
        }
    }
    // The first refusal row has shown that this input throws and that the user sees a general
    // sentence. Here the exception itself is read: it still holds the status 200 and names the
    // unknown kind.
    try {
        LibraryApi::importOutcome(200, R"({"kind":"album"})");
    } catch (const ApiException& error) {
        EXPECT_EQ(error.statusCode(), 200);
        EXPECT_EQ(error.body(), QStringLiteral("Unknown import result kind: album"));
    }
    // A 409 has to be JSON, since the platform is read from it. Plain text is a decode error here,
    // unlike at 422, where it is shown as it is.
    EXPECT_THROW(LibraryApi::importOutcome(409, "not json"), protocol::DecodeError);

    // The request: keys in order, the lock only when asked for.
    peer.setAnswer("POST", "/api/import-url", PeerHttpAnswer::json(200, bytes({{"kind", "track"}, {"track", track}})));
    // The two targets write different keys: a queue names its room as roomId, a library its folder
    // as folderId. The third argument adds lockToSource; the later calls omit it and so must their
    // bodies.
    valueOf(api("a").importFromUrl(ImportTargetQueue{"r1"}, "https://x", true));
    EXPECT_EQ(last().body, R"({"url":"https://x","target":"queue","roomId":"r1","lockToSource":true})");
    valueOf(api("a").importFromUrl(ImportTargetLibrary{"f1"}, "https://y"));
    EXPECT_EQ(last().body, R"({"url":"https://y","target":"library","folderId":"f1"})");
    // The library's top level.
    valueOf(api("a").importFromUrl(ImportTargetLibrary{}, "https://z"));
    EXPECT_EQ(last().body, R"({"url":"https://z","target":"library","folderId":null})");
}

TEST_F(LibraryApiTest, UploadsTellNewFromDuplicateAndRefuseOtherStatuses)
{
    const LibraryApi alice = api("alice");
    // No answer is set, so the model itself takes the upload. The same bytes under another file
    // name below must count as a duplicate, which shows that the content decides and not the name.
    EXPECT_FALSE(valueOf(alice.uploadFile(test::fakeAudio("same bytes"), "a.mp3", std::nullopt, 1.5)).duplicate);
    // This refers to the recorded request, so its parts are checked before the next upload becomes
    // the last one.
    const auto& parts = last().parts;
    // The order is folder, number, file. The top level is an empty folderId part rather than a
    // missing one.
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(parts[0].name, QStringLiteral("folderId"));
    EXPECT_EQ(parts[0].data, QByteArray());
    EXPECT_EQ(parts[1].data, "1.5");
    EXPECT_EQ(parts[2].fileName, QStringLiteral("a.mp3"));
    EXPECT_TRUE(valueOf(alice.uploadFile(test::fakeAudio("same bytes"), "b.mp3", std::nullopt, std::nullopt)).duplicate);
    // Without the number its part is left out, leaving the empty folderId and the file.
    EXPECT_EQ(last().parts.size(), 2);

    // The queued answer takes the place of the model's for one upload. Status 202 is in the
    // success range, yet the upload must be refused, since it says neither new nor duplicate.
    peer.queueAnswer("POST", "/api/upload", PeerHttpAnswer::json(202, "{}"));
    const auto refused = failureOf<ApiException>(alice.uploadFile("x", "c.mp3", std::nullopt, std::nullopt));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->statusCode(), 202);
    EXPECT_EQ(refused->label(), QStringLiteral("POST /api/upload"));
}

TEST_F(LibraryApiTest, QueueUploadLogsWherePlacedOnlyWhenAPositionWasSent)
{
    // insertAt is the position the server says it read and placedAt where it put the song. They
    // differ here, 2 and 3, so the log line can't mix them up unnoticed.
    peer.setAnswer("POST", "/api/queue-upload", PeerHttpAnswer::json(201, R"({"insertAt":2,"placedAt":3})"));
    // The capture has to exist before the uploads so that their log lines reach it.
    log::LogCapture capture;
    finishVoid(api("a").uploadToQueue("x", "a.mp3", 2, "r1"));
    EXPECT_EQ(last().parts[0].data, "r1");
    EXPECT_EQ(last().parts[1].data, "2");
    // The answer still holds both positions, but no position was sent, so this call must add no
    // log line.
    finishVoid(api("a").uploadToQueue("x", "a.mp3", std::nullopt, "r1"));
    // Comparing with a list of one line proves both halves: the first upload logged its three
    // numbers and the second logged nothing.
    EXPECT_EQ(capture.withTag("[queue-upload]"), QStringList{"[queue-upload] sent insertAt=2 server saw=2 placedAt=3"});
}

TEST_F(LibraryApiTest, ReanalysisConflictIsNotAFailure)
{
    // Queued answers are used up one per request, so the same path can answer 409, 202 and 500 in
    // turn. They must become false, true and an exception.
    peer.queueAnswer("POST", "/api/tracks/t/reanalyze-bpm", PeerHttpAnswer::json(409, "{}"));
    // valueOf also returns false for a failed task, but records a test failure when it does, so
    // false here is a real result.
    EXPECT_FALSE(valueOf(api("a").reanalyzeTrackBpm("t")));
    peer.queueAnswer("POST", "/api/tracks/t/reanalyze-bpm", PeerHttpAnswer::json(202, "{}"));
    EXPECT_TRUE(valueOf(api("a").reanalyzeTrackBpm("t")));
    peer.queueAnswer("POST", "/api/tracks/t/reanalyze-bpm", PeerHttpAnswer::json(500, "{}"));
    EXPECT_TRUE(failureOf<ApiException>(api("a").reanalyzeTrackBpm("t")));
    peer.queueAnswer("POST", "/api/library/reanalyze-bpm", PeerHttpAnswer::json(409, "{}"));
    // The library-wide call has more than yes or no to return, so its conflict is an empty
    // optional instead of false.
    EXPECT_EQ(valueOf(api("a").reanalyzeBpm()), std::nullopt);
    // Counts missing from a successful copy answer read as 0 and aren't a decode error.
    peer.queueAnswer("POST", "/api/library/copy", PeerHttpAnswer::json(200, "{}"));
    const CopyResult copied = valueOf(api("a").copyItems({}));
    EXPECT_EQ(copied.tracks, 0);
    EXPECT_EQ(copied.folders, 0);
}

TEST_F(LibraryApiTest, SharedLibraryWritePermissionAndRefusal)
{
    struct Case {
        const char* access;
        bool canWrite;
    };
    // Kind "all" goes by its own write flag, and a missing flag means no. Kind "specific" needs
    // one grant with write, so false plus true gives true, and missing grants give false. Kind
    // "none" never allows writing, whatever its flag says.
    const Case cases[] = {
        {R"({"kind":"all","write":true})", true},
        {R"({"kind":"all"})", false},
        {R"({"kind":"specific","grants":[{"write":false},{"write":true}]})", true},
        {R"({"kind":"specific","grants":[{"write":false}]})", false},
        {R"({"kind":"specific"})", false},
        {R"({"kind":"none","write":true})", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LibraryApi::canWriteFromAccess(Json::parse(c.access)), c.canWrite) << c.access;

    model.addTrack("bob", "Bob's song");
    // The last argument is the write permission. Sharing with false must let Alice read the
    // library and leave canWrite false below.
    model.shareWithRoom("bob", "r1", false);
    const SharedLibraryFetch fetched = valueOf(api("alice").fetchSharedLibrary("bob", "r1"));
    EXPECT_EQ(last().rawPath, "/api/library/shared/bob");
    EXPECT_EQ(last().rawQuery, "roomId=r1");
    ASSERT_TRUE(fetched.library);
    EXPECT_EQ(fetched.library->tracks().size(), 1u);
    EXPECT_FALSE(fetched.canWrite);

    // The library is shared with r1 alone, so asking through r2 gets the typed refusal rather than
    // a general API error.
    EXPECT_TRUE(failureOf<SharedLibraryNoAccessException>(api("alice").fetchSharedLibrary("bob", "r2")));
}

// A member's large library is read on a worker: it arrives as a small one does, and a large body
// the reader refuses fails as a small one does.
TEST_F(LibraryApiTest, ALargeSharedLibraryIsReadAsASmallOneIs)
{
    model.batch([&] {
        // Titles count from 1 while the index counts from 0, so index 2999 holds "Bob's song
        // 3000".
        for (int i = 0; i < 3000; ++i)
            model.addTrack("bob", "Bob's song " + std::to_string(i + 1));
    });
    model.shareWithRoom("bob", "r1", true);
    const SharedLibraryFetch fetched = valueOf(api("alice").fetchSharedLibrary("bob", "r1"));
    ASSERT_TRUE(fetched.library);
    EXPECT_EQ(fetched.library->tracks().size(), 3000u);
    // With the count, the last title shows that the list arrived whole and in order.
    EXPECT_EQ(fetched.library->tracks().back()->title(), "Bob's song 3000");
    EXPECT_TRUE(fetched.canWrite);

    // Writing the fetched library out again gives a body known to be readable. Each round of the
    // loop then breaks one thing in it, so a failure can come only from that.
    Json library = Json::parse(fetched.library->toJson().dump());
    for (const char* broken : {"access", "library"}) {
        Json body = {{"access", {{"kind", "all"}}}, {"library", library}};
        // The string_view compares characters; two const char pointers would compare addresses.
        // One case drops "access", the other gives the very last song a number for a title, which
        // a reader finds only by going through the whole list.
        if (std::string_view(broken) == "access")
            body.erase("access");
        else
            body["library"]["tracks"][2999]["title"] = 7;
        // From here the set answer replaces the model's for this path.
        peer.setAnswer("GET", "/api/library/shared/bob", PeerHttpAnswer::json(200, QByteArray::fromStdString(body.dump())));
        // Keeps the broken body above 262,144 bytes, so the test can't quietly turn into one about
        // a small library.
        ASSERT_GT(body.dump().size(), 256u * 1024u);
        EXPECT_TRUE(failureOf<protocol::DecodeError>(api("alice").fetchSharedLibrary("bob", "r1"))) << broken;
    }
}

TEST_F(LibraryApiTest, WritesInAMembersLibraryLandOnThatMember)
{
    // Each library starts with one song, so a write that landed on the wrong member would show in
    // the counts at the end.
    const std::string bobsSong = model.addTrack("bob", "Bob's song");
    const std::string alicesSong = model.addTrack("alice", "Alice's song");
    // Alice is the caller and Bob the owner. The same object is refused and later accepted, so the
    // permission is decided by the server at each request and not fixed when the service is built.
    const LibraryApi intoBob = api("alice", LibraryOwnerContext{"bob", "r1"});

    // Read access only: the server refuses the write.
    model.shareWithRoom("bob", "r1", false);
    EXPECT_EQ(failureOf<ApiException>(intoBob.updateTrack(QString::fromStdString(bobsSong), {.title = "X"}))->statusCode(),
              403);

    model.shareWithRoom("bob", "r1", true);
    // The edit that got a 403 above now goes through, with nothing changed but the share.
    valueOf(intoBob.updateTrack(QString::fromStdString(bobsSong), {.title = "Renamed"}));
    const auto folder = valueOf(intoBob.createFolder("Bob's new folder", std::nullopt));
    ASSERT_TRUE(folder);
    // Alice sent the request, yet the folder must belong to Bob.
    EXPECT_EQ(folder->userId(), "bob");
    // The upload goes into the folder just made, so its id has to be valid in Bob's library.
    // "fresh" is new content there and thus no duplicate.
    EXPECT_FALSE(valueOf(intoBob.uploadFile(test::fakeAudio("fresh"), "f.mp3", QString::fromStdString(folder->id()), std::nullopt)).duplicate);

    // Bob ends with one folder and two songs, his own and the upload. Alice keeps her one song,
    // unchanged, and no folder.
    EXPECT_EQ((*model.track("bob", bobsSong))["title"], "Renamed");
    EXPECT_EQ(model.library("bob")["folders"].size(), 1u);
    EXPECT_EQ(model.library("bob")["tracks"].size(), 2u);
    EXPECT_EQ((*model.track("alice", alicesSong))["title"], "Alice's song");
    EXPECT_EQ(model.library("alice")["folders"].size(), 0u);
    EXPECT_EQ(model.library("alice")["tracks"].size(), 1u);
}

TEST_F(LibraryApiTest, PlatformLinkAndUnlink)
{
    // The 503 is marked in the label itself, so a log can tell a server without the link set up
    // from other failures.
    peer.queueAnswer("POST", "/api/auth/spotify/start", PeerHttpAnswer::json(503, "{}"));
    EXPECT_EQ(failureOf<ApiException>(api("a").startPlatformLink())->label(),
              QStringLiteral("POST /api/auth/spotify/start (not configured)"));
    peer.queueAnswer("POST", "/api/auth/spotify/start", PeerHttpAnswer::json(200, R"({"url":"https://link"})"));
    EXPECT_EQ(valueOf(api("a").startPlatformLink()), QStringLiteral("https://link"));
    // A 204 has no body, so unlinking must succeed without trying to read one.
    peer.setAnswer("DELETE", "/api/auth/appleMusic", PeerHttpAnswer::json(204, ""));
    finishVoid(api("a").unlinkPlatform("appleMusic"));
}

// ---- playlists --------------------------------------------------------------------------------------

TEST_F(LibraryApiTest, PlaylistsOfOwnerAndMember)
{
    model.addPlaylist("alice", "Mine");
    model.addPlaylist("bob", "Bob's");
    // Sharing without write is enough here, since playlists are only read.
    model.shareWithRoom("bob", "r1", false);
    EXPECT_EQ(valueOf(playlists("alice").fetchPlaylists()).front()->name(), "Mine");
    // Her own playlists go without a query; the member's below name both the owner and the room.
    EXPECT_EQ(last().rawQuery, QByteArray());
    EXPECT_EQ(valueOf(playlists("alice").fetchPlaylists("bob", "r1")).front()->name(), "Bob's");
    EXPECT_EQ(last().rawQuery, "ownerId=bob&roomId=r1");
}

TEST_F(LibraryApiTest, PlaylistItemsAndFailures)
{
    const PlaylistsApi alice = playlists("alice");
    const std::string mine = model.addTrack("alice", "Mine");
    const std::string bobs = model.addTrack("bob", "Bob's");
    const auto created = valueOf(alice.createPlaylist("Warm-up"));
    ASSERT_TRUE(created);
    const QString id = QString::fromStdString(created->id());
    const auto added = valueOf(alice.addItem(id, QString::fromStdString(mine)));
    ASSERT_TRUE(added);
    EXPECT_EQ(added->items().size(), 1u);
    // The song exists, but in Bob's library, so the failure must be the typed one with its own
    // sentence.
    EXPECT_TRUE(failureOf<PlaylistTrackNotFoundException>(alice.addItem(id, QString::fromStdString(bobs))));
    EXPECT_EQ(humanizeError(PlaylistTrackNotFoundException()),
              QStringLiteral("Track isn't in your library \u2014 cross-user playlists aren't supported yet."));

    // An item's id is not its track's id. Reordering and removing take the item first and the
    // playlist second.
    const QString item = QString::fromStdString(added->items().front()->id());
    EXPECT_EQ(valueOf(alice.reorderItem(item, id, 0.5))->items().front()->position(), 0.5);
    EXPECT_EQ(last().body, R"({"position":0.5})");
    EXPECT_TRUE(valueOf(alice.removeItem(item, id))->items().empty());

    struct Case {
        QByteArray body;
        const char* text;
    };
    // A 404 that isn't about a missing track becomes the general playlist error. Its text takes
    // the message from a JSON body, or else quotes the body whole.
    const Case cases[] = {
        {R"({"code":"other","message":"Gone"})", "POST /api/playlists/p9/items failed (404): Gone"},
        {"<html>nope</html>", "POST /api/playlists/p9/items failed (404): <html>nope</html>"},
    };
    for (const Case& c : cases) {
        peer.queueAnswer("POST", "/api/playlists/p9/items", PeerHttpAnswer::text(404, c.body));
        const auto error = failureOf<PlaylistsApiError>(alice.addItem("p9", "t"));
        ASSERT_TRUE(error);
        // what() keeps the request, status and detail for the developer, while the user gets a
        // general sentence.
        EXPECT_STREQ(error->what(), c.text);
        EXPECT_EQ(humanizeError(*error), QStringLiteral("Something went wrong. Please try again."));
    }
}

TEST_F(LibraryApiTest, StreamingPlaylists)
{
    const PlaylistsApi alice = playlists("alice");
    peer.queueAnswer("GET", "/api/playlists/spotify", PeerHttpAnswer::json(409, "{}"));
    EXPECT_TRUE(failureOf<SpotifyNotLinkedException>(alice.fetchSpotifyPlaylists()));
    // This entry has just an id, a name and a track count, and the reader refuses the answer
    // rather than fill in what is missing.
    peer.queueAnswer("GET", "/api/playlists/spotify",
                     PeerHttpAnswer::json(200, R"([{"id":"s","name":"S","trackCount":3}])"));
    EXPECT_TRUE(failureOf<protocol::DecodeError>(alice.fetchSpotifyPlaylists()));

    // The song has no artist and the answer no "skipped". Both are filled in, with an empty string
    // and 0, and the a2 answer below without "tracks" gives an empty list.
    peer.queueAnswer("GET", "/api/playlists/appleMusic/a1",
                     PeerHttpAnswer::json(200, R"({"id":"a1","name":"A","tracks":[{"id":"s","storefront":"us","title":"T","durationMs":1000}]})"));
    const AppleMusicPlaylistDetail detail = valueOf(alice.fetchAppleMusicPlaylist("a1", "bob", "r1"));
    EXPECT_EQ(last().rawQuery, "ownerId=bob&roomId=r1");
    ASSERT_EQ(detail.tracks.size(), 1u);
    EXPECT_EQ(detail.tracks[0].artist, "");
    EXPECT_EQ(detail.skipped, 0);
    peer.queueAnswer("GET", "/api/playlists/appleMusic/a2", PeerHttpAnswer::json(200, R"({"id":"a2","name":"B"})"));
    EXPECT_TRUE(valueOf(alice.fetchAppleMusicPlaylist("a2", std::nullopt, std::nullopt)).tracks.empty());

    peer.queueAnswer("POST", "/api/playlists/appleMusic/a1/play", PeerHttpAnswer::json(200, R"({"appended":4,"skipped":1})"));
    // The arguments are owner, playlist and room. The owner travels in the query and the room in
    // the body.
    EXPECT_EQ(valueOf(alice.playAppleMusicPlaylistInRoom("bob", "a1", "r1")), (PlaylistPlayResult{4, 1}));
    EXPECT_EQ(last().rawQuery, "ownerId=bob");
    EXPECT_EQ(last().body, R"({"roomId":"r1"})");

    peer.queueAnswer("POST", "/api/playlists/p1/play", PeerHttpAnswer::json(201, R"({"appended":2,"skipped":0})"));
    EXPECT_EQ(valueOf(alice.playInRoom("p1", "r1")), (PlaylistPlayResult{2, 0}));
    // Here "skipped" is required: leaving it out is a decode error, unlike in the playlist detail
    // above.
    peer.queueAnswer("POST", "/api/playlists/p1/play", PeerHttpAnswer::json(200, R"({"appended":2})"));
    EXPECT_TRUE(failureOf<protocol::DecodeError>(alice.playInRoom("p1", "r1")));
}

} // namespace
} // namespace fc
