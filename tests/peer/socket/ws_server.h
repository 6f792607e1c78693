#pragma once
// The WebSocket half of the test peer: a real room-session server on loopback.
//
// It accepts sockets on its own TCP listener (or sockets handed over by a front that shares one
// port with the HTTP half), upgrades them at "/ws", answers "hello" with a "welcome", records every
// frame it receives, and lets a test script the rest: push any frame (valid, invalid, binary, of any
// size), delay, go silent, stall the upgrade, close cleanly or drop the connection.
//
// Later behaviour (the room model, more answers) plugs in through setHandler() per message type,
// so tests never need to subclass or patch the server.

#include "protocol/json_fields.h"
#include "util/time/clock.h"

#include <QAbstractSocket>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWebSocketProtocol>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

class QTcpServer;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

namespace fc::test {

using protocol::Json;

// One frame the peer received from a client.
struct PeerFrame {
    int connection = 0;        // PeerWsConnection::index() of the socket it came on
    bool binary = false;
    QByteArray bytes;          // the payload as sent (UTF-8 for text frames)
    std::optional<Json> json;  // the decoded JSON value, when the text is JSON
    std::string type;          // the "type" of a JSON object frame, else empty

    QString text() const { return QString::fromUtf8(bytes); }
};

class PeerWsServer;

// One accepted client socket. Lives as long as the server, so its frames stay readable after it
// closed.
class PeerWsConnection : public QObject {
    Q_OBJECT
public:
    int index() const { return m_index; }
    // The connection id this socket is welcomed with ("conn-1", "conn-2", ...).
    const std::string& connectionId() const { return m_connectionId; }
    bool isOpen() const;
    QUrl requestUrl() const;
    // The client's port, as this socket saw it come in (kept after the socket closed).
    quint16 clientPort() const { return m_clientPort; }
    const QList<PeerFrame>& frames() const { return m_frames; }
    QList<PeerFrame> framesOfType(const std::string& type) const;
    // Every frame received on this socket, kept or not.
    qsizetype received() const { return m_received; }
    // Set by the default "hello" handler.
    bool welcomed() const { return m_welcomed; }
    // The id of the user the socket was welcomed as (empty before the welcome).
    const std::string& userId() const { return m_userId; }

    // Pushing frames. Text goes out exactly as given (invalid JSON, a list, anything).
    void sendText(const QString& text);
    void sendJson(const Json& value);
    void sendBinary(const QByteArray& bytes);
    // The same, after `delay` of real time (the peer runs on real time; the client under test may not).
    void sendTextAfter(std::chrono::milliseconds delay, const QString& text);

    // While silent the peer sends nothing on its own (no welcome, no handler answers); frames the test
    // pushes explicitly still go out.
    void setSilent(bool silent) { m_silent = silent; }
    bool isSilent() const { return m_silent; }

    // A clean close: close frame with the code, then the TCP close.
    void close(QWebSocketProtocol::CloseCode code = QWebSocketProtocol::CloseCodeNormal, const QString& reason = {});
    // An abrupt end: the TCP connection is cut without a close frame.
    void drop();

    // Sends the scripted welcome now (used by the "hello" handler; tests may call it directly).
    void sendWelcome(const Json& user);

signals:
    void frameReceived(const fc::test::PeerFrame& frame);
    void closed();
    // Right after the welcome went out.
    void welcomedNow();

private:
    friend class PeerWsServer;
    PeerWsConnection(PeerWsServer& server, QWebSocket* socket, int index);
    void onText(const QString& text);
    void onBinary(const QByteArray& bytes);
    void record(PeerFrame frame);
    // Sends without telling the server's send observer (which itself sends through here).
    void sendNow(const QString& text);
    // Takes one of the connection's commands from its allowance; false when none is left.
    bool takeCommand();

    PeerWsServer& m_server;
    QPointer<QWebSocket> m_socket;
    int m_index;
    std::string m_connectionId;
    quint16 m_clientPort;
    QList<PeerFrame> m_frames;
    qsizetype m_received = 0;
    bool m_silent = false;
    bool m_welcomed = false;
    std::string m_userId;
    // The commands it may still send now, and when the allowance last grew.
    double m_allowance = -1;
    Millis m_allowanceAt{0};
};

class PeerWsServer : public QObject {
    Q_OBJECT
public:
    // Called for every JSON object frame of its "type" (the frame is already recorded).
    using Handler = std::function<void(PeerWsConnection& connection, const Json& message)>;

    explicit PeerWsServer(QObject* parent = nullptr);
    ~PeerWsServer() override;

    // Listens on its own TCP port (0 picks a free one). False when the port cannot be bound.
    bool listen(const QHostAddress& address = QHostAddress::LocalHost, quint16 port = 0);
    bool isListening() const;
    quint16 port() const;
    QHostAddress address() const;
    // "ws://<address>:<port>/ws".
    QUrl url() const;
    // The path the server upgrades; other paths are closed at once (policy violation).
    static QString path() { return QStringLiteral("/ws"); }

    // Takes over a TCP socket whose HTTP upgrade request has not been read yet (for a front that
    // serves HTTP and WebSocket on one port). Ownership passes to the server.
    void acceptSocket(QTcpSocket* socket);

