#pragma once
// A picture host on loopback that misbehaves on purpose, for the covers' limits: where a streaming
// service's cover lives, or any host a cover address names. Each path gets one behaviour:
// - picture: a PNG of the given image (a healthy host);
// - flood: "200" announcing `announced` bytes (or no length at all, the body running until the
//   client leaves) and zeros as fast as the client takes them;
// - trickle: "200" announcing `announced` bytes, then one byte each `every` (real time);
// - stall: "200" announcing `announced` bytes and nothing more, the connection kept open;
// - silent: the request read and nothing answered, the connection kept open;
// - header flood: "200" and one header line `headerBytes` long, written as fast as the client takes
//   it, then the end of the headers and a PNG of the given image (a client that takes it all in
//   would show the picture);
// - raw: the given bytes as the whole answer (any framing, redirects, broken answers), then the
//   connection closed.
// Unknown paths answer 404. Requests and connections are counted per path, and what was written
// per path, so a test sees what the client asked for and when it stopped listening.

#include <QByteArray>
#include <QHostAddress>
#include <QImage>
#include <QObject>
#include <QString>

#include <chrono>
#include <map>
#include <memory>
#include <optional>

class QTcpServer;
class QTcpSocket;

namespace fc::test {

class PeerPictureHost : public QObject {
    Q_OBJECT
public:
    explicit PeerPictureHost(QObject* parent = nullptr);
    ~PeerPictureHost() override;

    bool listen(const QHostAddress& address = QHostAddress::LocalHost);
    // "http://127.0.0.1:<port>"
    QString baseUrl() const;

    void setPicture(const QByteArray& path, const QImage& image);
    void setFlood(const QByteArray& path, std::optional<qint64> announced);
    void setTrickle(const QByteArray& path, qint64 announced, std::chrono::milliseconds every);
    void setStall(const QByteArray& path, qint64 announced);
    void setSilent(const QByteArray& path);
    void setHeaderFlood(const QByteArray& path, qint64 headerBytes, const QImage& image);
    void setRaw(const QByteArray& path, const QByteArray& answer);

    int requestsTo(const QByteArray& path) const;
    qint64 bytesWrittenTo(const QByteArray& path) const;
    // Connections open now, and those a request of `path` came on that are still open.
    int openConnections() const;
    int openConnectionsFor(const QByteArray& path) const;

signals:
    void requested(const QByteArray& path);

private:
    enum class Kind { picture, flood, trickle, stall, silent, headerFlood, raw };
    struct Behaviour {
        Kind kind = Kind::picture;
        QByteArray bytes; // the PNG, or the raw answer
        std::optional<qint64> announced;
        std::chrono::milliseconds every{0};
        qint64 headerBytes = 0;
    };
    struct Connection;

    void onConnection();
    void onReadable(Connection& connection);
    void feed(Connection& connection);
    void forget(QTcpSocket* socket);

    QTcpServer* m_listener;
    std::map<QByteArray, Behaviour> m_paths;
    std::map<QByteArray, int> m_requests;
    std::map<QByteArray, qint64> m_written;
    std::map<QTcpSocket*, std::unique_ptr<Connection>> m_connections;
};

} // namespace fc::test
