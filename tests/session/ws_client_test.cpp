// WsClient against the test peer: a real WebSocket server on loopback.
#include "session/ws_client.h"

#include "peer/test_peer.h"
#include "protocol/client_messages.h"
#include "protocol/decode.h"
#include "protocol/server_messages.h"
#include "services/crash/crash_reporter.h"
#include "util/time/clock.h"
#include "util/log.h"
#include "virtual_time.h"

#include <QEventLoop>
#include <QSignalSpy>
#include <QTcpServer>
#include <QThread>
#include <QTimer>
#include <QtTest/QTest>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace fc {
namespace {

using protocol::Json;
using test::PeerWsServer;

// Exercises a WebSocket client over real loopback connections: frame order, decoding thread,
// decode errors, sending, closing and failed connects. The fixture starts the peer, then
// connected() launches the connect coroutine and pumps a nested event loop until it has finished.
// Tests then send frames from the peer's side and compare the client's signals, which Recorder
// flattens into one ordered list of strings. Waits are in real time and bounded by kWaitMs, while
// the connect-timeout test alone gives the client a virtual clock.
constexpr int kWaitMs = 5000;

// Shared by the test and the coroutine through a shared_ptr, so the coroutine can still write its
// result after the test's own reference is gone. An unset error with done true means connect()
// returned normally.
struct ConnectOutcome {
    bool done = false;
    std::optional<std::string> error;
    // Not owned. Set only while waitDone() is inside its loop, null otherwise.
    QEventLoop* waiting = nullptr;
};

// The outcome is taken by value so that the coroutine frame holds its own reference. The client is
// a plain reference and is not touched after the co_await, because one test destroys it while this
// coroutine is suspended.
QCoro::Task<> runConnect(WsClient& client, std::shared_ptr<ConnectOutcome> outcome)
{
    try {
        // Only WsConnectError counts as a connect failure. Another exception type would leave done
        // false, and waitDone() would then run to its time limit and return false.
        co_await client.connect();
    } catch (const WsConnectError& error) {
        outcome->error = error.what();
    }
    outcome->done = true;
    // If connect() finishes before anyone waits, there is no loop to quit and the done flag alone
    // carries the result.
    if (outcome->waiting)
        outcome->waiting->quit();
}

// Runs the event loop until connect() has finished, at most kWaitMs of real time.
bool waitDone(ConnectOutcome& outcome)
{
    // Needed because the coroutine quits a loop only if one is registered. Entering the loop after
    // it has finished would sit out the whole time limit.
    if (outcome.done)
        return true;
    QEventLoop loop;
    // The loop is also the timer's context object, so a timer still pending when the loop is
    // destroyed does not fire into it.
    QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
    outcome.waiting = &loop;
    loop.exec();
    // The loop lives on this stack frame, so a coroutine finishing after a timeout must not find a
    // pointer to it.
    outcome.waiting = nullptr;
    return outcome.done;
}

// Runs an action ahead of every event already queued at normal priority, such as the queued
// resume of a coroutine whose awaited signal has just fired.
class AheadOfQueuedEvents : public QObject {
public:
    explicit AheadOfQueuedEvents(std::function<void()> action)
        : m_action(std::move(action))
    {
    }
    // Qt orders a thread's posted events by priority, so this one overtakes normal events that
    // were queued earlier. The event queue takes ownership of the QEvent.
    void post() { QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::HighEventPriority); }

protected:
    bool event(QEvent* event) override
    {
        // Events other than the posted one keep their normal QObject handling.
        if (event->type() != QEvent::User)
            return QObject::event(event);
        m_action();
        return true;
    }

private:
    std::function<void()> m_action;
};

Json ack(const std::string& id)
{
    Json message = Json::object();
    message["type"] = "ack";
    message["id"] = id;
    return message;
}