    // ---- script ----------------------------------------------------------------------------------
    // "protocolVersion" of the welcome; none leaves the key out (which clients read as 1).
    void setProtocolVersion(std::optional<int> version) { m_protocolVersion = version; }
    std::optional<int> protocolVersion() const { return m_protocolVersion; }
    // The "user" of the welcome. Without one, a development hello's fakeUserId and displayName are
    // used, else a fixed development user.
    void setWelcomeUser(std::optional<Json> user) { m_welcomeUser = std::move(user); }
    // Answer "hello" with a welcome at all, and after how long (real time).
    void setAutoWelcome(bool on) { m_autoWelcome = on; }
    void setWelcomeDelay(std::chrono::milliseconds delay) { m_welcomeDelay = delay; }
    // New connections start silent (see PeerWsConnection::setSilent).
    void setSilentByDefault(bool silent) { m_silentByDefault = silent; }
    // Accept the TCP connection but never answer the upgrade request (a server that hangs).
    void setUpgradeStalled(bool stalled) { m_upgradeStalled = stalled; }
    // With false no frame is kept for frames() (a long-running server); frameReceived still
    // announces each one.
    void setKeepFrames(bool keep) { m_keepFrames = keep; }
    // Checks every message that has a handler before it runs: the text of a refusal, sent as an
    // "error" with the code "schema_violation" that quotes the message's id, or none to handle it.
    using FrameCheck = std::function<std::optional<std::string>(const std::string& type, const Json& message)>;
    void setFrameCheck(FrameCheck check) { m_frameCheck = std::move(check); }
    // How many commands one connection may send: `burst` at once, and `perSecond` more for every
    // second after (measured on `clock`, which must outlive the server). A command beyond it is
    // answered with an "error" of the code "rate_limited" that quotes its id, and is not handled.
    // "hello" and "ping" never count. None (the default): no limit.
    struct CommandLimit {
        double burst;
        double perSecond;
        const Clock* clock;
    };
    void setCommandLimit(std::optional<CommandLimit> limit) { m_commandLimit = limit; }
    // With true, a connection that has not been welcomed may send only "hello", "ping" and the
    // types `exempt` names; anything else is answered with an "error" of the code "missing_auth".
    void setWelcomeRequired(bool required, std::set<std::string> exempt = {})
    {
        m_welcomeRequired = required;
        m_welcomeExempt = std::move(exempt);
    }
    // Told of every frame about to go out on a connection (its "type", empty for text that is no
    // JSON object), and of its close or drop, before it happens: a model that holds back changes for
    // that connection sends them first, so frames keep the order in which their causes happened.
    using SendObserver = std::function<void(PeerWsConnection& connection, const std::string& type)>;
    void setSendObserver(SendObserver observer) { m_sendObserver = std::move(observer); }
    // Installs (or with an empty function removes) the handler of one client message type.
    // "hello" has a default handler that sends the welcome; replacing it replaces that answer.
    void setHandler(const std::string& type, Handler handler);

    // ---- observation -----------------------------------------------------------------------------
    const QList<PeerWsConnection*>& connections() const { return m_connections; }
    PeerWsConnection* lastConnection() const { return m_connections.isEmpty() ? nullptr : m_connections.last(); }
    // Every frame of every connection, in arrival order.
    const QList<PeerFrame>& frames() const { return m_frames; }
    QList<PeerFrame> framesOfType(const std::string& type) const;
    // TCP connections whose upgrade is held back by setUpgradeStalled.
    int stalledUpgrades() const;

    // Builds the text of `message` padded (through an extra "padding" key, which readers ignore) to
    // exactly `units` UTF-16 code units. `message` must be a JSON object small enough to fit.
    static QString paddedText(const Json& message, qsizetype units);

    // Closes every connection cleanly and stops listening.
    void shutdown();

signals:
    void tcpAccepted();
    // A client gave up on a stalled upgrade and closed its TCP connection.
    void stalledClosed();
    void connectionOpened(fc::test::PeerWsConnection* connection);
    void frameReceived(fc::test::PeerWsConnection* connection, const fc::test::PeerFrame& frame);
    void connectionClosed(fc::test::PeerWsConnection* connection);

private:
    friend class PeerWsConnection;
    void onNewTcp();
    void onUpgraded();
    void dispatch(PeerWsConnection& connection, const PeerFrame& frame);
    void answerHello(PeerWsConnection& connection, const Json& hello);
    Json userFor(const Json& hello) const;

    QTcpServer* m_listener;
    QWebSocketServer* m_upgrader;
    QList<QPointer<QTcpSocket>> m_stalled;
    QList<PeerWsConnection*> m_connections;
    QList<PeerFrame> m_frames;
    std::map<std::string, Handler> m_handlers;
    FrameCheck m_frameCheck;
    SendObserver m_sendObserver;
    std::optional<CommandLimit> m_commandLimit;
    bool m_welcomeRequired = false;
    std::set<std::string> m_welcomeExempt;

    std::optional<int> m_protocolVersion = 5;
    std::optional<Json> m_welcomeUser;
    bool m_autoWelcome = true;
    std::chrono::milliseconds m_welcomeDelay{0};
    bool m_silentByDefault = false;
    bool m_upgradeStalled = false;
    bool m_keepFrames = true;
};

} // namespace fc::test
