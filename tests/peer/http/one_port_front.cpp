/*
 * Sorts incoming TCP connections between two servers by looking at the start of their first
 * request. A socket passes from onNewConnection through onReadable to handOver, and sits in
 * m_waiting for as long as its head is incomplete. It leaves that list when it is handed over,
 * when it disconnects or when shutdown drops it. Once handed over, the front keeps no connection
 * to its signals and no ownership of it.
 */
#include "peer/http/one_port_front.h"

#include "peer/http/http_server.h"
#include "peer/socket/ws_server.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace fc::test {

namespace {

// A head longer than this is no request either half would take; the HTTP half answers it.
constexpr qsizetype kMaxHeadBytes = 64 * 1024;

struct RequestLine {
    QByteArray method;
    QByteArray path;
};

// Missing words leave their fields empty, so "GET" alone gives an empty path, while "GET /ws?x=1
// HTTP/1.1" gives "GET" and "/ws". A head without header lines holds no line break, and is then
// taken whole as the request line.
RequestLine requestLineOf(const QByteArray& head)
{
    const qsizetype lineEnd = head.indexOf("\r\n");
    const QList<QByteArray> words = (lineEnd < 0 ? head : head.left(lineEnd)).split(' ');
    RequestLine line;
    if (words.size() >= 1)
        line.method = words[0];
    if (words.size() >= 2) {
        const qsizetype query = words[1].indexOf('?');
        line.path = query < 0 ? words[1] : words[1].left(query);
    }
    return line;
}

// Starts at index 1 to skip the request line. Splitting at '\n' leaves a '\r' at the end of each
// line, which trimmed() removes from the last value.
bool asksForWebSocket(const QByteArray& head)
{
    const QList<QByteArray> lines = head.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        const qsizetype colon = line.indexOf(':');
        if (colon < 0 || line.left(colon).trimmed().toLower() != "upgrade")
            continue;
        // "Upgrade" may list several protocols.
        for (const QByteArray& protocol : line.mid(colon + 1).split(',')) {
            if (protocol.trimmed().toLower() == "websocket")
                return true;
        }
    }
    return false;
}

} // namespace

OnePortFront::OnePortFront(PeerWsServer& ws, PeerHttpServer& http, QObject* parent)
    : QObject(parent)
    , m_ws(ws)
    , m_http(http)
    , m_listener(new QTcpServer(this))
{
    connect(m_listener, &QTcpServer::newConnection, this, &OnePortFront::onNewConnection);
}

OnePortFront::~OnePortFront()
{
    // The waiting sockets are children; they must not call back into a half-destroyed front.
    for (const auto& socket : std::as_const(m_waiting)) {
        if (socket)
            socket->disconnect(this);
    }
}

bool OnePortFront::listen(const QHostAddress& address, quint16 port)
{
    return m_listener->listen(address, port);
}

bool OnePortFront::isListening() const
{
    return m_listener->isListening();
}

quint16 OnePortFront::port() const
{
    return m_listener->serverPort();
}

QHostAddress OnePortFront::address() const
{
    return m_listener->serverAddress();
}

// The port is read from the listener, so after listen() with port 0 the URL carries the port
// really bound; build it only once listening has succeeded.
QUrl OnePortFront::wsUrl() const
{
    QUrl url;
    url.setScheme(QStringLiteral("ws"));
    url.setHost(address().toString());
    url.setPort(port());
    url.setPath(PeerWsServer::path());
    return url;
}

QString OnePortFront::httpBaseUrl() const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(address().toString());
    url.setPort(port());
    return url.toString();
}

void OnePortFront::shutdown()
{
    m_listener->close();
    const auto waiting = std::exchange(m_waiting, {});
    for (const auto& socket : waiting) {
        if (socket) {
            // abort() can emit disconnected at once, and the handler for it would schedule a
            // second deletion; cutting the connection first leaves the cleanup to this loop.
            socket->disconnect(this);
            socket->abort();
            socket->deleteLater();
        }
    }
}

OnePortFront::Half OnePortFront::route(const QByteArray& head)
{
    const RequestLine line = requestLineOf(head);
    if (line.method == "GET" && line.path == PeerWsServer::path().toLatin1() && asksForWebSocket(head))
        return Half::WebSocket;
    return Half::Http;
}

void OnePortFront::onNewConnection()
{
    while (QTcpSocket* socket = m_listener->nextPendingConnection()) {
        // The listener owns its pending sockets until they get a new parent.
        socket->setParent(this);
        m_waiting.append(socket);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_waiting.removeAll(socket);
            socket->deleteLater();
        });
        // Bytes that came in before readyRead was connected raise no signal of their own, so a
        // request that is already complete would wait for more data.
        if (socket->bytesAvailable() > 0)
            onReadable(socket);
    }
}

void OnePortFront::onReadable(QTcpSocket* socket)
{
    // Peeked, not read: the half that takes the socket reads the whole request itself.
    const QByteArray seen = socket->peek(kMaxHeadBytes + 1);
    const qsizetype headEnd = seen.indexOf("\r\n\r\n");
    if (headEnd >= 0)
        handOver(socket, seen.left(headEnd));
    else if (seen.size() > kMaxHeadBytes)
        handOver(socket, seen);
}

void OnePortFront::handOver(QTcpSocket* socket, const QByteArray& head)
{
    // The front lets go before either half sees the socket, so later reads and the disconnect no
    // longer reach its handlers, and destroying the front does not delete the socket.
    m_waiting.removeAll(socket);
    socket->disconnect(this);
    socket->setParent(nullptr);
    const Half half = route(head);
    const RequestLine line = requestLineOf(head);
    if (half == Half::WebSocket)
        m_ws.acceptSocket(socket);
    else
        m_http.acceptSocket(socket);
    emit handedOver(half, line.method, line.path);
}

} // namespace fc::test
