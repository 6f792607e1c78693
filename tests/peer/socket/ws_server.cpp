/*
 * Runs the room-session server: TCP sockets are upgraded to WebSocket connections, and each
 * incoming frame is recorded, announced by signals and then dispatched to the handler for its
 * type. Connections belong to the server and stay in its list after they close, while the sockets
 * are held through pointers that can go null. Outgoing frames, closes and drops tell the send
 * observer first, and sendNow() is the path that skips it. Scripted settings on the server, such
 * as delays, limits and checks, are read at the moment a frame or socket is handled.
 */
#include "peer/socket/ws_server.h"

#include <QDateTime>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>
#include <cstdio>

namespace fc::test {

namespace {

// Keeps arrival order. An empty type selects binary frames, text that is not JSON and JSON without
// a text "type".
QList<PeerFrame> framesOf(const QList<PeerFrame>& frames, const std::string& type)
{
    QList<PeerFrame> out;
    for (const auto& frame : frames) {
        if (frame.type == type)
            out.append(frame);
    }
    return out;
}

} // namespace

// ---- PeerWsConnection ---------------------------------------------------------------------------

PeerWsConnection::PeerWsConnection(PeerWsServer& server, QWebSocket* socket, int index)
    : QObject(&server)
    , m_server(server)
    , m_socket(socket)
    , m_index(index)
    , m_connectionId("conn-" + std::to_string(index))
    , m_clientPort(socket->peerPort())
{
    // The socket now dies with this object, and `m_socket` turns null by itself if it goes
    // earlier.
    socket->setParent(this);
    connect(socket, &QWebSocket::textMessageReceived, this, &PeerWsConnection::onText);
    connect(socket, &QWebSocket::binaryMessageReceived, this, &PeerWsConnection::onBinary);
    // The connection's own signal comes before the server's. Nothing is removed from the server's
    // list here, so frames and index stay readable.
    connect(socket, &QWebSocket::disconnected, this, [this] {
        emit closed();
        emit m_server.connectionClosed(this);
    });
}

bool PeerWsConnection::isOpen() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

QUrl PeerWsConnection::requestUrl() const
{
    return m_socket ? m_socket->requestUrl() : QUrl();
}

QList<PeerFrame> PeerWsConnection::framesOfType(const std::string& type) const
{
    return framesOf(m_frames, type);
}

void PeerWsConnection::sendText(const QString& text)
{
    // Raw text is not parsed, so the observer gets an empty type whatever the text holds. The
    // observer's own sends must leave before this one, hence the call ahead of sendNow().
    if (m_server.m_sendObserver && isOpen())
        m_server.m_sendObserver(*this, std::string());
    sendNow(text);
}

// On a closed socket the text is dropped silently; callers get no error.
void PeerWsConnection::sendNow(const QString& text)
{
    if (isOpen())
        m_socket->sendTextMessage(text);
}

void PeerWsConnection::sendJson(const Json& value)
{
    if (m_server.m_sendObserver && isOpen()) {
        // A value that is no object, or whose "type" is not text, is announced with an empty type.
        const auto type = value.is_object() ? value.find("type") : value.end();
        m_server.m_sendObserver(*this, value.is_object() && type != value.end() && type->is_string() ? type->get<std::string>() : std::string());
    }
    sendNow(QString::fromStdString(protocol::field::dump(value)));
}

// Growth is added lazily, when a command arrives, so no timer is needed. With a burst of 5 and 2
// per second, five commands at once leave 0; one 250 ms later finds 0.5 and is refused, and
// another 250 ms after that finds 1 and passes.
bool PeerWsConnection::takeCommand()
{
    const auto& limit = m_server.m_commandLimit;
    if (!limit)
        return true;
    // A bucket that fills at the steady rate up to the burst.
    const Millis now = limit->clock->now();
    // The initial -1 marks a bucket never used, which starts full. Later values cannot fall below
    // 0, because 1 is taken only when at least 1 is there.
    if (m_allowance < 0)
        m_allowance = limit->burst;
    else
        m_allowance = std::min(limit->burst, m_allowance + static_cast<double>((now - m_allowanceAt).count()) * limit->perSecond / 1000.0);
    // Moved on even when the command is refused: the growth up to `now` is already in the
    // allowance and would otherwise be counted twice.
    m_allowanceAt = now;
    if (m_allowance < 1)
        return false;
    m_allowance -= 1;
    return true;
}

void PeerWsConnection::sendBinary(const QByteArray& bytes)
{
    if (m_server.m_sendObserver && isOpen())
        m_server.m_sendObserver(*this, std::string());
    if (isOpen())
        m_socket->sendBinaryMessage(bytes);
}

void PeerWsConnection::sendTextAfter(std::chrono::milliseconds delay, const QString& text)
{
    // With `this` as context the timer is cancelled if the connection is deleted; if the socket
    // has merely closed by then, the text is dropped.
    QTimer::singleShot(delay, this, [this, text] { sendText(text); });
}

void PeerWsConnection::close(QWebSocketProtocol::CloseCode code, const QString& reason)
{
    // What a model still holds back for the connection goes out before the end.
    if (m_server.m_sendObserver && isOpen())
        m_server.m_sendObserver(*this, std::string());
    if (m_socket)
        m_socket->close(code, reason);
}

void PeerWsConnection::drop()
{
    if (m_server.m_sendObserver && isOpen())
        m_server.m_sendObserver(*this, std::string());
    if (m_socket) {
        // What was pushed before still goes out; only the close handshake is skipped.
        m_socket->flush();
        m_socket->abort();
    }
}

// The order matters to listeners. While the welcome goes out, the send observer still sees
// welcomed() as false; by the time welcomedNow() is emitted, both the flag and the user id are
// set. The flag is set even if the socket had already closed and nothing was sent.
void PeerWsConnection::sendWelcome(const Json& user)
{
    Json welcome = Json::object();
    welcome["type"] = "welcome";
    welcome["user"] = user;
    welcome["serverTime"] = QDateTime::currentMSecsSinceEpoch();
    welcome["connectionId"] = m_connectionId;
    if (m_server.m_protocolVersion)
        welcome["protocolVersion"] = *m_server.m_protocolVersion;
    sendJson(welcome);
    m_welcomed = true;
    const auto id = user.find("id");
    m_userId = id != user.end() && id->is_string() ? id->get<std::string>() : std::string();
    emit welcomedNow();
}

// JSON that is not an object keeps its decoded value but has an empty type, so it is recorded and
// announced yet reaches no handler.
void PeerWsConnection::onText(const QString& text)
{
    PeerFrame frame;
    frame.connection = m_index;
    frame.bytes = text.toUtf8();
    try {
        Json value = protocol::field::parse(frame.bytes.toStdString());
        if (value.is_object()) {
            const auto type = value.find("type");
            if (type != value.end() && type->is_string())
                frame.type = type->get<std::string>();
        }
        frame.json = std::move(value);
    } catch (const protocol::DecodeError&) {
        // Recorded as it came; a client that sends non-JSON is exactly what a test wants to see.
    }
    record(std::move(frame));
}

void PeerWsConnection::onBinary(const QByteArray& bytes)
{
    PeerFrame frame;
    frame.connection = m_index;
    frame.binary = true;
    frame.bytes = bytes;
    record(std::move(frame));
}

void PeerWsConnection::record(PeerFrame frame)
{
    // Counted and stored before the signals, so a slot that reads frames() or received() already
    // finds this frame.
    ++m_received;
    if (m_server.m_keepFrames) {
        m_frames.append(frame);
        m_server.m_frames.append(frame);
    }
    // If a slot of the server's signal deletes this connection, the pointer turns null and the
    // dispatch, which needs the connection, is skipped.
    QPointer<PeerWsConnection> self(this);
    emit frameReceived(frame);
    emit m_server.frameReceived(this, frame);
    if (self)
        m_server.dispatch(*this, frame);
}

// ---- PeerWsServer -------------------------------------------------------------------------------

PeerWsServer::PeerWsServer(QObject* parent)
    : QObject(parent)
    , m_listener(new QTcpServer(this))
    , m_upgrader(new QWebSocketServer(QStringLiteral("floorcast-test-peer"), QWebSocketServer::NonSecureMode, this))
{
    connect(m_listener, &QTcpServer::newConnection, this, &PeerWsServer::onNewTcp);
    connect(m_upgrader, &QWebSocketServer::newConnection, this, &PeerWsServer::onUpgraded);
    m_handlers["hello"] = [this](PeerWsConnection& connection, const Json& hello) { answerHello(connection, hello); };
}

PeerWsServer::~PeerWsServer()
{
    // Sockets first: their disconnect signals must not reach a half-destroyed server.
    for (auto* connection : std::as_const(m_connections)) {
        // Two links are cut: signals from the connection to the server, then those of the socket,
        // whose "disconnected" would otherwise emit through the server. Deleting a connection also
        // takes it out of the server's QObject children, so it is not deleted a second time.
        connection->disconnect(this);
        if (connection->m_socket)
            connection->m_socket->disconnect();
        delete connection;
    }
    m_connections.clear();
}

bool PeerWsServer::listen(const QHostAddress& address, quint16 port)
{
    return m_listener->listen(address, port);
}

bool PeerWsServer::isListening() const
{
    return m_listener->isListening();
}

quint16 PeerWsServer::port() const
{
    return m_listener->serverPort();
}

QHostAddress PeerWsServer::address() const
{
    return m_listener->serverAddress();
}

QUrl PeerWsServer::url() const
{
    QUrl url;
    url.setScheme(QStringLiteral("ws"));
    url.setHost(address().toString());
    url.setPort(port());
    url.setPath(path());
    return url;
}

void PeerWsServer::acceptSocket(QTcpSocket* socket)
{
    emit tcpAccepted();
    if (m_upgradeStalled) {
        // Held open and unread: the client's upgrade request is never answered.
        socket->setParent(this);
        // Held weakly: the list keeps its entry when a socket is deleted, so readers test for
        // null.
        m_stalled.append(socket);
        connect(socket, &QTcpSocket::disconnected, this, &PeerWsServer::stalledClosed);
        return;
    }
    m_upgrader->handleConnection(socket);
}

void PeerWsServer::setHandler(const std::string& type, Handler handler)
{
    // Once a type's handler is removed, its messages are still recorded and announced but get no
    // answer.
    if (handler)
        m_handlers[type] = std::move(handler);
    else
        m_handlers.erase(type);
}

QList<PeerFrame> PeerWsServer::framesOfType(const std::string& type) const
{
    return framesOf(m_frames, type);
}

int PeerWsServer::stalledUpgrades() const
{
    int count = 0;
    for (const auto& socket : m_stalled) {
        if (socket && socket->state() == QAbstractSocket::ConnectedState)
            ++count;
    }
    return count;
}

// Measures the text with an empty padding first, then fills the gap. Each "x" needs no escaping
// and adds exactly one UTF-16 unit, so a base of 40 units and a target of 100 gives 60 of them.
QString PeerWsServer::paddedText(const Json& message, qsizetype units)
{
    Json padded = message;
    padded["padding"] = "";
    const QString base = QString::fromStdString(protocol::field::dump(padded));
    Q_ASSERT(base.size() <= units);
    padded["padding"] = std::string(static_cast<std::size_t>(units - base.size()), 'x');
    return QString::fromStdString(protocol::field::dump(padded));
}

// The listener closes first, so no new client gets in while the others are sent away. Stalled
// sockets never became WebSockets and have no close handshake, so they are aborted.
void PeerWsServer::shutdown()
{
    m_listener->close();
    for (auto* connection : std::as_const(m_connections))
        connection->close(QWebSocketProtocol::CloseCodeGoingAway);
    for (const auto& socket : std::as_const(m_stalled)) {
        if (socket)
            socket->abort();
    }
}

void PeerWsServer::onNewTcp()
{
    while (QTcpSocket* socket = m_listener->nextPendingConnection())
        acceptSocket(socket);
}

void PeerWsServer::onUpgraded()
{
    while (QWebSocket* socket = m_upgrader->nextPendingConnection()) {
        // Indexes start at 1 and stay unique because the list never shrinks before the destructor;
        // removing closed connections from it would hand out the same "conn-N" twice.
        auto* connection = new PeerWsConnection(*this, socket, static_cast<int>(m_connections.size()) + 1);
        // A connection on a wrong path still takes an index, joins the list and is announced.
        if (socket->requestUrl().path() != path()) {
            // Only "/ws" speaks the room session.
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("unknown path"));
        }
        // Set before connectionOpened, so a slot can override the default for this one connection.
        connection->setSilent(m_silentByDefault);
        m_connections.append(connection);
        emit connectionOpened(connection);
    }
}

