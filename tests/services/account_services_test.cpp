// Library sharing, account and voice services against the test peer's routes: exact bodies, the
// statuses each accepts, lenient readings, and the voice availability probe.
#include "services/account/account_api.h"
#include "services/account/sharing_api.h"
#include "services/account/voice_api.h"

#include "services/rest/api_errors.h"
#include "services/rest/humanize_error.h"
#include "task_probe.h"

#include "peer/http/account_routes.h"
#include "peer/http/http_server.h"

#include <QTemporaryFile>

#include <gtest/gtest.h>

namespace fc {
namespace {

using protocol::Json;
using test::PeerHttpAnswer;

// Sends calls of the sharing, account and voice services to a test peer, then checks the request
// that arrived, the value that came back or the exception raised. SetUp starts the peer listening,
// api builds a service on its base URL, and run or runVoid drives the returned task to its end. An
// answer queued on http replaces the route's own answer for one call, so it must be queued before
// the call starts. The record tests skip the peer and decode JSON text directly.
class AccountServicesTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no service is built on the URL
    // of a peer that is not listening.
    void SetUp() override { ASSERT_TRUE(http.listen()); }

    // Fits service types whose constructor takes the base URL, two strings and a scheduler. The
    // peer's state is later looked up under the same "anna".
    template <class Api>
    Api api()
    {
        return Api(http.baseUrl(), "anna", QStringLiteral("anna"), realTime);
    }
    // Drives the task to its end and moves the result out. The check is non-fatal because ASSERT
    // macros cannot be used in a function that returns a value; it puts the error's text in the
    // test log.
    template <class T>
    T run(QCoro::Task<T> task)
    {
        auto outcome = test::finish(std::move(task));
        EXPECT_TRUE(outcome->done && !outcome->error) << humanizeError(outcome->error).toStdString();
        // Without a value there is nothing to return, so the exception ends the test body here
        // instead of letting the next line read an empty result.
        if (!outcome->value)
            throw std::runtime_error("task failed");
        return std::move(*outcome->value);
    }
    // A task without a result leaves nothing to unwrap, so a failure is only recorded and the test
    // goes on.
    void runVoid(QCoro::Task<> task)
    {
        auto outcome = test::finish(std::move(task));
        EXPECT_TRUE(outcome->done && !outcome->error);
    }
    // Needs at least one recorded request. Read it right after the call under test, since the next
    // call moves it on.
    const test::PeerHttpRequest& last() const { return http.requests().last(); }

