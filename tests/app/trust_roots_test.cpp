// TLS trust: the two extra roots are exactly the ones meant (by fingerprint), and a secure WebSocket
// server whose certificate no trusted root signed is refused after the trust is installed.
#include "app/trust_roots.h"
#include "session/ws_client.h"
#include "util/time/clock.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslKey>
#include <QTest>
#include <QTemporaryDir>
#include <QWebSocketServer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

QString fingerprint(const QSslCertificate& certificate)
{
    return QString::fromLatin1(certificate.digest(QCryptographicHash::Sha256).toHex(':').toUpper());
}

} // namespace

TEST(TrustRoots, TheExtraRootsAreIsrgX1ThenX2)
{
    const auto roots = fc::extraTrustRoots();
    ASSERT_EQ(roots.size(), 2);
    EXPECT_EQ(fingerprint(roots[0]),
              "96:BC:EC:06:26:49:76:F3:74:60:77:9A:CF:28:C5:A7:CF:E8:A3:C0:AA:E1:1A:8F:FC:EE:05:C0:BD:DF:08:C6");
    EXPECT_EQ(fingerprint(roots[1]),
              "69:72:9B:8E:15:A8:6E:FC:17:7A:57:AF:B7:17:1D:FC:64:AD:D2:8C:2F:CA:8C:F1:50:7E:34:45:3C:CB:14:70");
    EXPECT_TRUE(roots[0].subjectInfo(QSslCertificate::Organization).contains("Internet Security Research Group"));
}

TEST(TrustRoots, InstallingKeepsTheSystemRootsAndAddsTheExtraOnes)
{
    // A system store without the extra roots (an empty one): the default trust lists the system's
    // roots and the extra ones. Both ways start-up may install them: at once, or with the system's
    // roots read on a worker.
    QTemporaryDir empty;
    const QStringList none{empty.path()};
    const std::function<void()> installs[] = {
        [&] { fc::installLetsEncryptTrust(none); },
        [&] { QCoro::waitFor(fc::installLetsEncryptTrustInBackground(none)); },
    };
    for (const auto& install : installs) {
        QSslConfiguration::setDefaultConfiguration(QSslConfiguration());
        install();
        const auto trusted = QSslConfiguration::defaultConfiguration().caCertificates();
        for (const auto& root : fc::extraTrustRoots())
            EXPECT_TRUE(trusted.contains(root));
        EXPECT_GE(trusted.size(), QSslConfiguration::systemCaCertificates().size());
    }

    // A store that holds them: the default trust stays as it was, reading the system's roots as
    // handshakes need them (none are kept in memory ahead).
    QTemporaryDir store;
    const QStringList holding{store.path()};
    for (const auto& [hash, root] : {std::pair{"4042bcee", fc::extraTrustRoots()[0]}, std::pair{"0b9bc432", fc::extraTrustRoots()[1]}}) {
        QFile file(store.filePath(QStringLiteral("%1.0").arg(QLatin1String(hash))));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(root.toPem());
    }
    ASSERT_TRUE(fc::storeHoldsExtraRoots(holding));
    for (const auto& install : {std::function<void()>([&] { fc::installLetsEncryptTrust(holding); }),
                                std::function<void()>([&] { QCoro::waitFor(fc::installLetsEncryptTrustInBackground(holding)); })}) {
        QSslConfiguration::setDefaultConfiguration(QSslConfiguration());
        const auto before = QSslConfiguration::defaultConfiguration().caCertificates();
        install();
        EXPECT_EQ(QSslConfiguration::defaultConfiguration().caCertificates(), before);
    }
    fc::installLetsEncryptTrust();
}

TEST(TrustRoots, TheStoreHoldsTheExtraRootsOnlyWithBothUnderTheirHashes)
{
    const auto roots = fc::extraTrustRoots();
    struct Case {
        const char* name;
        std::vector<std::pair<QString, QByteArray>> files;
        bool holds;
    };
    const QByteArray x1 = roots[0].toPem(), x2 = roots[1].toPem();
    const std::vector<Case> cases = {
        {"both", {{"4042bcee.0", x1}, {"0b9bc432.0", x2}}, true},
        {"X2 after a namesake under .0", {{"4042bcee.0", x1}, {"0b9bc432.0", x1}, {"0b9bc432.1", x2}}, true},
        {"X1 only", {{"4042bcee.0", x1}}, false},
        {"another certificate under X2's name", {{"4042bcee.0", x1}, {"0b9bc432.0", x1}}, false},
        {"X2 under another name", {{"4042bcee.0", x1}, {"ISRG_Root_X2.pem", x2}}, false},
        {"an unreadable file", {{"4042bcee.0", x1}, {"0b9bc432.0", "not a certificate"}}, false},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        for (const auto& [name, bytes] : c.files) {
            QFile file(dir.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        EXPECT_EQ(fc::storeHoldsExtraRoots({dir.path()}), c.holds) << c.name;
    }
    EXPECT_FALSE(fc::storeHoldsExtraRoots({}));
}

TEST(TrustRoots, ASelfSignedSecureServerIsRefused)
{
    QTemporaryDir dir;
    const QString keyPath = dir.filePath("key.pem");
    const QString certPath = dir.filePath("cert.pem");
    QProcess openssl;
    openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=localhost",
                              "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost", "-keyout", keyPath, "-out", certPath});
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
        GTEST_SKIP() << "openssl could not make a test certificate";
    QFile keyFile(keyPath), certFile(certPath);
    ASSERT_TRUE(keyFile.open(QIODevice::ReadOnly) && certFile.open(QIODevice::ReadOnly));

    QWebSocketServer server("peer", QWebSocketServer::SecureMode);
    QSslConfiguration serverTls = QSslConfiguration::defaultConfiguration();
    serverTls.setLocalCertificate(QSslCertificate(certFile.readAll()));
    serverTls.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
    serverTls.setPeerVerifyMode(QSslSocket::VerifyNone);
    server.setSslConfiguration(serverTls);
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));

    fc::SystemScheduler scheduler;
    const QUrl address(QString("wss://127.0.0.1:%1/ws").arg(server.serverPort()));
    // True when a client can open a connection to the server under the current default trust.
    const auto connects = [&] {
        fc::WsClient client(address, scheduler);
        bool done = false;
        bool opened = false;
        auto run = [&]() -> QCoro::Task<void> {
            try {
                co_await client.connect();
                opened = true;
            } catch (const fc::WsConnectError&) {
            }
            done = true;
        };
        auto task = run();
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 15000));
        client.close();
        return opened;
    };

    fc::installLetsEncryptTrust();
    EXPECT_FALSE(connects()) << "the handshake with an untrusted certificate must fail";

    // The same server is reached once its certificate is trusted: the refusal above was about trust.
    QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
    trusting.addCaCertificate(serverTls.localCertificate());
    QSslConfiguration::setDefaultConfiguration(trusting);
    EXPECT_TRUE(connects());
    fc::installLetsEncryptTrust();
}