// A frame passes its gates in a fixed order: silence, a known handler, the welcome, the command
// limit, the frame check. A type without a handler is therefore ignored, not refused, and costs no
// allowance. A non-empty type implies a decoded JSON object, which is why `frame.json` is
// dereferenced without a test.
void PeerWsServer::dispatch(PeerWsConnection& connection, const PeerFrame& frame)
{
    if (connection.isSilent() || frame.type.empty())
        return;
    const auto handler = m_handlers.find(frame.type);
    if (handler == m_handlers.end())
        return;
    const auto refuse = [&](const char* code, const std::string& text) {
        Json error = Json::object();
        error["type"] = "error";
        if (const auto id = frame.json->find("id"); id != frame.json->end() && id->is_string())
            error["id"] = *id;
        error["code"] = code;
        error["message"] = text;
        connection.sendJson(error);
    };
    const bool free = frame.type == "hello" || frame.type == "ping";
    // Checked ahead of the limit, so a message refused here uses up no command. Exempt types skip
    // this gate but still count against the limit.
    if (m_welcomeRequired && !connection.welcomed() && !free && !m_welcomeExempt.contains(frame.type)) {
        refuse("missing_auth", "Sign in first: send \"hello\" with your session.");
        return;
    }
    if (!free && !connection.takeCommand()) {
        refuse("rate_limited", "Too many requests — please wait a moment and try again.");
        return;
    }
    // The command is already spent at this point: a message that fails the check counts like a
    // handled one.
    if (m_frameCheck) {
        if (const auto refused = m_frameCheck(frame.type, *frame.json)) {
            refuse("schema_violation", *refused);
            return;
        }
    }
    // A copy: the handler may replace itself. A message never ends the server: a handler that fails
    // answers with an error and is logged.
    const Handler run = handler->second;
    try {
        run(connection, *frame.json);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "[peer] the %s message failed: %s\n", frame.type.c_str(), failure.what());
        refuse("server_error", "The server could not handle this message.");
    }
}

