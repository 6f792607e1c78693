// The REST client against the test peer: credential headers, bodies, time limits (virtual and one
// real), uploads, and ids that must never change the requested path.
#include "services/rest/api_client.h"

#include "services/rest/api_errors.h"
#include "services/rest/humanize_error.h"
#include "task_probe.h"
#include "virtual_time.h"

#include "peer/http/http_server.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace fc {
namespace {

using protocol::Json;
using test::PeerHttpAnswer;
using test::PeerHttpServer;

// Sends ApiClient calls to a listening test peer and compares the recorded requests, returned
// answers and raised errors with exact expectations. The scheduler given to a client decides how
// its time limit runs: on realTime it passes by itself, on virtualTime only when the test advances
// it. Helpers either drive a task to its end or start it and leave it pending, and a pending call
// must have reached the peer before a test moves the clock or aborts it. The address tests at the
// end send no requests.
class ApiClientTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(peer.listen()); }

    // With a token the user id is not sent as a development header; the first test below checks
    // this for both kinds of client.
    ApiClient tokenClient(Scheduler& scheduler) { return {peer.baseUrl(), "user-1", QStringLiteral("tok-123"), scheduler, &network}; }
    // Having no token makes the client identify itself by user id. The space in the default name
    // shows that the header value goes out unencoded.
    ApiClient devClient(Scheduler& scheduler, QString user = QStringLiteral("Anna B"))
    {
        return {peer.baseUrl(), std::move(user), std::nullopt, scheduler, &network};
    }
    // Runs the event loop until the peer has recorded at least this many requests; the result is
    // false if they do not arrive, so callers assert it.
    bool waitForRequests(int count) { return test::pumpUntil([&] { return peer.requests().size() >= count; }); }

    PeerHttpServer peer;
    // Clients receive its address, so it has to outlive them; they are locals or temporaries of
    // the test bodies.
    QNetworkAccessManager network;
    SystemScheduler realTime;
    test::VirtualTime virtualTime;
};

TEST_F(ApiClientTest, SendsExactlyOneCredentialHeaderAndJsonOnlyWithABody)
{
    struct Case {
        const char* name;
        // Takes the client as an argument so that one table serves both the token and the
        // development session.
        std::function<QCoro::Task<ApiResponse>(const ApiClient&)> call;
        QByteArray method;
        QByteArray contentType; // empty: no Content-Type at all
        QByteArray body;
    };
    const QUrl probe(peer.baseUrl() + "/api/probe");
    // The expected text has name before bpm and 84.0 with its fraction, so the body must keep
    // insertion order and must not shorten the number to 84.
    Json object = Json::object();
    object["name"] = "Waltz";
    object["bpm"] = 84.0;
    const Case cases[] = {
        {"get", [&](const ApiClient& c) { return c.get(probe); }, "GET", "", ""},
        {"post without body", [&](const ApiClient& c) { return c.post(probe); }, "POST", "", ""},
        {"post with body", [&](const ApiClient& c) { return c.post(probe, object); }, "POST", "application/json",
         R"({"name":"Waltz","bpm":84.0})"},
        {"patch", [&](const ApiClient& c) { return c.patch(probe, object); }, "PATCH", "application/json",
         R"({"name":"Waltz","bpm":84.0})"},
        {"put", [&](const ApiClient& c) { return c.put(probe, Json::object()); }, "PUT", "application/json", "{}"},
        {"delete", [&](const ApiClient& c) { return c.del(probe); }, "DELETE", "", ""},
    };
    for (const bool withToken : {true, false}) {
        const ApiClient client = withToken ? tokenClient(realTime) : devClient(realTime);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (withToken ? " / token session" : " / development session"));
            // Each row expects exactly one request, so those of the row before must go first.
            peer.clearRequests();
            auto outcome = test::finish(c.call(client));
            ASSERT_TRUE(outcome->done && !outcome->error);
            ASSERT_EQ(peer.requests().size(), 1);
            const auto& request = peer.requests().first();
            EXPECT_EQ(request.method, c.method);
            if (withToken) {
                // Comparing the whole list of values also catches a header that was sent twice.
                EXPECT_EQ(request.headerValues("Authorization"), QList<QByteArray>{"Bearer tok-123"});
                EXPECT_FALSE(request.hasHeader("X-Dev-User-Id"));
            } else {
                EXPECT_EQ(request.headerValues("X-Dev-User-Id"), QList<QByteArray>{"Anna B"});
                EXPECT_FALSE(request.hasHeader("Authorization"));
            }
            EXPECT_EQ(request.hasHeader("Content-Type"), !c.contentType.isEmpty());
            // These methods state a length even without a body: the bare POST must send 0, and the
            // one with the Waltz object 27.
            if (c.method == "POST" || c.method == "PUT" || c.method == "PATCH") {
                EXPECT_EQ(request.header("Content-Length"), QByteArray::number(c.body.size()));
            }
            // For rows without a body this relies on an absent header reading as empty; the
            // presence check above tells absent from empty.
            EXPECT_EQ(request.header("Content-Type"), c.contentType);
            EXPECT_EQ(request.body, c.body);
        }
    }
}