    test::PeerHttpServer http;
    // Built on http, so it must stay declared after it: members are constructed in this order and
    // destroyed in reverse.
    test::PeerAccountRoutes routes{http};
    SystemScheduler realTime;
};

TEST_F(AccountServicesTest, SharingSettingsTravelInTheirWireForms)
{
    const auto sharing = api<SharingApi>();
    // The setter returns the settings from the peer's answer, so this covers the encoding and the
    // decoding of the same record.
    EXPECT_EQ(run(sharing.setProfileDefault({ShareScope::specific, true})), (ShareDefault{ShareScope::specific, true}));
    EXPECT_EQ(last().body, R"({"scope":"specific","writeDefault":true})");
    // The slash in the id has to travel as %2F; sent as it is, it would split the id into two path
    // segments.
    runVoid(sharing.setProfileFolderShare("f/1", true));
    EXPECT_EQ(last().rawPath, "/api/library/share-settings/folders/f%2F1");
    EXPECT_EQ(last().body, R"({"write":true})");
    // f2 is added and removed again, so the fetch below finds only f/1 if the deletion really
    // reached the peer.
    runVoid(sharing.setProfileFolderShare("f2", false));
    runVoid(sharing.deleteProfileFolderShare("f2"));
    const auto profile = run(sharing.fetchProfile());
    EXPECT_EQ(profile.defaults, (ShareDefault{ShareScope::specific, true}));
    EXPECT_EQ(profile.folderGrants, (std::vector<FolderShareGrant>{{"f/1", true}}));

    // useProfile is written as use_profile on the wire, and the space in the room id becomes %20
    // in the path.
    EXPECT_EQ(run(sharing.setRoomOverride("room 1", {ShareMode::useProfile, true})), (ShareOverride{ShareMode::useProfile, true}));
    EXPECT_EQ(last().rawPath, "/api/rooms/room%201/library-share-settings/override");
    EXPECT_EQ(last().body, R"({"mode":"use_profile","write":true})");
    // The folder comes before the room, and both are strings, so swapped arguments would still
    // compile; the path check below catches them.
    runVoid(sharing.setRoomFolderShare("f3", "room 1", true));
    EXPECT_EQ(last().rawPath, "/api/rooms/room%201/library-share-settings/folders/f3");
    const auto room = run(sharing.fetchRoom("room 1"));
    EXPECT_EQ(room.roomOverride, (ShareOverride{ShareMode::useProfile, true}));
    EXPECT_EQ(room.folderGrants, (std::vector<FolderShareGrant>{{"f3", true}}));
    runVoid(sharing.deleteRoomFolderShare("f3", "room 1"));
    // Looks at the peer's own record instead of fetching again, so the deletion is confirmed
    // without the client's decoding.
    EXPECT_TRUE(routes.roomSettings("anna", "room 1")["folderGrants"].empty());
}

// The first five rows answer with 200, 201, 203 or 204, so a client that took any 2xx status as
// success would fail here. The other three use ordinary error statuses.
TEST_F(AccountServicesTest, SharingAcceptsExactlyItsOneStatus)
{
    const auto sharing = api<SharingApi>();
    // The label is both the trace text and the label expected in the exception, so it must match
    // the service's wording exactly.
    struct Case {
        const char* label;
        QByteArray method;
        QByteArray path;
        int status;
        // Kept as a function so that the request starts only after the loop has queued its answer.
        std::function<std::shared_ptr<test::TaskOutcome<bool>>()> call;
    };
    // Gives tasks with different result types the one type the table can hold. The task is a
    // by-value parameter, so it lives in the coroutine's own frame while it is awaited.
    const auto done = [](auto task) -> QCoro::Task<bool> {
        co_await std::move(task);
        co_return true;
    };
    const Case cases[] = {
        {"DELETE folder share", "DELETE", "/api/library/share-settings/folders/f1", 200,
         [&] { return test::finish(done(sharing.deleteProfileFolderShare("f1"))); }},
        {"PUT folder share", "PUT", "/api/library/share-settings/folders/f1", 204,
         [&] { return test::finish(done(sharing.setProfileFolderShare("f1", true))); }},
        {"DELETE room folder share", "DELETE", "/api/rooms/r/library-share-settings/folders/f1", 200,
         [&] { return test::finish(done(sharing.deleteRoomFolderShare("f1", "r"))); }},
        {"PUT room folder share", "PUT", "/api/rooms/r/library-share-settings/folders/f1", 201,
         [&] { return test::finish(done(sharing.setRoomFolderShare("f1", "r", false))); }},
        {"GET share-settings", "GET", "/api/library/share-settings", 203,
         [&] { return test::finish(done(sharing.fetchProfile())); }},
        {"PATCH share-settings/default", "PATCH", "/api/library/share-settings/default", 500,
         [&] { return test::finish(done(sharing.setProfileDefault({}))); }},
        {"GET room share-settings", "GET", "/api/rooms/r/library-share-settings", 404,
         [&] { return test::finish(done(sharing.fetchRoom("r"))); }},
        {"PATCH room override", "PATCH", "/api/rooms/r/library-share-settings/override", 401,
         [&] { return test::finish(done(sharing.setRoomOverride("r", {}))); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        http.queueAnswer(c.method, c.path, PeerHttpAnswer::json(c.status, R"({"message":"Nope"})"));
        const auto outcome = c.call();
        const auto failure = test::failure<SharingApiException>(outcome);
        // Fatal, because the lines below dereference the failure.
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->label(), QString::fromLatin1(c.label));
        EXPECT_EQ(failure->statusCode(), c.status);
        // A 204 answer carries no body.
        EXPECT_EQ(failure->body(), c.status == 204 ? QString() : QStringLiteral(R"({"message":"Nope"})"));
        // The server's "Nope" stays in the exception's body; the text meant for the user is the
        // general one.
        EXPECT_EQ(humanizeError(outcome->error), QStringLiteral("Something went wrong. Please try again."));
    }
}

TEST(SharingRecords, ReadUnknownNamesLenientlyAndRequireTheirObjects)
{
    // A value that is not understood falls back to the narrower setting: scope "everyone" reads as
    // none, and the string "yes" and the number 1 both read as false because they are not JSON
    // booleans.
    const auto profile = ProfileShareSettings::fromJson(
        protocol::field::parse(R"({"default":{"scope":"everyone","writeDefault":"yes"},"folderGrants":[{"folderId":"f","write":1}]})"));
    EXPECT_EQ(profile.defaults, (ShareDefault{ShareScope::none, false}));
    EXPECT_EQ(profile.folderGrants, (std::vector<FolderShareGrant>{{"f", false}}));
    // An unknown mode falls back to useProfile, while the valid write flag beside it is kept.
    const auto room = RoomShareSettings::fromJson(
        protocol::field::parse(R"({"override":{"mode":"bogus","write":true},"folderGrants":[]})"));
    EXPECT_EQ(room.roomOverride, (ShareOverride{ShareMode::useProfile, true}));
    // The mode "none" is a known name and must not be caught by the fallback above; the absent
    // write flag is tolerated.
    EXPECT_EQ(RoomShareSettings::fromJson(protocol::field::parse(R"({"override":{"mode":"none"},"folderGrants":[]})"))
                  .roomOverride.mode,
              ShareMode::none);

    // Leniency ends where a part is absent. These lack, in turn, the default object, the
    // folderGrants list, the scope inside default and the folderId inside a grant.
    for (const char* broken : {R"({"folderGrants":[]})", R"({"default":{"scope":"all"}})",
                               R"({"default":{"writeDefault":true},"folderGrants":[]})",
                               R"({"default":{"scope":"all"},"folderGrants":[{"write":true}]})"}) {
        SCOPED_TRACE(broken);
        EXPECT_THROW(ProfileShareSettings::fromJson(protocol::field::parse(broken)), protocol::DecodeError);
    }
}

TEST_F(AccountServicesTest, AccountActionsReachThePeerAndFailWithTheServersMessage)
{
    const auto account = api<AccountApi>();
    // A call without a body must not announce a content type either.
    runVoid(account.signOutEverywhere());
    EXPECT_TRUE(last().body.isEmpty());
    EXPECT_FALSE(last().hasHeader("Content-Type"));
    EXPECT_EQ(routes.signOutsEverywhere(), 1);
    // The export comes back as text, so the check looks for a fragment of it.
    const QString exported = run(account.exportData());
    EXPECT_TRUE(exported.contains(QStringLiteral("\"userId\":\"anna\"")));
    runVoid(account.deleteAccount());
    EXPECT_EQ(routes.deletedAccounts(), (std::vector<std::string>{"anna"}));

    struct Case {
        PeerHttpAnswer answer;
        QString message;
    };
    // The server's message is used only when the body is a JSON object whose message is a string.
    // The number 5, an array holding the word "message" and plain text all fall back to "HTTP" and
    // the status.
    const Case cases[] = {
        {PeerHttpAnswer::json(500, R"({"message":5})"), "HTTP 500"},
        {PeerHttpAnswer::json(500, R"({"message":"Try later"})"), "Try later"},
        {PeerHttpAnswer::json(409, R"(["message"])"), "HTTP 409"},
        {PeerHttpAnswer::text(404, "gone"), "HTTP 404"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        http.queueAnswer("DELETE", "/api/account", c.answer);
        const auto outcome = test::finish(account.deleteAccount());
        const auto failure = test::failure<AccountApiException>(outcome);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->label(), QStringLiteral("Account deletion failed"));
        EXPECT_EQ(failure->statusCode(), c.answer.status);
        EXPECT_EQ(failure->message(), c.message);
        // Even "Try later", which the exception does carry, is not shown to the user.
        EXPECT_EQ(humanizeError(outcome->error), QStringLiteral("Something went wrong. Please try again."));
    }
    // An empty object has no message; the label is what tells a failed export from a failed
    // deletion.
    http.queueAnswer("GET", "/api/account/export", PeerHttpAnswer::json(503, "{}"));
    const auto exportFailure = test::failure<AccountApiException>(test::finish(account.exportData()));
    ASSERT_TRUE(exportFailure);
    EXPECT_EQ(exportFailure->label(), QStringLiteral("Data export failed"));
}

// The probe asks the status route first and turns to an upload without parts only when that
// answers 404. There, 400 counts as configured and a readable flag is taken as it is, while 401
// leaves the question open.
TEST_F(AccountServicesTest, VoiceProbeReadsTheStatusOrTheEmptyUpload)
{
    struct Case {
        const char* name;
        PeerHttpAnswer status;
        // Set only in rows where a second request is expected; the loop derives the expected count
        // from it.
        std::optional<PeerHttpAnswer> probe;
        // Three outcomes: true, false, or no value when the answers do not settle it.
        std::optional<bool> expected;
    };
    const Case cases[] = {
        {"status says false", PeerHttpAnswer::json(200, R"({"configured":false})"), std::nullopt, false},
        {"status says true", PeerHttpAnswer::json(200, R"({"configured":true})"), std::nullopt, true},
        {"status not json", PeerHttpAnswer::text(200, "yes"), std::nullopt, std::nullopt},
        {"status configured not a flag", PeerHttpAnswer::json(200, R"({"configured":"yes"})"), std::nullopt, std::nullopt},
        {"status 500", PeerHttpAnswer::json(500, "{}"), std::nullopt, std::nullopt},
        {"404 then 400", PeerHttpAnswer::json(404, "{}"), PeerHttpAnswer::json(400, "{}"), true},
        {"404 then 401", PeerHttpAnswer::json(404, "{}"), PeerHttpAnswer::json(401, "{}"), std::nullopt},
        {"404 then 200 false", PeerHttpAnswer::json(404, "{}"), PeerHttpAnswer::json(200, R"({"configured":false})"), false},
    };
    const auto voice = api<VoiceApi>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Requests pile up in the peer, so the count below would include those of earlier rows.
        http.clearRequests();
        http.queueAnswer("GET", "/api/voice/status", c.status);
        if (c.probe)
            http.queueAnswer("POST", "/api/voice/transcribe", *c.probe);
        EXPECT_EQ(run(voice.probeConfigured()), c.expected);
        const auto probes = http.requestsTo("POST", "/api/voice/transcribe");
        ASSERT_EQ(probes.size(), c.probe ? 1 : 0);
        if (c.probe) {
            // The fallback must not send a recording, not even an empty file part.
            EXPECT_TRUE(probes.first().parts.isEmpty());
        }
    }
    // The peer's own answers: voice set up, and an older server without the status route.
    EXPECT_EQ(run(voice.probeConfigured()), true);
    // Unlike a queued answer, this one stays in force, so both calls below are decided by the
    // upload route.
    http.setAnswer("GET", "/api/voice/status", PeerHttpAnswer::json(404, "{}"));
    EXPECT_EQ(run(voice.probeConfigured()), true);
    routes.setVoiceConfigured(false);
    // With the status route absent, a peer without voice gives no value here, not false.
    EXPECT_EQ(run(voice.probeConfigured()), std::nullopt);
}

TEST_F(AccountServicesTest, VoiceInterpretsAndTranscribes)
{
    const auto voice = api<VoiceApi>();
    // Without a room the body still carries roomId, as an explicit null. The transcript is the
    // last argument but the first key, and the exact comparison fixes that key order.
    const auto reply = run(voice.interpret(Json{{"queue", 3}}, "lobby", std::nullopt, "play a waltz"));
    EXPECT_EQ(last().body, R"({"transcript":"play a waltz","roomId":null,"currentScreen":"lobby","appStateSummary":{"queue":3}})");
    EXPECT_TRUE(reply.configured);
    EXPECT_EQ(reply.plan.userFacingReply, "I heard: play a waltz");
    run(voice.interpret(Json::object(), "room", QStringLiteral("r1"), "stop"));
    EXPECT_EQ(last().body, R"({"transcript":"stop","roomId":"r1","currentScreen":"room","appStateSummary":{}})");

    // The service is given a file name, so the bytes must be on disk before the call, hence the
    // flush. The object removes the file when it is destroyed and must therefore stay in scope for
    // the failing call further down.
    QTemporaryFile recording;
    ASSERT_TRUE(recording.open());
    recording.write("m4a-bytes");
    recording.flush();
    routes.setTranscript("next song");
    const auto transcription = run(voice.transcribeAudio(recording.fileName()));
    EXPECT_EQ(transcription.transcript, "next song");
    ASSERT_EQ(last().parts.size(), 1);
    EXPECT_EQ(last().parts[0].name, QStringLiteral("file"));
    EXPECT_EQ(last().parts[0].data, "m4a-bytes");

    // The message joins method, path, status and the body as received, for plain text here and for
    // JSON below.
    http.queueAnswer("POST", "/api/voice/transcribe", PeerHttpAnswer::text(502, "bad gateway"));
    const auto failed = test::failure<VoiceApiException>(test::finish(voice.transcribeAudio(recording.fileName())));
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->message(), QStringLiteral("POST /api/voice/transcribe failed: 502 bad gateway"));
    http.queueAnswer("POST", "/api/voice/interpret", PeerHttpAnswer::json(400, "{}"));
    const auto refused = test::failure<VoiceApiException>(test::finish(voice.interpret({}, "lobby", std::nullopt, "x")));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->message(), QStringLiteral("POST /api/voice/interpret failed: 400 {}"));
}

