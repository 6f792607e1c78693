#pragma once
// A network between the client and the test peer for the benchmarks that must not run against a
// server that answers in the same instant: a loopback port that passes every connection on to the
// peer's port, each way `oneWay` later, in order. A floor's server is some tens of milliseconds away.

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <chrono>

namespace fc::bench {

class DelayedLink : public QObject {
public:
    DelayedLink(QHostAddress upstreamAddress, quint16 upstreamPort, std::chrono::milliseconds oneWay)
        : m_upstreamAddress(std::move(upstreamAddress))
        , m_upstreamPort(upstreamPort)
        , m_oneWay(oneWay)
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* client = m_server.nextPendingConnection())
                join(client);
        });
    }

    bool listen() { return m_server.listen(QHostAddress::LocalHost, 0); }
    QUrl wsUrl() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(m_server.serverPort())); }

private:
    void join(QTcpSocket* client)
    {
        auto* upstream = new QTcpSocket(client);
        client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        upstream->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        pass(client, upstream);
        pass(upstream, client);
        connect(client, &QTcpSocket::disconnected, client, [client, upstream] {
            QTimer::singleShot(0, upstream, [upstream] { upstream->disconnectFromHost(); });
            client->deleteLater();
        });
        connect(upstream, &QTcpSocket::disconnected, client, [this, client] {
            QTimer::singleShot(m_oneWay, client, [client] { client->disconnectFromHost(); });
        });
        upstream->connectToHost(m_upstreamAddress, m_upstreamPort);
    }
    // What `from` receives reaches `to` one way later; bytes that come before `to` is connected wait.
    void pass(QTcpSocket* from, QTcpSocket* to)
    {
        connect(from, &QTcpSocket::readyRead, to, [this, from, to] {
            const QByteArray bytes = from->readAll();
            QPointer<QTcpSocket> target(to);
            auto* timer = new QTimer(to);
            timer->setSingleShot(true);
            timer->setTimerType(Qt::PreciseTimer);
            connect(timer, &QTimer::timeout, to, [target, bytes, timer] {
                if (target)
                    target->write(bytes);
                timer->deleteLater();
            });
            timer->start(m_oneWay);
        });
    }

    QTcpServer m_server;
    QHostAddress m_upstreamAddress;
    quint16 m_upstreamPort;
    std::chrono::milliseconds m_oneWay;
};

} // namespace fc::bench
