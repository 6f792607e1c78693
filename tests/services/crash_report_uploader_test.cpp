// The crash uploader's collapsing, limits, scheduling and batch form, with batches taken by a
// recording sender and time driven by hand.
#include "services/update/app_version.h"
#include "services/crash/crash_report_uploader.h"
#include "peer/http/http_server.h"
#include "virtual_time.h"

#include <QSignalSpy>
#include <QTest>

#include <coroutine>
#include <memory>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace fc {
namespace {

using namespace std::chrono_literals;
using protocol::Json;

// Holds a batch "in flight" until the test releases it.
struct Gate {
    // Null until a coroutine suspends on the gate. There is room for a single waiter; a second one
    // would overwrite the first, which would then never resume.
    std::coroutine_handle<> waiting;
    bool open = false;

    // The gate is marked open before the resume, so later awaits pass straight through. The handle
    // is taken out first, so a second release cannot resume a coroutine that has already moved on.
    // The waiting coroutine continues inside this call.
    void release()
    {
        open = true;
        if (waiting)
            std::exchange(waiting, {}).resume();
    }
};

// Awaits a gate by address (an awaitable may be copied on its way into the coroutine).
struct GateAwaiter {
    // Not owned: the shared pointer held by the awaiting coroutine keeps the gate alive.
    Gate* gate;

    bool await_ready() const noexcept { return gate->open; }
    void await_suspend(std::coroutine_handle<> handle) const noexcept { gate->waiting = handle; }
    void await_resume() const noexcept {}
};

// Without a gate the task completes without suspending. The pointer is taken by value so that it
// lives in the coroutine frame, and the gate survives even when the fixture's own pointer is reset
// during the wait.
QCoro::Task<void> finishWhen(std::shared_ptr<Gate> gate)
{
    if (gate)
        co_await GateAwaiter{gate.get()};
}

struct SentBatch {
    QString baseUrl;
    QString token;
    Json body;
};

// Only the parts of a report that the tests vary; the add helper fills in no context and not
// fatal.
struct Add {
    QString kind;
    QString message;
    std::optional<QString> stack;
};

class CrashUploaderTest : public ::testing::Test {
protected:
    void add(const Add& report, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            uploader.add(report.message, report.stack, std::nullopt, false, report.kind);
    }
    // (message, occurrences) of the pending reports, in order.
    std::vector<std::pair<std::string, std::int64_t>> pending() const
    {
        std::vector<std::pair<std::string, std::int64_t>> out;
        for (const PendingCrashReport& report : uploader.pendingReports())
            out.emplace_back(report.message(), report.occurrences());
        return out;
    }

