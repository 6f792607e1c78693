// floorcast-devserver: the test peer as a standalone development server on loopback, so the client
// can be tried without a production server.
//
//   floorcast-devserver [--port 8787] [--protocol-version 1..5]
//
// One port serves both halves: the room session at ws://127.0.0.1:<port>/ws and the REST routes,
// among them the sign-in routes, at http://127.0.0.1:<port>. A hello with a session token that the
// sign-in routes issued is welcomed as that token's user, an unknown token is refused with
// "invalid_session", and a development hello is welcomed as the user it names. It serves the fake
// player pages ("youtube-player.html", "apple-music-player.html") and relays the bridges' playback
// commands to them, so streaming songs play against it. It logs request
// lines (method and path, never the query) and the type of every frame it receives. It listens on
// 127.0.0.1 only.
#include "account_routes.h"
#include "http_server.h"
#include "one_port_front.h"
#include "plan_model.h"
#include "player_pages.h"
#include "session_token_hello.h"
#include "signin_routes.h"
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
    fc::test::PeerHttpServer http;
    fc::test::PeerSignInRoutes signIn(http);
    peer.ws().setProtocolVersion(version);
    fc::test::acceptSessionTokens(peer.ws(), signIn);
    peer.rooms(); // keep rooms: create, join, queue and transport commands are applied and broadcast
    // Plans start into those rooms; sharing, account and voice answer for the token's user.
    const fc::test::PeerUserResolver tokenUser = [&signIn](const QString& token) -> std::optional<std::string> {
        const auto user = signIn.userForToken(token);
        return user ? std::optional<std::string>(user->value("id", std::string())) : std::nullopt;
    };
    fc::test::PeerPlanModel plans(http, &peer.rooms());
    plans.setUserResolver(tokenUser);
    fc::test::PeerAccountRoutes account(http);
    account.setUserResolver(tokenUser);

    QObject::connect(&http, &fc::test::PeerHttpServer::requestReceived, [&http](int index) {
        // rawPath holds no query: sign-in state and codes travel there.
        const fc::test::PeerHttpRequest& request = http.requests().at(index);
        std::fprintf(stderr, "[devserver] http %s %s\n", request.method.constData(), request.rawPath.constData());
    });
    QObject::connect(&peer.ws(), &fc::test::PeerWsServer::frameReceived,
                     [](fc::test::PeerWsConnection* connection, const fc::test::PeerFrame& frame) {
                         // Only the type: frames may carry session tokens.
                         const std::string what = frame.binary ? std::string("(binary)")
                                                  : frame.type.empty() ? std::string("(not a message)")
                                                                       : frame.type;
                         std::fprintf(stderr, "[devserver] %s <- %s\n", connection->connectionId().c_str(),
                                      what.c_str());
                     });

    fc::test::OnePortFront front(peer.ws(), http);
    // The player pages and the bridges' command relay; the pages connect back through the front.
    fc::test::PeerPlayerPages playerPages(http, peer.ws(), peer.rooms());
    playerPages.setUserResolver(tokenUser);
    QObject::connect(&front, &fc::test::OnePortFront::handedOver,
                     [](fc::test::OnePortFront::Half half, const QByteArray& method, const QByteArray& path) {
                         if (half == fc::test::OnePortFront::Half::WebSocket)
                             std::fprintf(stderr, "[devserver] ws %s %s\n", method.constData(), path.constData());
                     });
    if (!front.listen(QHostAddress::LocalHost, static_cast<quint16>(port))) {
        std::fprintf(stderr, "floorcast-devserver: cannot listen on 127.0.0.1:%u\n", port);
        return 1;
    }
    playerPages.setSessionUrl(front.wsUrl());
    // The sign-in routes build the consent page's address from the HTTP half's own listener, so that
    // half also listens on a free loopback port of its own; clients only need the front's port.
    if (!http.listen(QHostAddress::LocalHost, 0)) {
        std::fprintf(stderr, "floorcast-devserver: cannot listen for the consent page on 127.0.0.1\n");
        return 1;
    }
    std::fprintf(stderr, "floorcast-devserver: room session on %s, REST on %s (consent page on %s)\n",
                 front.wsUrl().toString().toUtf8().constData(), front.httpBaseUrl().toUtf8().constData(),
                 http.baseUrl().toUtf8().constData());
    return app.exec();
}