// A scripted user wins over whatever the hello says. A "devAuth" without a text id falls back to
// the fixed user, even if it carries a name.
Json PeerWsServer::userFor(const Json& hello) const
{
    if (m_welcomeUser)
        return *m_welcomeUser;
    Json user = Json::object();
    const auto devAuth = hello.find("devAuth");
    if (devAuth != hello.end() && devAuth->is_object()) {
        const auto id = devAuth->find("fakeUserId");
        const auto name = devAuth->find("displayName");
        if (id != devAuth->end() && id->is_string()) {
            user["id"] = *id;
            user["displayName"] = (name != devAuth->end() && name->is_string()) ? *name : *id;
            return user;
        }
    }
    user["id"] = "dev-user";
    user["displayName"] = "Dev user";
    return user;
}

void PeerWsServer::answerHello(PeerWsConnection& connection, const Json& hello)
{
    if (!m_autoWelcome)
        return;
    const Json user = userFor(hello);
    if (m_welcomeDelay.count() <= 0) {
        connection.sendWelcome(user);
        return;
    }
    // The user is settled now, so changing the scripted user during the delay does not alter this
    // welcome. Silence is tested again when the timer fires, since a test may have silenced the
    // connection meanwhile, and deleting the connection cancels the timer.
    QTimer::singleShot(m_welcomeDelay, &connection, [connection = &connection, user] {
        if (!connection->isSilent())
            connection->sendWelcome(user);
    });
}

} // namespace fc::test