// Everything the client emitted, in order, as text: "ack:<id>", "error:<text>", "failed", "ended".
class Recorder {
public:
    // The spies are there for waiting and counting. The event list exists because separate spies
    // cannot show how different signals interleave.
    explicit Recorder(WsClient& client)
        : messages(&client, &WsClient::messageReceived)
        , ended(&client, &WsClient::ended)
    {
        // Connected without a context object, so the lambda runs in whichever thread emits. That
        // is what makes the thread check below meaningful, as a queued delivery would hide an
        // emission from the wrong thread.
        QObject::connect(&client, &WsClient::messageReceived, [this](const protocol::Ptr<protocol::ServerToClientMessage>& m) {
            // Once false it stays false, so a single message from another thread is enough to fail
            // the check.
            onUiThread = onUiThread && QThread::currentThread() == qApp->thread();
            // Messages other than acks are recorded by their type name.
            const auto* a = m->as<protocol::Ack>();
            events.push_back(a ? "ack:" + a->id() : std::string(m->type()));
        });
        QObject::connect(&client, &WsClient::decodeError,
                         [this](const WsDecodeError& e) { events.push_back(std::string("error:") + e.what()); });
        QObject::connect(&client, &WsClient::failed, [this](const QString&) { events.push_back("failed"); });
        QObject::connect(&client, &WsClient::ended, [this] { events.push_back("ended"); });
    }

    // Waits (on real network events) until `count` messages have arrived.
    bool waitForMessages(qsizetype count)
    {
        // Messages that came earlier are already in the count, and wait() sees only new ones. The
        // time limit therefore applies to each wait, not to the whole batch.
        while (messages.count() < count) {
            if (!messages.wait(kWaitMs))
                return false;
        }
        return true;
    }

    QSignalSpy messages;
    QSignalSpy ended;
    std::vector<std::string> events;
    bool onUiThread = true;
};

class WsClientTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs against a peer
    // that did not start.
    void SetUp() override { ASSERT_TRUE(peer.start()); }

    // A connected client plus the peer's side of its socket.
    std::unique_ptr<WsClient> connected(Scheduler& scheduler)
    {
        // Created before connecting so that an early connectionOpened is not missed.
        QSignalSpy opened(&peer.ws(), &PeerWsServer::connectionOpened);
        auto client = std::make_unique<WsClient>(peer.wsUrl(), scheduler);
        auto outcome = std::make_shared<ConnectOutcome>();
        auto task = runConnect(*client, outcome);
        // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that
        // returns a value. The client is returned even if connecting failed.
        EXPECT_TRUE(waitDone(*outcome));
        // The streamed text is evaluated only when the check fails, which is exactly when error
        // holds a value.
        EXPECT_FALSE(outcome->error) << *outcome->error;
        // The client can be ready before the peer has announced the connection. server() depends
        // on that connection, so wait for it, but only if the signal has not fired yet.
        if (opened.isEmpty()) {
            EXPECT_TRUE(opened.wait(kWaitMs));
        }
        return client;
    }

    // Refers to the peer's newest connection, so call it after connected(). In tests that connect
    // repeatedly it follows the latest client.
    test::PeerWsConnection& server() { return *peer.ws().lastConnection(); }

    SystemScheduler system;
    test::TestPeer peer;
};

// Records which thread decoded each frame, keyed by the acknowledged id.
struct ParseLog {
    // The decoder runs on both the UI thread and the worker, so writes to the map need a lock.
    std::mutex mutex;
    std::map<std::string, QThread*> threadOf;

    WsClient::TextDecoder decoder()
    {
        return [this](std::string_view text) {
            // Decoded before the lock is taken, so the lock covers only the map entry. The next
            // lines assume the message is an ack, so this decoder fits only tests that send
            // nothing else.
            auto message = protocol::decodeServerMessage(text);
            std::lock_guard lock(mutex);
            threadOf[message->as<protocol::Ack>()->id()] = QThread::currentThread();
            return message;
        };
    }
};

