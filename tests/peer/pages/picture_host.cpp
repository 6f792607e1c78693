/*
 * Speaks just enough HTTP over raw sockets to serve scripted answers, some of them endless or
 * never finished. The setters fill m_paths; onConnection makes one Connection per accepted socket,
 * and onReadable gathers bytes until the request's headers are complete, copies the path's
 * behaviour and starts the answer. Floods go on through feed, which runs again whenever the socket
 * reports bytes written, while a trickle runs on its own timer. A path has to be scripted before
 * its request is looked up, as an answer already begun keeps its copy.
 */
#include "peer/pages/picture_host.h"

#include <QBuffer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace fc::test {

namespace {

// How much a flood keeps queued on its socket: more is written as the client reads.
constexpr qint64 kFloodQueue = 256 * 1024;

// Without a length the head says "Connection: close", so the body ends where the connection does.
// A length of 0, as in the 404, still writes "Content-Length: 0".
QByteArray head(int status, std::optional<qint64> length, const QByteArray& type)
{
    QByteArray text = "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Not Found") + "\r\n";
    if (!type.isEmpty())
        text += "Content-Type: " + type + "\r\n";
    if (length)
        text += "Content-Length: " + QByteArray::number(*length) + "\r\n";
    else
        text += "Connection: close\r\n";
    return text + "\r\n";
}

} // namespace

struct PeerPictureHost::Connection {
    QTcpSocket* socket = nullptr;
    QByteArray received;
    // Also marks the request as taken: bytes that come later are not parsed as another one.
    QByteArray path; // once a request came
    Behaviour behaviour;
    qint64 left = -1; // body bytes still to send; -1 without end
    qint64 headerLeft = 0; // bytes of a flooding header line still to send
    // Dies with the connection, so its timeout cannot reach a Connection that is gone.
    std::unique_ptr<QTimer> ticker;
};

PeerPictureHost::PeerPictureHost(QObject* parent)
    : QObject(parent)
    , m_listener(new QTcpServer(this))
{
    connect(m_listener, &QTcpServer::newConnection, this, &PeerPictureHost::onConnection);
}

