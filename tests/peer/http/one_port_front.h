#pragma once
// OnePortFront: serves the test peer's WebSocket half and HTTP half on one TCP port.
//
// Each accepted connection is held until its request head has arrived; the head is only peeked at,
// never consumed, so the half that takes the socket over reads the request itself. An upgrade to
// the room-session path goes to the WebSocket half, everything else to the HTTP half. A head that
// grows past a few kilobytes without ending goes to the HTTP half too, which refuses it.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QTcpServer;
class QTcpSocket;

namespace fc::test {

class PeerHttpServer;
class PeerWsServer;

class OnePortFront : public QObject {
    Q_OBJECT
public:
    enum class Half { WebSocket, Http };

    // Both halves must outlive the front.
    OnePortFront(PeerWsServer& ws, PeerHttpServer& http, QObject* parent = nullptr);
    ~OnePortFront() override;

    // Listens on `address` (port 0 picks a free one). False when the port cannot be bound.
    bool listen(const QHostAddress& address = QHostAddress::LocalHost, quint16 port = 0);
    bool isListening() const;
    quint16 port() const;
    QHostAddress address() const;
    // "ws://<address>:<port>/ws" and "http://<address>:<port>".
    QUrl wsUrl() const;
    QString httpBaseUrl() const;
    // Stops listening and drops the connections whose head has not arrived yet (the halves keep
    // theirs).
    void shutdown();

    // Which half a request head belongs to (the head up to and without the blank line).
    static Half route(const QByteArray& head);

signals:
    // A connection was handed over; `method` and `path` come from its first request line, the path
    // without its query (queries may carry sign-in state).
    void handedOver(fc::test::OnePortFront::Half half, const QByteArray& method, const QByteArray& path);

private:
    void onNewConnection();
    void onReadable(QTcpSocket* socket);
    void handOver(QTcpSocket* socket, const QByteArray& head);

    PeerWsServer& m_ws;
    PeerHttpServer& m_http;
    QTcpServer* m_listener;
    QList<QPointer<QTcpSocket>> m_waiting;
};

} // namespace fc::test