TEST_F(WsClientTest, FramesComeOutInArrivalOrderAndLargeOnesAreDecodedOffTheUiThread)
{
    struct Frame {
        std::string id;
        qsizetype units;
        bool onWorker;
    };
    // The size limit is 16,384 units inclusive: a frame of 16,383 is decoded on the UI thread and
    // one of 16,384 on the worker. The 60-unit frame behind the 40,000-unit one would overtake it
    // if results were emitted as soon as each was decoded.
    const std::vector<Frame> frames = {
        {"large", 40'000, true},      // a large room frame ...
        {"small", 60, false},         // ... and a small one right behind it
        {"at-limit", 16'384, true},
        {"below-limit", 16'383, false},
        {"after", 60, false},
    };

    auto client = connected(system);
    ParseLog parses;
    // Installed before the first frame is sent, so the log covers all five.
    client->setTextDecoder(parses.decoder());
    Recorder recorder(*client);
    for (const auto& frame : frames)
        server().sendText(PeerWsServer::paddedText(ack(frame.id), frame.units));

    ASSERT_TRUE(recorder.waitForMessages(static_cast<qsizetype>(frames.size())));
    std::vector<std::string> expected;
    for (const auto& frame : frames)
        expected.push_back("ack:" + frame.id);
    EXPECT_EQ(recorder.events, expected);
    EXPECT_TRUE(recorder.onUiThread);
    for (const auto& frame : frames) {
        // Checked first because operator[] would insert a null thread for a missing id, and null
        // differs from the UI thread, so the frame would pass as decoded on the worker.
        ASSERT_TRUE(parses.threadOf.count(frame.id)) << frame.id;
        EXPECT_EQ(parses.threadOf[frame.id] != qApp->thread(), frame.onWorker) << frame.id;
    }
}

TEST_F(WsClientTest, UndecodableFramesBecomeDecodeErrorsAndLaterFramesStillArrive)
{
    struct Bad {
        const char* what;
        QString text;
        const char* causeHas;
    };
    // The large list, the deep nesting and the long type are all above 16,384 units, so their
    // failures have to come back from the worker. The others fail on the UI thread.
    const std::vector<Bad> bad = {
        {"invalid JSON", QStringLiteral("{\"type\": \"ack\", "), ""},
        {"a list", QStringLiteral("[{\"type\":\"ack\",\"id\":\"x\"}]"), ""},
        {"unknown type", QStringLiteral("{\"type\":\"no_such_message\"}"), "Unknown ServerToClientMessage type: "},
        {"a large list", QStringLiteral("[\"") + QString(20'000, u'x') + QStringLiteral("\"]"), ""},
        {"missing key", QStringLiteral("{\"type\":\"ack\"}"), ""},
        {"nested 100,000 deep (on the worker)", QString(100'000, u'[') + QString(100'000, u']'), "nested deeper than 64 levels"},
        {"a type 50,000 characters long", QStringLiteral("{\"type\":\"") + QString(50'000, u'x') + QStringLiteral("\"}"),
         "Unknown ServerToClientMessage type: xxxx"},
    };

    auto client = connected(system);
    Recorder recorder(*client);
    for (const auto& frame : bad)
        server().sendText(frame.text);
    server().sendJson(ack("good"));

    // Decode errors do not count as messages, so this waits for the one good ack. It was sent last
    // and order is kept, so by then the list must already hold one error for each bad frame.
    ASSERT_TRUE(recorder.waitForMessages(1));
    ASSERT_EQ(recorder.events.size(), bad.size() + 1);
    for (std::size_t i = 0; i < bad.size(); ++i) {
        // rfind with position 0 tests for a prefix.
        EXPECT_EQ(recorder.events[i].rfind("error:WsDecodeError: ", 0), 0u) << bad[i].what << ": " << recorder.events[i];
        EXPECT_NE(recorder.events[i].find(bad[i].causeHas), std::string::npos) << bad[i].what;
        // Without a bound on the excerpt, the 50,000-character type name would be copied whole
        // into the error text.
        EXPECT_LT(recorder.events[i].size(), 200u) << bad[i].what << ": the error quotes a short excerpt only";
    }
    EXPECT_EQ(recorder.events.back(), "ack:good");

    // The connection stayed open.
    QSignalSpy received(&server(), &test::PeerWsConnection::frameReceived);
    // A ping that reaches the peer shows that none of the bad frames made the client drop the
    // connection.
    EXPECT_TRUE(client->send(protocol::Ping()));
    ASSERT_TRUE(received.wait(kWaitMs));
    EXPECT_EQ(server().frames().last().type, "ping");
}

TEST_F(WsClientTest, BinaryFramesAreReadAsUtf8AndMalformedOnesGoToCrashReporting)
{
    auto client = connected(system);
    Recorder recorder(*client);
    log::LogCapture log;
    QStringList reports;
    // Flattens each report to kind|context|fatal|error, with a dash for a missing context or a
    // non-fatal report, so that one string comparison covers every field.
    CrashReporter::instance().setSink([&reports](const QString& error, const std::optional<QString>&,
                                                 const std::optional<QString>& context, bool fatal, const QString& kind) {
        reports.append(QStringLiteral("%1|%2|%3|%4").arg(kind, context.value_or("-"), fatal ? "fatal" : "-", error));
    });
    // The bytes 0xFF and 0xFE never occur in valid UTF-8. The JSON around them is well formed, so
    // the encoding is the only thing wrong with the frame.
    server().sendBinary(QByteArray("{\"type\":\"ack\",\"id\":\"bad-\xff\xfe\"}"));
    server().sendBinary(QByteArray::fromStdString(protocol::field::dump(ack("binary"))));

    ASSERT_TRUE(recorder.waitForMessages(1));
    // The reporter is a process-wide instance and the sink captures a local list by reference, so
    // it is detached before the test ends.
    CrashReporter::instance().setSink({});
    // Not delivered and no decode error on the stream; the frame after it goes on normally.
    EXPECT_EQ(recorder.events, std::vector<std::string>{"ack:binary"});
    EXPECT_EQ(reports, QStringList{"zone|ws binary frame|fatal|fc::WsDecodeError: WsDecodeError: a binary frame is not valid UTF-8"});
}

TEST_F(WsClientTest, TheServerEndingTheSocketEndsTheStreamOnceAfterTheFramesBeforeIt)
{
    enum class End { Close, Drop };
    for (const End end : {End::Close, End::Drop}) {
        SCOPED_TRACE(end == End::Close ? "clean close" : "dropped");
        auto client = connected(system);
        Recorder recorder(*client);
        // A large frame still on the worker when the end arrives is delivered before it.
        server().sendText(PeerWsServer::paddedText(ack("last"), 40'000));
        if (end == End::Close)
            server().close();
        else
            server().drop();

        ASSERT_TRUE(recorder.ended.wait(kWaitMs));
        // Closing a stream that has already ended must not emit ended again. Processing events
        // afterwards gives a queued second signal the chance to show up in the count.
        client->close();
        QCoreApplication::processEvents();
        EXPECT_EQ(recorder.ended.count(), 1);
        ASSERT_FALSE(recorder.events.empty());
        // Only the first and last entries are fixed, which leaves room for something like "failed"
        // between them.
        EXPECT_EQ(recorder.events.front(), "ack:last");
        EXPECT_EQ(recorder.events.back(), "ended");
        EXPECT_FALSE(client->send(protocol::Ping()));
    }
}

TEST_F(WsClientTest, SendWorksOnlyBetweenConnectAndCloseAndTellsWhenTheSocketHasWrittenIt)
{
    WsClient unconnected(peer.wsUrl(), system);
    EXPECT_FALSE(unconnected.send(protocol::Ping()));

    // A refused send leaves the counters at zero, and there is no local port before a socket
    // exists.
    EXPECT_EQ(unconnected.framesSent(), 0u);
    EXPECT_FALSE(unconnected.writing());
    EXPECT_EQ(unconnected.localPort(), 0);

    auto client = connected(system);
    // The peer tells the socket apart by the port it came from.
    EXPECT_NE(client->localPort(), 0);
    EXPECT_EQ(client->localPort(), server().clientPort());
    QSignalSpy received(&server(), &test::PeerWsConnection::frameReceived);
    const protocol::Ping ping;
    EXPECT_TRUE(client->send(ping));
    ASSERT_TRUE(received.wait(kWaitMs));
    EXPECT_EQ(server().frames().last().json, ping.toJson());

    // The socket writes on its own thread: once it is writing nothing, every frame handed to it
    // counts as written, and the peer gets them all.
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(client->send(protocol::Ping()));
    // One ping from above plus the 40 in the loop.
    EXPECT_EQ(client->framesSent(), 41u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !client->writing(); }, kWaitMs));
    EXPECT_EQ(client->framesWritten(), 41u);
    // Written by the client does not mean read by the peer, so the peer's own count gets a
    // separate wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server().received() == 41; }, kWaitMs));

    Recorder recorder(*client);
    client->close();
    EXPECT_FALSE(client->send(protocol::Ping()));
    EXPECT_EQ(client->framesSent(), 41u) << "a refused frame is not counted";
    // No events have been processed since close(), so ended was emitted from within that call.
    EXPECT_EQ(recorder.ended.count(), 1);
    QSignalSpy closed(&server(), &test::PeerWsConnection::closed);
    ASSERT_TRUE(closed.wait(kWaitMs));
    // Still 41, so the ping refused after close() never reached the peer.
    EXPECT_EQ(server().frames().size(), 41);
}

TEST_F(WsClientTest, ConnectFailsWhenTheSocketIsNotReadyWithinTenSeconds)
{
    test::VirtualTime time;
    // The peer accepts the TCP connection but holds back the WebSocket upgrade, so connect() can
    // only end by its time limit.
    peer.ws().setUpgradeStalled(true);
    QSignalSpy accepted(&peer.ws(), &PeerWsServer::tcpAccepted);
    QSignalSpy gaveUp(&peer.ws(), &PeerWsServer::stalledClosed);
    WsClient client(peer.wsUrl(), time);
    auto outcome = std::make_shared<ConnectOutcome>();
    auto task = runConnect(client, outcome);
    ASSERT_TRUE(accepted.wait(kWaitMs));

    // Stops one millisecond short of the limit. Processing events then lets a resume that was
    // queued too early show itself before done is checked.
    time.advance(WsClient::kReadyLimit - Millis(1));
    QCoreApplication::processEvents();
    EXPECT_FALSE(outcome->done);

    // This last millisecond reaches the limit exactly.
    time.advance(Millis(1));
    ASSERT_TRUE(waitDone(*outcome));
    ASSERT_TRUE(outcome->error);
    EXPECT_EQ(outcome->error->rfind("Connection timed out", 0), 0u) << *outcome->error;
    // The half-open socket was closed. The socket's thread closes it while connect() is still
    // resuming here, so the peer may have seen it go already: a wait counts only what comes later.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !gaveUp.isEmpty(); }, kWaitMs));
    EXPECT_FALSE(client.send(protocol::Ping()));
}

TEST_F(WsClientTest, ConnectFailsWhenTheClientIsClosedOrDiscardedBeforeConnectReturns)
{
    enum class Stop { Close, Destroy };
    // While the upgrade is still pending, or once the socket is ready but before connect() has
    // resumed (its resume is a queued event).
    enum class Moment { Connecting, ReadyNotResumed };
    for (const Moment moment : {Moment::Connecting, Moment::ReadyNotResumed}) {
        for (const Stop stop : {Stop::Close, Stop::Destroy}) {
            SCOPED_TRACE(std::string(moment == Moment::Connecting ? "connecting, " : "ready, ")
                         + (stop == Stop::Close ? "closed" : "destroyed"));
            // Set on every pass, because the peer is shared by all four combinations and the later
            // ones need upgrades to go through again.
            peer.ws().setUpgradeStalled(moment == Moment::Connecting);
            QSignalSpy accepted(&peer.ws(), &PeerWsServer::tcpAccepted);
            auto client = std::make_unique<WsClient>(peer.wsUrl(), system);
            // Captures the client pointer by reference, so the destroying variant empties the
            // test's own unique_ptr.
            auto stopClient = [&] {
                if (stop == Stop::Close)
                    client->close();
                else
                    client.reset();
            };
            AheadOfQueuedEvents ahead(stopClient);
            auto outcome = std::make_shared<ConnectOutcome>();
            auto task = runConnect(*client, outcome);
            if (moment == Moment::Connecting) {
                ASSERT_TRUE(accepted.wait(kWaitMs));
                stopClient();
            } else {
                // When the socket becomes ready, the posted high-priority event stops the client
                // before the queued resume of connect() runs.
                QObject::connect(client.get(), &WsClient::socketReady, &ahead, &AheadOfQueuedEvents::post);
            }
            ASSERT_TRUE(waitDone(*outcome));
            // Even with the client destroyed, the awaiting coroutine must be resumed with an
            // error. If it were left suspended, waitDone() above would time out.
            EXPECT_TRUE(outcome->error);
        }
    }
}

TEST_F(WsClientTest, ARefusedConnectionFailsWithANetworkFailure)
{
    // Listening without a port number makes the system pick a free one. The port is read while the
    // probe still listens, and closing it then leaves nobody there to accept the connection.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    QUrl url = peer.wsUrl();
    url.setPort(probe.serverPort());
    probe.close();

    WsClient client(url, system);
    auto outcome = std::make_shared<ConnectOutcome>();
    auto task = runConnect(client, outcome);
    ASSERT_TRUE(waitDone(*outcome));
    ASSERT_TRUE(outcome->error);
    EXPECT_EQ(outcome->error->rfind("Connection failed: ", 0), 0u) << *outcome->error;
}

TEST_F(WsClientTest, ThePeerAnswersHelloWithTheScriptedWelcome)
{
    // Covers a welcome without a version as well as two different numbers. The missing one must
    // arrive as an empty optional, not as a default number.
    for (const std::optional<int> version : {std::optional<int>(), std::optional<int>(1), std::optional<int>(5)}) {
        SCOPED_TRACE(version ? std::to_string(*version) : std::string("none"));
        peer.ws().setProtocolVersion(version);
        auto client = connected(system);
        std::vector<protocol::Ptr<protocol::ServerToClientMessage>> messages;
        QObject::connect(client.get(), &WsClient::messageReceived, [&](const auto& m) { messages.push_back(m); });
        // The vector keeps the decoded messages and the spy provides the wait. Both listen to the
        // same signal, so front() is filled once the wait succeeds.
        QSignalSpy spy(client.get(), &WsClient::messageReceived);

        Json hello = Json::object();
        hello["type"] = "hello";
        hello["id"] = "h1";
        // The peer takes the user id in its welcome from fakeUserId, which is why u-7 is expected
        // below.
        hello["devAuth"] = Json{{"fakeUserId", "u-7"}, {"displayName", "Ana"}};
        ASSERT_TRUE(client->sendJson(hello));
        ASSERT_TRUE(spy.wait(kWaitMs));

        const auto* welcome = messages.front()->as<protocol::Welcome>();
        ASSERT_NE(welcome, nullptr);
        EXPECT_EQ(welcome->user()->id(), "u-7");
        EXPECT_EQ(welcome->connectionId(), server().connectionId());
        EXPECT_EQ(welcome->protocolVersion(), version ? std::optional<std::int64_t>(*version) : std::nullopt);
        client->close();
    }
}

} // namespace
} // namespace fc
