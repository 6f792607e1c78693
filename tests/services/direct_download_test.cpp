// Downloads from hosts outside the client's control, each on a connection of its own, against the
// test peer's picture host: how answers are framed (a length, chunks, until the close; bare line
// feeds; an interim answer first), where redirects may lead, the byte and header limits as a
// table; the first-byte limit and the deadline in virtual time (a host that never answers, one that
// answers and sends nothing, one that trickles); a host that floods its headers is stopped while a
// healthy one is answered; ending the downloads of a scheduler that goes.
#include "services/rest/direct_download.h"

#include "peer/pages/picture_host.h"
#include "task_probe.h"
#include "virtual_time.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using fc::Download;
using fc::DownloadLimits;
using fc::test::PeerPictureHost;
using Outcome = Download::Outcome;

namespace {

// Runs downloads over real local sockets while their time limits follow a virtual clock. get()
// starts the task at once and hands back a shared outcome that is filled in when the task ends.
// Tests therefore let the Qt event loop move the bytes, and step the clock by hand only once the
// host has seen the requests. The limits are small so that one byte or one millisecond can
// overstep them, and the 5 s for the first byte lie well inside the 20 s for the whole.
const DownloadLimits kLimits{.maxBytes = 1000, .deadline = 20s, .firstByte = 5s, .maxHeaderBytes = 64 * 1024};

class DirectDownload : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(host.listen()); }

    std::shared_ptr<fc::test::TaskOutcome<Download>> get(const QByteArray& path, DownloadLimits limits = kLimits)
    {
        return fc::test::startTask(fc::directGet(time, QUrl(host.baseUrl() + QString::fromLatin1(path)), limits));
    }

    // The 5000 ms are real time, as the sockets are. False means either that the task is still
    // running or that it ended without a value, so callers may read outcome->value only after
    // true.
    static bool finishes(const std::shared_ptr<fc::test::TaskOutcome<Download>>& outcome)
    {
        return QTest::qWaitFor([&] { return outcome->done; }, 5000) && outcome->value;
    }

    fc::test::VirtualTime time;
    PeerPictureHost host;
};

TEST_F(DirectDownload, FramingRedirectsAndLimits)
{
    struct Case {
        const char* name;
        QByteArray answer;
        Outcome outcome;
        // Empty unless given, so each failing case also checks that no part of the body is handed
        // out, as with the five bytes of "cut short".
        QByteArray body = {};
    };
    const QByteArray ok = "HTTP/1.1 200 OK\r\n";
    host.setRaw("/elsewhere", ok + "Content-Length: 5\r\n\r\nthere");
    host.setRaw("/loop", "HTTP/1.1 302 Found\r\nLocation: /loop\r\nContent-Length: 0\r\n\r\n");
    // The size limit is 1000 bytes. The chunk size 3e9 is hexadecimal for 1001 and no chunk data
    // follows, so the refusal has to come from the size line alone; likewise 2000000 is refused on
    // the announcement. The filler value fills the header limit by itself, and the rest of the
    // header goes over it.
    const std::vector<Case> cases = {
        {"a length", ok + "Content-Length: 5\r\n\r\nhello", Outcome::ok, "hello"},
        {"chunks with an extension and trailers",
         ok + "Transfer-Encoding: chunked\r\n\r\n3;x=y\r\nhel\r\n2\r\nlo\r\n0\r\nX-After: 1\r\n\r\n", Outcome::ok, "hello"},
        {"until the close, bare line feeds", "HTTP/1.0 200 OK\nContent-Type: image/png\n\nhello", Outcome::ok, "hello"},
        {"an interim answer first", "HTTP/1.1 100 Continue\r\n\r\n" + ok + "Content-Length: 5\r\n\r\nhello", Outcome::ok,
         "hello"},
        {"a redirect on the host", "HTTP/1.1 301 Moved\r\nLocation: /elsewhere\r\n\r\n", Outcome::ok, "there"},
        {"an empty body", ok + "Content-Length: 0\r\n\r\n", Outcome::ok},
        {"not found", "HTTP/1.1 404 Not Found\r\nContent-Length: 5\r\n\r\nnope!", Outcome::failed},
        {"cut short", ok + "Content-Length: 10\r\n\r\nhello", Outcome::failed},
        {"not HTTP", "SSH-2.0-OpenSSH_9.2\r\n\r\n", Outcome::failed},
        {"a redirect to a local file", "HTTP/1.1 302 Found\r\nLocation: file:///etc/passwd\r\n\r\n", Outcome::failed},
        {"a redirect without a place", "HTTP/1.1 302 Found\r\nContent-Length: 0\r\n\r\n", Outcome::failed},
        {"a redirect loop", "HTTP/1.1 302 Found\r\nLocation: /loop\r\n\r\n", Outcome::failed},
        {"announced over the limit", ok + "Content-Length: 2000000\r\n\r\n", Outcome::tooLarge},
        {"sent over the limit", "HTTP/1.0 200 OK\r\n\r\n" + QByteArray(1001, 'x'), Outcome::tooLarge},
        {"a chunk over the limit", ok + "Transfer-Encoding: chunked\r\n\r\n3e9\r\n", Outcome::tooLarge},
        {"headers over their limit", ok + "X-Filler: " + QByteArray(64 * 1024, 'a') + "\r\n\r\n", Outcome::tooLarge},
    };
    for (const Case& c : cases) {
        // Each case gets a path of its own made from its name, for example "a length" becomes
        // "/a-length", so names must stay distinct.
        const QByteArray path = "/" + QByteArray(c.name).replace(' ', '-');
        host.setRaw(path, c.answer);
        const auto outcome = get(path);
        ASSERT_TRUE(finishes(outcome)) << c.name;
        EXPECT_EQ(outcome->value->outcome, c.outcome) << c.name;
        EXPECT_EQ(outcome->value->body, c.body) << c.name;
    }
    // The redirect from the case's own path to /loop is the first. Four answers from /loop are
    // followed as redirects two to five, and the fifth answer is not, which leaves five requests.
    EXPECT_EQ(host.requestsTo("/loop"), 5) << "five redirects are followed, no more";
    EXPECT_EQ(host.openConnections(), 0);
}