TEST(VoiceRecords, ReadDefaultsAndSkipWhatIsNotAnObject)
{
    // An empty object is a valid answer: nothing is required, and the action type falls back to
    // unsupported_intent.
    const auto bare = VoiceInterpretResponse::fromJson(Json::object());
    EXPECT_FALSE(bare.configured);
    EXPECT_EQ(bare.plan.actionType, "unsupported_intent");
    EXPECT_EQ(bare.plan.interpretedGoal, "");
    EXPECT_EQ(bare.plan.userFacingReply, "");
    EXPECT_EQ(bare.plan.confidence, 0.0);
    EXPECT_FALSE(bare.reviewRequest);

    // Values of the wrong kind at the top level are passed over: the number 1 is not a true flag,
    // a string plan gives the default plan, and the 5 in toolResults is dropped, leaving one
    // entry. That entry has no tool name and reads as "unknown".
    const auto full = VoiceInterpretResponse::fromJson(protocol::field::parse(
        R"({"configured":1,"plan":"no","toolResults":[5,{"ok":true,"result":{"x":1}}],"reviewRequest":{"id":"r"}})"));
    EXPECT_FALSE(full.configured);
    EXPECT_EQ(full.plan.actionType, "unsupported_intent");
    ASSERT_EQ(full.toolResults.size(), 1u);
    EXPECT_EQ(full.toolResults[0].toolName, "unknown");
    EXPECT_TRUE(full.toolResults[0].ok);
    EXPECT_TRUE(full.reviewRequest);

    // Inside an object that is present, a field of the wrong type is an error and gets no default:
    // a numeric actionType, a list for suggestedParameters, a boolean error, a numeric status.
    for (const char* broken : {R"({"plan":{"actionType":5}})", R"({"plan":{"suggestedParameters":[1]}})",
                               R"({"toolResults":[{"error":false}]})", R"({"reviewRequest":{"status":1}})"}) {
        SCOPED_TRACE(broken);
        EXPECT_THROW(VoiceInterpretResponse::fromJson(protocol::field::parse(broken)), protocol::DecodeError);
    }
    EXPECT_THROW(VoiceTranscriptionResponse::fromJson(protocol::field::parse(R"({"model":3})")), protocol::DecodeError);
}

} // namespace
} // namespace fc