PeerPictureHost::~PeerPictureHost()
{
    // Signals are cut before abort(), which can report the disconnect at once; forget would then
    // erase from the map this loop walks.
    for (auto& [socket, connection] : m_connections) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

// Port 0 lets the system pick a free port, so baseUrl has a real one only after this succeeded.
bool PeerPictureHost::listen(const QHostAddress& address) { return m_listener->listen(address, 0); }

QString PeerPictureHost::baseUrl() const
{
    return QStringLiteral("http://%1:%2").arg(m_listener->serverAddress().toString()).arg(m_listener->serverPort());
}

void PeerPictureHost::setPicture(const QByteArray& path, const QImage& image)
{
    Behaviour behaviour;
    QBuffer buffer(&behaviour.bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    m_paths[path] = behaviour;
}

void PeerPictureHost::setFlood(const QByteArray& path, std::optional<qint64> announced)
{
    m_paths[path] = Behaviour{.kind = Kind::flood, .bytes = {}, .announced = announced, .every = {}, .headerBytes = 0};
}

void PeerPictureHost::setTrickle(const QByteArray& path, qint64 announced, std::chrono::milliseconds every)
{
    m_paths[path] = Behaviour{.kind = Kind::trickle, .bytes = {}, .announced = announced, .every = every, .headerBytes = 0};
}

void PeerPictureHost::setStall(const QByteArray& path, qint64 announced)
{
    m_paths[path] = Behaviour{.kind = Kind::stall, .bytes = {}, .announced = announced, .every = {}, .headerBytes = 0};
}

void PeerPictureHost::setSilent(const QByteArray& path)
{
    m_paths[path] = Behaviour{.kind = Kind::silent, .bytes = {}, .announced = {}, .every = {}, .headerBytes = 0};
}

void PeerPictureHost::setRaw(const QByteArray& path, const QByteArray& answer)
{
    m_paths[path] = Behaviour{.kind = Kind::raw, .bytes = answer, .announced = {}, .every = {}, .headerBytes = 0};
}

// setPicture makes the PNG; only the kind and the filler's length change after it, so feed finds
// the picture ready to send behind the header.
void PeerPictureHost::setHeaderFlood(const QByteArray& path, qint64 headerBytes, const QImage& image)
{
    setPicture(path, image);
    m_paths[path].kind = Kind::headerFlood;
    m_paths[path].headerBytes = headerBytes;
}

int PeerPictureHost::requestsTo(const QByteArray& path) const
{
    const auto found = m_requests.find(path);
    return found == m_requests.end() ? 0 : found->second;
}

// Counts body bytes, raw answers and header filler as they are handed to the socket, so some may
// still be queued. The heads written around them are not counted.
qint64 PeerPictureHost::bytesWrittenTo(const QByteArray& path) const
{
    const auto found = m_written.find(path);
    return found == m_written.end() ? 0 : found->second;
}

int PeerPictureHost::openConnections() const { return int(m_connections.size()); }

int PeerPictureHost::openConnectionsFor(const QByteArray& path) const
{
    return int(std::count_if(m_connections.begin(), m_connections.end(),
                             [&](const auto& entry) { return entry.second->path == path; }));
}

void PeerPictureHost::onConnection()
{
    // One signal can stand for several waiting clients, hence the loop.
    while (QTcpSocket* socket = m_listener->nextPendingConnection()) {
        auto connection = std::make_unique<Connection>();
        connection->socket = socket;
        // The map owns the Connection through a pointer, so this reference stays good while other
        // entries come and go.
        Connection& made = *connection;
        m_connections.emplace(socket, std::move(connection));
        connect(socket, &QTcpSocket::readyRead, this, [this, &made] { onReadable(made); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, &made] { feed(made); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { forget(socket); });
    }
}

void PeerPictureHost::onReadable(Connection& connection)
{
    connection.received += connection.socket->readAll();
    const qsizetype end = connection.received.indexOf("\r\n\r\n");
    // The headers may arrive in pieces; nothing happens until their blank line is there.
    if (end < 0 || !connection.path.isEmpty())
        return;
    // "GET /path?query HTTP/1.1"
    const QList<QByteArray> line = connection.received.left(connection.received.indexOf("\r\n")).split(' ');
    // For example, "GET /a.png?s=300 HTTP/1.1" gives "/a.png", the form in which paths are
    // scripted and counted.
    QByteArray path = line.size() > 1 ? line[1] : QByteArray("/");
    if (const qsizetype query = path.indexOf('?'); query >= 0)
        path.truncate(query);
    connection.path = path;
    ++m_requests[path];
    emit requested(path);
    const auto found = m_paths.find(path);
    if (found == m_paths.end()) {
        connection.socket->write(head(404, 0, {}));
        connection.socket->disconnectFromHost();
        return;
    }
    connection.behaviour = found->second;
    const Behaviour& behaviour = connection.behaviour;
    switch (behaviour.kind) {
    case Kind::picture:
        connection.socket->write(head(200, behaviour.bytes.size(), "image/png") + behaviour.bytes);
        m_written[path] += behaviour.bytes.size();
        // Queued bytes still go out before the socket closes. The disconnect may also be reported
        // at once and free the connection through forget, so nothing uses it after this call.
        connection.socket->disconnectFromHost();
        return;
    case Kind::flood:
        connection.socket->write(head(200, behaviour.announced, "image/png"));
        connection.left = behaviour.announced.value_or(-1);
        feed(connection);
        return;
    case Kind::trickle: {
        connection.socket->write(head(200, behaviour.announced, "image/png"));
        connection.left = behaviour.announced.value_or(-1);
        connection.ticker = std::make_unique<QTimer>();
        QObject::connect(connection.ticker.get(), &QTimer::timeout, this, [this, &connection] {
            // With 3 bytes announced and 100 ms between them, bytes go out at about 100, 200 and
            // 300 ms; later ticks do nothing and the connection stays open.
            if (connection.left == 0)
                return;
            connection.socket->write(QByteArray(1, '\0'));
            ++m_written[connection.path];
            if (connection.left > 0)
                --connection.left;
        });
        connection.ticker->start(int(behaviour.every.count()));
        return;
    }
    case Kind::stall:
        connection.socket->write(head(200, behaviour.announced, "image/png"));
        return;
    case Kind::silent:
        return;
    case Kind::raw:
        connection.socket->write(behaviour.bytes);
        m_written[path] += behaviour.bytes.size();
        connection.socket->disconnectFromHost();
        return;
    case Kind::headerFlood:
        // The header line is left open here; feed lengthens it and writes its end.
        connection.socket->write("HTTP/1.1 200 OK\r\nX-Filler: ");
        connection.headerLeft = behaviour.headerBytes;
        feed(connection);
        return;
    }
}

// Runs for every connection's bytesWritten, so it has to do nothing for kinds other than the two
// floods and for floods already finished.
void PeerPictureHost::feed(Connection& connection)
{
    if (connection.behaviour.kind == Kind::headerFlood && connection.headerLeft > 0
        && connection.socket->state() == QAbstractSocket::ConnectedState) {
        // A header of 200000 bytes goes out as three chunks of 65536 and one of 3392. When the
        // queue fills up first, the next bytesWritten carries on from headerLeft.
        while (connection.socket->bytesToWrite() < kFloodQueue && connection.headerLeft > 0) {
            const qint64 chunk = std::min<qint64>(64 * 1024, connection.headerLeft);
            connection.socket->write(QByteArray(chunk, 'a'));
            m_written[connection.path] += chunk;
            connection.headerLeft -= chunk;
        }
        // Reached once, as a later call with headerLeft at 0 no longer enters this branch.
        if (connection.headerLeft == 0) {
            const QByteArray& png = connection.behaviour.bytes;
            connection.socket->write("\r\nContent-Type: image/png\r\nContent-Length: " + QByteArray::number(png.size()) + "\r\n\r\n" + png);
            m_written[connection.path] += png.size();
        }
        return;
    }
    if (connection.behaviour.kind != Kind::flood || connection.left == 0 || connection.socket->state() != QAbstractSocket::ConnectedState)
        return;
    while (connection.socket->bytesToWrite() < kFloodQueue && connection.left != 0) {
        const qint64 chunk = connection.left < 0 ? 64 * 1024 : std::min<qint64>(64 * 1024, connection.left);
        connection.socket->write(QByteArray(chunk, '\0'));
        m_written[connection.path] += chunk;
        // An endless flood keeps its -1, so only a full queue or the client's leaving stops it.
        if (connection.left > 0)
            connection.left -= chunk;
    }
}

void PeerPictureHost::forget(QTcpSocket* socket)
{
    const auto found = m_connections.find(socket);
    if (found == m_connections.end())
        return;
    socket->disconnect(this); // nothing reaches the connection once it is gone
    m_connections.erase(found);
    // This runs inside the socket's own disconnected signal, so the socket must not be deleted on
    // the spot.
    socket->deleteLater();
}

} // namespace fc::test
