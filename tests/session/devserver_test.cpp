// The development server's front: the HTTP half and the room session answer on one loopback port,
// and the room session welcomes the users of the session tokens the sign-in routes issued.
#include "peer/http/http_server.h"
#include "peer/http/one_port_front.h"
#include "peer/socket/session_token_hello.h"
#include "peer/http/signin_routes.h"
#include "peer/socket/ws_server.h"

#include "protocol/json_fields.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace fc {
namespace devserver_test { // a batched build compiles this file with others
namespace {

using protocol::Json;
namespace field = protocol::field;

// A wait that runs out only ends its event loop; the test then fails on the missing answer, not on
// the timer.
constexpr int kWaitMs = 5000;

// Status 0 with an empty body stands for a request that did not finish in time. A reply that
// finished without an HTTP status also gives 0, because an invalid attribute converts to 0.
struct HttpResult {
    int status = 0;
    QByteArray body;
};

class DevServerFront : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::acceptSessionTokens(m_ws, m_signIn);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
        // front that does not listen.
        ASSERT_TRUE(m_front.listen());
    }

    HttpResult send(const QByteArray& method, const QString& path, const QByteArray& body = {})
    {
        QNetworkRequest request(QUrl(m_front.httpBaseUrl() + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        QNetworkReply* reply = m_network.sendCustomRequest(request, method, body);
        // The nested loop turns the asynchronous request into a blocking call while Qt goes on
        // delivering events on this thread.
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // The loop is the timer's context, so a timer left over after an early finish is dropped
        // with it.
        QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
        loop.exec();
        HttpResult result;
        if (reply->isFinished()) {
            result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            result.body = reply->readAll();
        }
        // Deleted in a later event loop pass; until then the manager is its parent, so it cannot
        // outlive the fixture.
        reply->deleteLater();
        return result;
    }

    // Opens a room session on the front's port, sends `hello` and returns the first answer.
    std::optional<Json> answerTo(const Json& hello)
    {
        // The loop is declared last and so destroyed first. It is the context of the handlers
        // below, so closing the socket at the end of this method can no longer reach a handler
        // that writes to answer.
        QWebSocket socket;
        std::optional<Json> answer;
        QEventLoop loop;
        // A text sent before the connection stands would be lost, so the hello waits for
        // connected.
        QObject::connect(&socket, &QWebSocket::connected, &loop,
                         [&] { socket.sendTextMessage(QString::fromStdString(field::dump(hello))); });
        QObject::connect(&socket, &QWebSocket::textMessageReceived, &loop, [&](const QString& text) {
            answer = field::parse(text.toStdString());
            loop.quit();
        });
        // A session closed without an answer ends the wait at once and gives nullopt.
        QObject::connect(&socket, &QWebSocket::disconnected, &loop, &QEventLoop::quit);
        QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
        socket.open(m_front.wsUrl());
        loop.exec();
        return answer;
    }

    // The order matters: the routes and the front are built from members above them, and
    // destruction in reverse takes the front down before its two halves.
    test::PeerWsServer m_ws;
    test::PeerHttpServer m_http;
    test::PeerSignInRoutes m_signIn{m_http};
    test::OnePortFront m_front{m_ws, m_http};
    QNetworkAccessManager m_network;
};

// Token and development identity are independent, so a hello can carry both, one or neither. The
// id is fixed because the error cases check that the answer quotes it.
Json hello(std::optional<std::string> token, std::optional<std::string> devUserId = std::nullopt)
{
    Json message = Json::object();
    field::put(message, "type", "hello");
    field::put(message, "id", "hello-1");
    if (token) {
        Json auth = Json::object();
        field::put(auth, "sessionToken", *token);
        field::put(message, "auth", auth);
    }
    if (devUserId) {
        Json dev = Json::object();
        field::put(dev, "fakeUserId", *devUserId);
        field::put(dev, "displayName", "Dev " + *devUserId);
        field::put(message, "devAuth", dev);
    }
    return message;
}

TEST_F(DevServerFront, ServesRestAndRoomSessionOnOnePort)
{
    const HttpResult latest = send("GET", QStringLiteral("/api/releases/latest?platform=linux"));
    EXPECT_EQ(latest.status, 200);
    EXPECT_TRUE(latest.body.contains("\"version\"")) << latest.body.constData();

    const auto answer = answerTo(hello(std::nullopt, "lea"));
    ASSERT_TRUE(answer);
    EXPECT_EQ(field::requiredText(*answer, "type"), "welcome");
    EXPECT_EQ(field::requiredText(field::requiredRawObject(*answer, "user"), "id"), "lea");

    // Each half saw exactly its own request.
    ASSERT_EQ(m_http.requests().size(), 1);
    // The recorded path comes without the query that was sent with it.
    EXPECT_EQ(m_http.requests()[0].rawPath, "/api/releases/latest");
    EXPECT_EQ(m_ws.connections().size(), 1);
}

TEST_F(DevServerFront, UpgradeToAnotherPathIsAnHttpRequest)
{
    // A WebSocket upgrade that does not ask for the room session is no session at all.
    QTcpSocket socket;
    QByteArray answer;
    QEventLoop loop;
    // The answer may arrive in pieces, so it is gathered until the blank line that ends the
    // headers.
    QObject::connect(&socket, &QTcpSocket::readyRead, &loop, [&] {
        answer += socket.readAll();
        if (answer.contains("\r\n\r\n"))
            loop.quit();
    });
    QObject::connect(&socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
    socket.connectToHost(m_front.address(), m_front.port());
    // Written before the connection stands: QTcpSocket buffers the bytes and sends them once
    // connected. The handshake headers are complete, so the path is what keeps this from becoming
    // a session.
    socket.write("GET /elsewhere HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                 "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
    loop.exec();

    EXPECT_TRUE(answer.startsWith("HTTP/1.1 404")) << answer.constData();
    ASSERT_EQ(m_http.requests().size(), 1);
    EXPECT_EQ(m_http.requests()[0].rawPath, "/elsewhere");
    EXPECT_TRUE(m_ws.connections().isEmpty());
}

TEST_F(DevServerFront, HelloIsWelcomedAsItsTokensUser)
{
    // Signed in over the same port, as a client would.
    const HttpResult signedIn =
        send("POST", QStringLiteral("/api/auth/sign-in"), R"({"provider":"apple","idToken":"apple-identity-token"})");
    ASSERT_EQ(signedIn.status, 200) << signedIn.body.constData();
    const std::string token = field::requiredText(field::parse(signedIn.body.toStdString()), "sessionToken");

    struct Case {
        const char* name;
        Json hello;
        const char* type;
        std::optional<std::string> userId;
        std::optional<std::string> code;
    };
    // The first hello names no user, so "apple-ben" has to come from the sign-in above: a token
    // issued by the HTTP half is known to the room session.
    const Case cases[] = {
        {"issued token", hello(token), "welcome", "apple-ben", std::nullopt},
        {"unknown token", hello("tok-unknown"), "error", std::nullopt, "invalid_session"},
        // A token wins over a development identity sent alongside it.
        {"unknown token with devAuth", hello("tok-unknown", "lea"), "error", std::nullopt, "invalid_session"},
        {"development hello", hello(std::nullopt, "lea"), "welcome", "lea", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto answer = answerTo(c.hello);
        ASSERT_TRUE(answer);
        EXPECT_EQ(field::requiredText(*answer, "type"), c.type);
        // Welcome rows set userId and error rows set code, so each row checks the fields its type
        // of answer carries.
        if (c.userId) {
            EXPECT_EQ(field::requiredText(field::requiredRawObject(*answer, "user"), "id"), *c.userId);
        }
        if (c.code) {
            EXPECT_EQ(field::optionalText(*answer, "code"), c.code);
            EXPECT_EQ(field::optionalText(*answer, "id"), "hello-1");
        }
    }
}

} // namespace
} // namespace devserver_test
} // namespace fc
