#pragma once
// A private D-Bus session bus for one test: a dbus-daemon of its own, ended with the object, so
// services registered by parallel tests never meet. Connect with
//   QDBusConnection::connectToBus(bus.address(), "<a name>")
// (and disconnectFromBus with the same name at the end).

#include <QProcess>
#include <QString>

namespace fc::test {

class PrivateSessionBus {
public:
    PrivateSessionBus()
    {
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                        QStringLiteral("--print-address=1")});
        // The daemon prints its address once it listens; reading it is the start-up handshake.
        if (m_daemon.waitForStarted(5000) && m_daemon.waitForReadyRead(5000))
            m_address = QString::fromLocal8Bit(m_daemon.readLine()).trimmed();
    }
    ~PrivateSessionBus()
    {
        m_daemon.terminate();
        m_daemon.waitForFinished(5000);
    }
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    // Empty when the daemon could not start.
    const QString& address() const { return m_address; }

private:
    QProcess m_daemon;
    QString m_address;
};

} // namespace fc::test