// The client does not judge statuses: a 409 comes back as a value, not as an exception, and its
// meaning is left to the caller. The lower-case lookup shows that header names match in any case.
TEST_F(ApiClientTest, ReturnsTheRawAnswerWhateverItsStatus)
{
    PeerHttpAnswer answer = PeerHttpAnswer::json(409, R"({"message":"busy"})");
    answer.headers.emplaceBack("X-Trace", "t-1");
    peer.setAnswer("GET", "/api/thing", answer);

    auto outcome = test::finish(tokenClient(realTime).get(QUrl(peer.baseUrl() + "/api/thing")));

    ASSERT_TRUE(outcome->value);
    EXPECT_EQ(outcome->value->status, 409);
    EXPECT_EQ(outcome->value->text(), QStringLiteral(R"({"message":"busy"})"));
    EXPECT_EQ(outcome->value->header("x-trace"), "t-1");
}

// The answer arrives 50 ms late while the client's clock stands still, so the 4 s limit cannot
// fire however slow the machine is.
TEST_F(ApiClientTest, LateAnswerWithinTheLimitIsTaken)
{
    PeerHttpAnswer late = PeerHttpAnswer::json(200, R"({"origin":"http://192.168.1.5:8787"})");
    late.delay = 50ms;
    peer.setAnswer("GET", "/api/net/lan-origin", late);
    const ApiClient client = tokenClient(virtualTime);

    auto outcome = test::finish(client.get(client.url("/api/net/lan-origin"), 4s));

    ASSERT_TRUE(outcome->value);
    EXPECT_EQ(outcome->value->status, 200);
    // The timer for the limit must be removed once the answer is in; otherwise it would still be
    // waiting on the scheduler after the call has ended.
    EXPECT_EQ(virtualTime.pendingTimers(), 0u);
}

// Both kinds of call raise the same exception at the limit but differ in what happens to the
// connection: an upload's is closed, a plain request's stays open.
TEST_F(ApiClientTest, TimeLimitRaisesTimeoutAndOnlyUploadsAreAborted)
{
    struct Case {
        const char* name;
        bool upload;
        QString label;
    };
    const Case cases[] = {
        {"timed request", false, "GET /api/net/lan-origin"},
        {"upload", true, "POST /api/upload"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A separate server and manager for each row keep the connection counts below free of the
        // other row's connections.
        PeerHttpServer server;
        ASSERT_TRUE(server.listen());
        QNetworkAccessManager nam;
        const ApiClient client(server.baseUrl(), "u1", QStringLiteral("tok"), virtualTime, &nam);
        server.setAnswer(c.upload ? "POST" : "GET", c.upload ? "/api/upload" : "/api/net/lan-origin",
                         PeerHttpAnswer::hanging());

        // The two calls have different result types, so only one of these pointers is set per row;
        // the lambdas below pick that one.
        std::shared_ptr<test::TaskOutcome<ApiResponse>> timed;
        std::shared_ptr<test::TaskOutcome<ApiStreamedResponse>> upload;
        if (c.upload)
            upload = test::startTask(client.postMultipart(client.url("/api/upload"),
                                                          {MultipartFile{"a.mp3", QByteArray(200'000, 'x')}}, {}, 4s));
        else
            timed = test::startTask(client.get(client.url("/api/net/lan-origin"), 4s));
        const auto done = [&] { return c.upload ? upload->done : timed->done; };
        const auto error = [&] { return c.upload ? upload->error : timed->error; };
        // The request has to be at the server before the clock moves, or the connection checks
        // would have nothing to count.
        ASSERT_TRUE(test::pumpUntil([&] { return server.requests().size() == 1; }));

        // Tests the edge of the limit: 3999 ms leaves the call waiting, and one more makes 4000
        // ms, exactly the 4 s given.
        virtualTime.advance(3999ms);
        EXPECT_FALSE(done());
        virtualTime.advance(1ms);
        ASSERT_TRUE(done());
        try {
            std::rethrow_exception(error());
        } catch (const ApiTimeoutException& timeout) {
            EXPECT_EQ(timeout.label(), c.label);
            // No answer was received, so the status is 0 and the body holds the client's own
            // description of the limit.
            EXPECT_EQ(timeout.statusCode(), 0);
            EXPECT_EQ(timeout.body(), QStringLiteral("no response within 4s"));
        } catch (...) {
            ADD_FAILURE() << "expected ApiTimeoutException";
        }

        if (c.upload) {
            // The server learns of the closing only through the event loop, so this has to wait
            // instead of checking once.
            EXPECT_TRUE(test::pumpUntil([&] { return server.closedConnections() == 1; }));
        } else {
            // The request is left running: a later call needs a second connection, and the first
            // one is still open when that call has been answered.
            auto next = test::finish(client.get(client.url("/api/other")));
            ASSERT_TRUE(next->value);
            // No closed and two open connections together show that the timed-out request still
            // holds the first one.
            EXPECT_EQ(server.closedConnections(), 0);
            EXPECT_EQ(server.openConnections(), 2);
        }
    }
}

TEST_F(ApiClientTest, CallsOnTheSharedClientEndBeforeTheirSchedulerGoes)
{
    // The shared client outlives the owner of a scheduler: its calls must not wake up later on a
    // scheduler that is gone. Calls waiting with another scheduler keep running.
    peer.setAnswer("GET", "/api/slow", PeerHttpAnswer::hanging());
    // Held by pointer so that the test can destroy the scheduler while the other call is still
    // waiting.
    auto owned = std::make_unique<test::VirtualTime>();
    // No manager is passed to either client, so both calls run on the shared one and differ only
    // in their scheduler.
    const ApiClient client(peer.baseUrl(), "u1", QStringLiteral("tok"), *owned);
    const ApiClient other(peer.baseUrl(), "u1", QStringLiteral("tok"), realTime);
    auto ending = test::startTask(client.get(client.url("/api/slow"), 60s));
    auto staying = test::startTask(other.get(other.url("/api/slow"), 60s));
    ASSERT_TRUE(waitForRequests(2));

    // Works by scheduler, not by client, and must come before the reset below: the waiting call
    // still refers to the scheduler until it has ended.
    ApiClient::abortCallsOn(*owned);
    ASSERT_TRUE(ending->done) << "ended at once, while the scheduler is still there";
    EXPECT_NE(ending->error, nullptr);
    owned.reset();
    EXPECT_FALSE(staying->done);
    // Ends the remaining call too, so that it does not stay behind on the shared manager for the
    // rest of its 60 s.
    ApiClient::abortCallsOn(realTime);
    EXPECT_TRUE(staying->done);
}

// The one test here that waits out a limit on the real clock. The bounds leave room for coarse
// timers below 4 s and for a busy machine above it.
TEST_F(ApiClientTest, RealTimerEndsAHangingCallAfterAboutFourSeconds)
{
    peer.setAnswer("GET", "/api/net/lan-origin", PeerHttpAnswer::hanging());
    const ApiClient client = tokenClient(realTime);
    QElapsedTimer elapsed;
    elapsed.start();

    // The waiting limit lies above the 6000 ms bound, so a timeout that comes somewhat late fails
    // on the measured time, not on an unfinished task.
    auto outcome = test::finish(client.get(client.url("/api/net/lan-origin"), 4s), 10'000);

    ASSERT_TRUE(outcome->done);
    EXPECT_GE(elapsed.elapsed(), 3900);
    EXPECT_LT(elapsed.elapsed(), 6000);
    ASSERT_NE(test::failure<ApiTimeoutException>(outcome), std::nullopt);
    // A timeout has its own text for the user, unlike the general message that other failures get.
    EXPECT_EQ(humanizeError(outcome->error),
              QStringLiteral("The server didn't respond \u2014 check your connection and try again."));
}

TEST_F(ApiClientTest, MultipartCarriesFieldsThenFilesAndTheBodyIsReadAfterTheStatus)
{
    peer.setAnswer("POST", "/api/upload", PeerHttpAnswer::json(201, R"({"id":"t1"})"));
    const ApiClient client = devClient(realTime);
    // The length is given because the zero byte after ID3 would otherwise end the text at three
    // bytes. With the filler this makes 70,025 bytes, including a line that resembles a boundary
    // and must arrive unchanged.
    const QByteArray audio = QByteArray("ID3\x00\r\n--not-a-boundary\r\n", 25) + QByteArray(70'000, '\x7f');

    // Files come before fields in the argument list, but the parts are sent the other way round.
    auto sent = test::finish(client.postMultipart(
        client.url("/api/upload"), {MultipartFile{QStringLiteral("Tänze \"live\"\r\n.mp3"), audio}},
        {{"folderId", "f-1"}, {"sortOrder", "2.5"}}));
    ASSERT_TRUE(sent->value) << "upload failed";
    // The status is available before the body has been read; readBody then takes over the
    // response, so the status must be checked first.
    EXPECT_EQ(sent->value->status(), 201);
    auto body = test::finish(client.readBody(std::move(*sent->value)));
    ASSERT_TRUE(body->value);
    EXPECT_EQ(*body->value, QStringLiteral(R"({"id":"t1"})"));

    ASSERT_EQ(peer.requests().size(), 1);
    const auto& request = peer.requests().first();
    EXPECT_TRUE(request.header("Content-Type").startsWith("multipart/form-data; boundary="));
    EXPECT_EQ(request.headerValues("X-Dev-User-Id"), QList<QByteArray>{"Anna B"});
    EXPECT_FALSE(request.hasHeader("Authorization"));
    // Two fields and one file, in that order. Only the file part may carry a file name.
    ASSERT_EQ(request.parts.size(), 3);
    EXPECT_EQ(request.parts[0].name, "folderId");
    EXPECT_EQ(request.parts[0].data, "f-1");
    EXPECT_FALSE(request.parts[0].fileName);
    EXPECT_EQ(request.parts[1].name, "sortOrder");
    EXPECT_EQ(request.parts[1].data, "2.5");
    EXPECT_EQ(request.parts[2].name, "file");
    // Quotes and line breaks of a file name cannot end its parameter or header.
    EXPECT_EQ(request.parts[2].fileName, QStringLiteral("Tänze %22live%22%0D%0A.mp3"));
    // The type is the generic one despite the .mp3 ending.
    EXPECT_EQ(request.parts[2].contentType, "application/octet-stream");
    EXPECT_EQ(request.parts[2].data, audio);
}

// Slashes and backslashes become underscores, so ../../etc/cron.d/x.mp3 arrives as
// .._.._etc_cron.d_x.mp3, a single name. A name that is just one or two dots is emptied, while
// ...mp3 passes unchanged because the dots are only part of it.
TEST_F(ApiClientTest, AFilePartsNameCannotReachOutsideItsFolder)
{
    peer.setAnswer("POST", "/api/upload", PeerHttpAnswer::json(201, "{}"));
    const ApiClient client = devClient(realTime);
    const struct {
        QString given;
        QString sent;
    } cases[] = {
        {"Waltz.mp3", "Waltz.mp3"},
        {"../../etc/cron.d/x.mp3", ".._.._etc_cron.d_x.mp3"},
        {"..\\..\\boot.ini.mp3", ".._.._boot.ini.mp3"},
        {"/abs.mp3", "_abs.mp3"},
        {"..", ""},
        {".", ""},
        {"...mp3", "...mp3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given.toStdString());
        peer.clearRequests();
        auto sent = test::finish(client.postMultipart(client.url("/api/upload"), {MultipartFile{c.given, "x"}}));
        ASSERT_TRUE(sent->value);
        ASSERT_EQ(peer.requests().size(), 1);
        ASSERT_EQ(peer.requests().first().parts.size(), 1);
        // The substitute text keeps a missing file name apart from an empty one, which two rows
        // expect.
        EXPECT_EQ(peer.requests().first().parts[0].fileName.value_or("<none>"), c.sent);
    }
}

// Uses the same id as a path segment and as a query value, and requires both to decode back to the
// original.
TEST_F(ApiClientTest, IdsStayOneSegmentAndQueryValuesStayOneValue)
{
    const QString ids[] = {"a/b", "../x", "a?b#c", "50%", "Anna B", "x+y&z=1", "é", "%2F"};
    const ApiClient client = tokenClient(realTime);
    for (const QString& id : ids) {
        SCOPED_TRACE(id.toStdString());
        peer.clearRequests();
        const QUrl url = client.url("/api/library/shared/" + encodePathSegment(id) + "/sync",
                                    {{"roomId", id}, {"ownerId", "o"}});
        auto outcome = test::finish(client.post(url));
        ASSERT_TRUE(outcome->value);
        ASSERT_EQ(peer.requests().size(), 1);
        const auto& request = peer.requests().first();
        // The leading slash yields an empty first piece, so six pieces are expected: that one,
        // api, library, shared, the id and sync. An unencoded a/b would make seven.
        const QList<QByteArray> segments = request.rawPath.split('/');
        ASSERT_EQ(segments.size(), 6);
        EXPECT_EQ(segments[3], "shared");
        // Decoded once only: the id %2F must be sent as %252F to come back as it was, which fails
        // if the client takes it for already encoded.
        EXPECT_EQ(QString::fromUtf8(QByteArray::fromPercentEncoding(segments[4])), id);
        EXPECT_EQ(segments[5], "sync");
        // An unencoded x+y&z=1 would add a third item, and its plus sign would not survive form
        // decoding.
        ASSERT_EQ(request.query.size(), 2);
        EXPECT_EQ(request.queryValue("roomId"), id);
        EXPECT_EQ(request.queryValue("ownerId"), QStringLiteral("o"));
    }
    // Encoding cannot help these: dots are left as they are and the path would be shortened or
    // redirected, and an empty id leaves no segment. They are refused before a URL exists.
    for (const QString& unusable : {QString(), QStringLiteral("."), QStringLiteral("..")})
        EXPECT_THROW(encodePathSegment(unusable), InvalidRequestException) << unusable.toStdString();
}

// The line break would let the rest of the name start a header of its own. Building the client
// still succeeds; the refusal comes as the outcome of the call, with nothing sent.
TEST_F(ApiClientTest, DevelopmentUserWithALineBreakIsRefusedBeforeSending)
{
    const ApiClient client = devClient(realTime, QStringLiteral("Anna\r\nAuthorization: Bearer stolen"));
    auto outcome = test::finish(client.get(client.url("/api/probe")));
    ASSERT_TRUE(outcome->done);
    EXPECT_NE(test::failure<InvalidRequestException>(outcome), std::nullopt);
    EXPECT_TRUE(peer.requests().isEmpty());
    EXPECT_EQ(humanizeError(outcome->error), QStringLiteral("Something went wrong. Please try again."));
}

TEST_F(ApiClientTest, HttpClientFailuresPassAsNetworkErrors)
{
    peer.setAnswer("GET", "/api/dropped", PeerHttpAnswer::dropped());
    // Listens just long enough to obtain an address and is then shut down, so the second URL
    // points to a port where the connection fails. The first URL covers a connection that is made
    // and then dropped.
    PeerHttpServer closed;
    ASSERT_TRUE(closed.listen());
    const QString closedBase = closed.baseUrl();
    closed.shutdown();

    for (const QString& url : {peer.baseUrl() + "/api/dropped", closedBase + "/api/dropped"}) {
        SCOPED_TRACE(url.toStdString());
        auto outcome = test::finish(tokenClient(realTime).get(QUrl(url)));
        ASSERT_TRUE(outcome->done);
        const auto failure = test::failure<NetworkException>(outcome);
        ASSERT_TRUE(failure);
        // The label has the method and path without the host, so it is the same for both servers.
        EXPECT_EQ(failure->label(), QStringLiteral("GET /api/dropped"));
        EXPECT_EQ(humanizeError(outcome->error), QStringLiteral("Something went wrong. Please try again."));
    }
}

TEST(ApiAddresses, HttpBaseOfAWebSocketAddress)
{
    // Only wss, in either case, gives https; the https row shows that other schemes become http.
    // Path, query and fragment are dropped, the host is lowered, and the port and IPv6 brackets
    // stay.
    const std::pair<QString, QString> cases[] = {
        {"wss://rooms.example:8443/ws?token=x#f", "https://rooms.example:8443"},
        {"ws://rooms.example/ws", "http://rooms.example"},
        {"WSS://Rooms.Example/ws", "https://rooms.example"},
        {"ws://127.0.0.1:8787/ws", "http://127.0.0.1:8787"},
        {"https://rooms.example/ws", "http://rooms.example"},
        {"ws://[::1]:8787/ws", "http://[::1]:8787"},
    };
    for (const auto& [ws, http] : cases)
        EXPECT_EQ(wsUrlToHttpBase(ws), http) << ws.toStdString();
}

TEST(ApiAddresses, UploadLimitGrowsWithSizeUpToFifteenMinutes)
{
    // The limit is 60 s plus one second for each started block of 51,200 bytes: 51,201 bytes start
    // a second block and give 62 s. At 43,008,000 bytes that is 840 blocks, so 60 + 840 reaches
    // the cap of 900 s. The last size does not fit in 32 bits.
    const std::pair<qint64, std::chrono::seconds> cases[] = {
        {0, 60s}, {1, 61s}, {51'200, 61s}, {51'201, 62s}, {43'008'000, 900s}, {43'008'001, 900s}, {5'000'000'000, 900s},
    };
    for (const auto& [bytes, limit] : cases)
        EXPECT_EQ(uploadTimeoutFor(bytes), limit) << bytes;
}

TEST(ApiAddresses, UrlEncodesQueryItemsAsFormComponents)
{
    test::VirtualTime time;
    const ApiClient client("https://h.example:8443", "u", std::nullopt, time);
    // Form encoding writes a space as a plus, so a real plus must become %2B; é turns into its two
    // UTF-8 bytes, and the characters - . _ ~ stay as they are.
    EXPECT_EQ(client.url("/api/x", {{"q", "a b+c&d=é"}, {"k~", "-._~"}}).toEncoded(),
              "https://h.example:8443/api/x?q=a+b%2Bc%26d%3D%C3%A9&k~=-._~");
    // Without query items there must be no trailing question mark.
    EXPECT_EQ(client.url("/api/x").toString(), "https://h.example:8443/api/x");
}

} // namespace
} // namespace fc