    test::VirtualTime time;
    // One entry for each call of the sender, in order. The sender lambda writes here and reads the
    // gate, so both are declared before the uploader and destroyed after it.
    std::vector<SentBatch> sent;
    std::shared_ptr<Gate> gate; // when set, the next batches wait for it
    // The batch is recorded before the returned task finishes, so a test sees it in sent even
    // while the gate holds it in flight. The gate is read at the moment of sending: changing it
    // later affects only the batches that follow.
    CrashReportUploader uploader{time, [this](QString baseUrl, QString token, Json body) {
                                     sent.push_back({baseUrl, token, std::move(body)});
                                     return finishWhen(gate);
                                 }};
};

// The key has the form kind::message::line. Without a usable stack the last part is empty but its
// separator stays, giving "qt::boom::".
TEST(CrashCollapseKey, KindMessageAndFirstTrimmedStackLine)
{
    struct Case {
        const char* name;
        std::optional<QString> stack;
        QString expected;
    };
    const Case cases[] = {
        {"no stack", std::nullopt, "qt::boom::"},
        {"empty stack", QString(), "qt::boom::"},
        {"first line only, trimmed", "  #0 a.cpp:3  \n#1 b.cpp:9", "qt::boom::#0 a.cpp:3"},
        {"leading blank lines skipped", "\n\n   #0 a.cpp:3\n#1 b.cpp:9", "qt::boom::#0 a.cpp:3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CrashReportUploader::collapseKey("qt", "boom", c.stack), c.expected) << c.name;
}

TEST_F(CrashUploaderTest, CollapsesRepeatsAndBoundsDistinctReports)
{
    struct Case {
        const char* name;
        std::vector<std::pair<Add, int>> adds; // report, times
        std::vector<std::pair<std::string, std::int64_t>> expected;
    };
    std::vector<std::pair<Add, int>> full;
    std::vector<std::pair<std::string, std::int64_t>> fullExpected;
    // Fills the list exactly to its limit with distinct messages. e3 is expected three times: once
    // from this loop and twice from the repeats added after the list is full.
    for (int i = 1; i <= CrashReportUploader::kMaxPending; ++i) {
        full.push_back({{"qt", QStringLiteral("e%1").arg(i), std::nullopt}, 1});
        fullExpected.emplace_back("e" + std::to_string(i), i == 3 ? 3 : 1);
    }
    // This message arrives at a full list and is missing from fullExpected, while the e3 repeats
    // after it match a waiting report and still count.
    full.push_back({{"qt", "one too many", std::nullopt}, 1});
    full.push_back({{"qt", "e3", std::nullopt}, 2});

    const Case cases[] = {
        {"the same error 100 times", {{{"qt", "boom", "#0 a\n#1 b"}, 100}}, {{"boom", 100}}},
        {"stacks differing below the first line collapse",
         {{{"qt", "boom", "#0 a\n#1 b"}, 1}, {{"qt", "boom", "#0 a\n#1 c"}, 1}},
         {{"boom", 2}}},
        {"different first stack lines stay apart",
         {{{"qt", "boom", "#0 a"}, 1}, {{"qt", "boom", "#0 b"}, 1}},
         {{"boom", 1}, {"boom", 1}}},
        {"the kind counts in the key",
         {{{"qt", "boom", std::nullopt}, 1}, {{"zone", "boom", std::nullopt}, 1}},
         {{"boom", 1}, {"boom", 1}}},
        {"a repeat keeps its place",
         {{{"qt", "a", std::nullopt}, 1}, {{"qt", "b", std::nullopt}, 1}, {{"qt", "a", std::nullopt}, 1}},
         {{"a", 2}, {"b", 1}}},
        {"when 25 wait a new error is dropped but repeats still count", full, fullExpected},
    };
    for (const Case& c : cases) {
        // Each case gets its own uploader, so nothing carries over. It is never configured and the
        // clock stands still, so the reports stay pending for inspection.
        CrashReportUploader fresh(time, [](QString, QString, Json) { return finishWhen(nullptr); });
        for (const auto& [report, times] : c.adds) {
            for (int i = 0; i < times; ++i)
                fresh.add(report.message, report.stack, std::nullopt, false, report.kind);
        }
        std::vector<std::pair<std::string, std::int64_t>> got;
        for (const PendingCrashReport& report : fresh.pendingReports())
            got.emplace_back(report.message(), report.occurrences());
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

// The first report comes at 1 s and the others at 3 s. The delay runs from the first and is not
// restarted, so the batch leaves at 1 + 5 = 6 s: nothing after another 2999 ms, and one batch a
// millisecond later.
TEST_F(CrashUploaderTest, SendsOneBatchFiveSecondsAfterTheFirstReport)
{
    // Clears any version override, since the expected body below contains the default 0.0.1.
    AppVersion::setCurrentForTesting(std::nullopt);
    uploader.configure("http://server:8080", "secret-token");
    time.advance(1s);
    uploader.add("std::runtime_error: boom", "#0 main\n#1 start", "zone", true, "zone");
    time.advance(2s);
    // Same kind, message and stack as the report before, so it collapses into it; its different
    // context and fatal flag must not show up in the batch.
    uploader.add("std::runtime_error: boom", "#0 main\n#1 start", "other place", false, "zone");
    uploader.add("late", std::nullopt, std::nullopt, false, "qt");

    time.advance(2999ms);
    EXPECT_TRUE(sent.empty());
    time.advance(1ms);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].baseUrl, "http://server:8080");
    EXPECT_EQ(sent[0].token, "secret-token");
    // The first occurrence's details stay; only the count grows. Absent fields leave their keys out.
    EXPECT_EQ(protocol::field::dump(sent[0].body),
              R"({"appVersion":"0.0.1","platform":"linux","reports":[)"
              R"({"kind":"zone","message":"std::runtime_error: boom","stack":"#0 main\n#1 start","context":"zone",)"
              R"("fatal":true,"occurredAt":1700000001000,"occurrences":2},)"
              R"({"kind":"qt","message":"late","fatal":false,"occurredAt":1700000003000,"occurrences":1}]})");
    EXPECT_TRUE(uploader.pendingReports().empty());

    // A report read back from its JSON form is the same report.
    const PendingCrashReport back = PendingCrashReport::fromJson(sent[0].body["reports"][0]);
    EXPECT_EQ(back.toJson(), sent[0].body["reports"][0]);

    // After the batch nothing is pending, so a further minute must not produce another, empty one.
    time.advance(60s);
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(CrashUploaderTest, BatchesCarryTheRunningVersion)
{
    AppVersion::setCurrentForTesting(QStringLiteral("1.4.2+37"));
    uploader.configure("http://server", "t");
    add({"qt", "boom", std::nullopt});
    time.advance(5s);
    // The override is global state, so it is removed before the assertion, which could otherwise
    // leave the test early and let the version leak into later tests. The batch was already built
    // during the advance.
    AppVersion::setCurrentForTesting(std::nullopt);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body["appVersion"], "1.4.2+37");
}

TEST_F(CrashUploaderTest, NothingIsSentWithoutATokenUntilOneArrives)
{
    struct Config {
        std::optional<QString> baseUrl;
        std::optional<QString> token;
    };
    // A base address or token that is missing makes the configuration unusable, and a null string
    // for the address counts as missing. Each round adds the same report, so the four rounds leave
    // one pending entry with four occurrences.
    const Config unusable[] = {
        {std::nullopt, std::nullopt}, {"http://server", std::nullopt}, {QString(), "t"}, {std::nullopt, "t"}};
    for (const Config& config : unusable) {
        uploader.configure(config.baseUrl, config.token);
        add({"qt", "boom", std::nullopt});
        // No timer is started while nothing could be sent; the reports just wait.
        EXPECT_FALSE(uploader.flushScheduled());
        time.advance(60s);
        EXPECT_TRUE(sent.empty());
    }
    EXPECT_EQ(pending(), (std::vector<std::pair<std::string, std::int64_t>>{{"boom", 4}}));

    // Signing in with a token sends what waited, 5 s after the configuration.
    uploader.configure("http://server", "t");
    time.advance(4999ms);
    EXPECT_TRUE(sent.empty());
    time.advance(1ms);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body["reports"][0]["occurrences"], 4);
}

TEST_F(CrashUploaderTest, AfterTwentyBatchesPendingReportsAreDropped)
{
    uploader.configure("http://server", "t");
    // The messages differ and each round waits out the full delay. With no gate set, every send
    // finishes at once, so each report leaves in a batch of its own until the limit is used up.
    for (int i = 0; i < CrashReportUploader::kMaxBatches; ++i) {
        add({"qt", QStringLiteral("error %1").arg(i), std::nullopt});
        time.advance(5s);
    }
    ASSERT_EQ(sent.size(), std::size_t(CrashReportUploader::kMaxBatches));

    // Past the limit a report is still accepted and counted. It is the flush five seconds later
    // that discards it instead of sending it.
    add({"qt", "one more", std::nullopt}, 3);
    EXPECT_EQ(pending(), (std::vector<std::pair<std::string, std::int64_t>>{{"one more", 3}}));
    time.advance(5s);
    EXPECT_EQ(sent.size(), std::size_t(CrashReportUploader::kMaxBatches));
    EXPECT_TRUE(uploader.pendingReports().empty());
}

TEST_F(CrashUploaderTest, ReportsArrivingDuringASendGoInTheNextBatch)
{
    uploader.configure("http://server", "t");
    gate = std::make_shared<Gate>();
    // A second reference, because the fixture's pointer is reset below so that the next batch does
    // not wait, and the test still has to release this gate.
    const auto firstGate = gate;
    add({"qt", "first", std::nullopt});
    time.advance(5s);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(uploader.isSending());

    // Its timer runs out while the first batch is still in flight: that flush does nothing.
    gate = nullptr;
    add({"qt", "second", std::nullopt});
    time.advance(5s);
    EXPECT_EQ(sent.size(), 1u);

    // Once the first batch is done the waiting report still goes out, 5 s later.
    firstGate->release();
    // The release resumes the send within the call, so the uploader is free again without any
    // events being processed.
    EXPECT_FALSE(uploader.isSending());
    time.advance(5s);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].body["reports"][0]["message"], "second");
}