TEST_F(DirectDownload, NoBodyByteWithinTheFirstLimitOrTheWholeWithinTheDeadlineStopsIt)
{
    host.setSilent("/silent");         // the request read, nothing answered
    host.setStall("/headers-only", 4); // an answer, but not one byte of it
    host.setTrickle("/trickle", 500, 20ms);
    const auto silent = get("/silent"), headersOnly = get("/headers-only"), trickle = get("/trickle");
    // All three must be connected, and the trickle must have begun, before the clock moves;
    // otherwise the step could overtake a download that has not got that far.
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.bytesWrittenTo("/trickle") >= 2 && host.openConnections() == 3; }));
    time.advance(5s - 1ms);
    QCoreApplication::processEvents();
    EXPECT_FALSE(silent->done || headersOnly->done || trickle->done);

    time.advance(1ms);
    // No events are processed in between, so the downloads have to finish inside advance() itself.
    ASSERT_TRUE(silent->done && headersOnly->done);
    EXPECT_EQ(silent->value->outcome, Outcome::timedOut);
    EXPECT_EQ(headersOnly->value->outcome, Outcome::timedOut);
    EXPECT_FALSE(trickle->done) << "bytes are coming";
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.openConnections() == 1; })) << "each stopped download closed its connection";

    // 5 s have passed, so this reaches the deadline of 20 s exactly. The trickle met the
    // first-byte limit, and bytes that keep coming do not extend the deadline.
    time.advance(15s);
    ASSERT_TRUE(trickle->done);
    EXPECT_EQ(trickle->value->outcome, Outcome::timedOut);
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.openConnections() == 0; }));
}

TEST_F(DirectDownload, AHostFloodingItsHeadersIsStoppedAtTheLimitWhileAnotherIsAnswered)
{
    PeerPictureHost healthy;
    ASSERT_TRUE(healthy.listen());
    healthy.setRaw("/fine", "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nfine");
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::red);
    // 100 MiB of headers against a limit of 64 KiB: a reader that did not stop would take far more
    // than the 16 MiB allowed below, which leaves ample room for socket buffers.
    host.setHeaderFlood("/endless", 100LL * 1024 * 1024, image);
    const auto flooded = get("/endless");
    // The flood must have been requested before the healthy download starts, so that the two
    // overlap.
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.requestsTo("/endless") == 1; }));
    const auto fine =
        fc::test::startTask(fc::directGet(time, QUrl(healthy.baseUrl() + QStringLiteral("/fine")), kLimits));
    ASSERT_TRUE(finishes(fine));
    EXPECT_EQ(fine->value->body, "fine");
    ASSERT_TRUE(finishes(flooded));
    EXPECT_EQ(flooded->value->outcome, Outcome::tooLarge);
    EXPECT_LT(host.bytesWrittenTo("/endless"), 16 * 1024 * 1024) << "read no further than the limit, and what was on its way";
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.openConnections() == 0; }));
}

TEST_F(DirectDownload, EndingTheDownloadsOfASchedulerFailsThemAtOnce)
{
    host.setSilent("/silent");
    fc::test::VirtualTime other;
    const auto mine = get("/silent");
    const auto theirs = fc::test::startTask(fc::directGet(other, QUrl(host.baseUrl() + QStringLiteral("/silent")), kLimits));
    // Both requests have to be in flight, or the abort would find nothing to end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.requestsTo("/silent") == 2; }));
    fc::abortDirectDownloadsOn(time);
    // Checked without a turn of the event loop: the abort finishes its downloads before it
    // returns.
    ASSERT_TRUE(mine->done);
    EXPECT_EQ(mine->value->outcome, Outcome::failed);
    EXPECT_FALSE(theirs->done);
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.openConnections() == 1; }));
    // Ends the second download while its clock, a local of this test, still exists.
    fc::abortDirectDownloadsOn(other);
    ASSERT_TRUE(theirs->done);
}

} // namespace
