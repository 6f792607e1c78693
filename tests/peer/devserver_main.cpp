// floorcast-devserver: the test peer as a standalone development server on loopback, so the client
// can be tried without a production server.
//
//   floorcast-devserver [--port 8787] [--protocol-version 1..5]
//
// It answers "hello" with a welcome (a development hello's user, or a fixed development user) and
// logs every frame type it receives. It listens on 127.0.0.1 only.
#include "test_peer.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("floorcast-devserver"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Floorcast development server (loopback only)"));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on."),
                                        QStringLiteral("port"), QStringLiteral("8787"));
    const QCommandLineOption versionOption(QStringLiteral("protocol-version"),
                                           QStringLiteral("Protocol version announced in the welcome (1-5)."),
                                           QStringLiteral("version"), QStringLiteral("5"));
    parser.addOption(portOption);
    parser.addOption(versionOption);
    parser.process(app);

    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    bool versionOk = false;
    const int version = parser.value(versionOption).toInt(&versionOk);
    if (!portOk || port == 0 || port > 65535 || !versionOk || version < 1 || version > 5) {
        std::fprintf(stderr, "floorcast-devserver: invalid --port or --protocol-version\n");
        return 2;
    }

    fc::test::TestPeer peer;
    peer.ws().setProtocolVersion(version);
    QObject::connect(&peer.ws(), &fc::test::PeerWsServer::frameReceived,
                     [](fc::test::PeerWsConnection* connection, const fc::test::PeerFrame& frame) {
                         // Only the type: frames may carry session tokens.
                         const std::string what = frame.binary ? std::string("(binary)")
                                                  : frame.type.empty() ? std::string("(not a message)")
                                                                       : frame.type;
                         std::fprintf(stderr, "[devserver] %s <- %s\n", connection->connectionId().c_str(),
                                      what.c_str());
                     });
    if (!peer.start(QHostAddress::LocalHost, static_cast<quint16>(port))) {
        std::fprintf(stderr, "floorcast-devserver: cannot listen on 127.0.0.1:%u\n", port);
        return 1;
    }
    std::fprintf(stderr, "floorcast-devserver: listening on %s\n", peer.wsUrl().toString().toUtf8().constData());
    return app.exec();
}