TEST_F(CrashUploaderTest, AFailingSenderNeverReachesTheCaller)
{
    // The lambda contains no co_await or co_return, so it is a plain function that throws at the
    // call, before any task exists. The uploader has to absorb that too and leave its sending
    // state. The report is not put back: a failed batch is lost.
    CrashReportUploader failing(time, [](QString, QString, Json) -> QCoro::Task<void> {
        throw std::runtime_error("connection refused");
    });
    failing.configure("http://server", "t");
    failing.add("boom", std::nullopt, std::nullopt, false, "qt");
    EXPECT_NO_THROW(time.advance(5s));
    EXPECT_FALSE(failing.isSending());
    EXPECT_TRUE(failing.pendingReports().empty());
}

} // namespace
} // namespace fc

namespace fc {
namespace {

using namespace std::chrono_literals;

// A batch whose answer never comes is given up after 10 s: the uploader is free again and the next
// reports go out in a batch of their own, while the lost batch is not sent again.
TEST(CrashUploaderSending, ABatchWithoutAnAnswerIsGivenUpAfterTenSeconds)
{
    test::PeerHttpServer peer;
    ASSERT_TRUE(peer.listen());
    peer.setAnswer("POST", "/api/client-errors", test::PeerHttpAnswer::hanging());
    test::VirtualTime time;
    // Without a sender argument the uploader uses its own, which here posts to the peer over HTTP.
    CrashReportUploader uploader(time);
    uploader.configure(peer.baseUrl(), QStringLiteral("session-secret"));

    uploader.add(QStringLiteral("first"), std::nullopt, std::nullopt, false, QStringLiteral("zone"));
    // Created before the clock moves, so the arrival of the request cannot be missed. The clock is
    // virtual but the connection is real; the 5000 ms waits are upper bounds in real time.
    QSignalSpy received(&peer, &test::PeerHttpServer::requestReceived);
    time.advance(CrashReportUploader::kFlushDelay);
    ASSERT_TRUE(received.wait(5000));
    EXPECT_TRUE(uploader.isSending());

    // One millisecond short of the limit the send must still be running. Processing events gives a
    // send that ended too early the chance to show itself.
    time.advance(CrashReportUploader::kSendTimeout - 1ms);
    QCoreApplication::processEvents();
    EXPECT_TRUE(uploader.isSending());
    time.advance(1ms);
    // Waits with the event loop running, so the end of the send may arrive through it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !uploader.isSending(); }, 5000));

    peer.setAnswer("POST", "/api/client-errors", test::PeerHttpAnswer::json(204, {}));
    uploader.add(QStringLiteral("second"), std::nullopt, std::nullopt, false, QStringLiteral("zone"));
    time.advance(CrashReportUploader::kFlushDelay);
    ASSERT_TRUE(received.wait(5000));
    // Exactly two requests: the abandoned batch and the new one. The single report in the second
    // body shows that "first" was not put back among the pending reports.
    ASSERT_EQ(peer.requests().size(), 2);
    const protocol::Json body = protocol::field::parse(peer.requests().last().body.toStdString());
    ASSERT_EQ(body["reports"].size(), 1u);
    EXPECT_EQ(body["reports"][0]["message"], "second");
}

} // namespace
} // namespace fc
