// floorcast-devserver: the development server, so the client can be tried without a production
// server. See dev_server.h for what it serves; `floorcast-devserver --help` lists the options.
//
// At start it prints the address to give the client and the data folder on standard output; the
// traffic (request lines without their queries, and the type of every frame it receives) goes to
// standard error. It listens on 127.0.0.1 only, and ends cleanly (saving what it holds) on SIGINT
// and SIGTERM.
#include "peer/dev_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QSocketNotifier>
#include <QStandardPaths>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_signalPipe[1], &byte, 1);
}

// SIGINT and SIGTERM end the event loop, so the data folder is saved and its lock given back.
void quitOnSignals(QCoreApplication& app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
}

int fail(const QString& why)
{
    std::fprintf(stderr, "floorcast-devserver: %s\n", why.toUtf8().constData());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("floorcast-devserver"));

    const QString defaultData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Floorcast development server on 127.0.0.1: sign-in (development sign-in included), rooms, libraries "
        "with uploads, playlists, rounds, heats and socials, sharing and account routes. New users get a sample "
        "library of dance folders with generated songs. What users make is kept in the data folder."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on (0: any free port)."),
                                        QStringLiteral("port"), QStringLiteral("8787"));
    const QCommandLineOption dataOption(QStringLiteral("data"),
                                        QStringLiteral("Folder that keeps users, libraries, uploads, playlists, plans and "
                                                       "sharing settings (default: %1).")
                                            .arg(defaultData),
                                        QStringLiteral("folder"), defaultData);
    const QCommandLineOption noSampleOption(QStringLiteral("no-sample-library"),
                                            QStringLiteral("Do not give new users the sample library."));
    const QCommandLineOption versionOption(QStringLiteral("protocol-version"),
                                           QStringLiteral("Protocol version announced in the welcome (1-5)."),
                                           QStringLiteral("version"), QStringLiteral("5"));
    parser.addOption(portOption);
    parser.addOption(dataOption);
    parser.addOption(noSampleOption);
    parser.addOption(versionOption);
    parser.process(app);

    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    bool versionOk = false;
    const int version = parser.value(versionOption).toInt(&versionOk);
    if (!portOk || port > 65535 || !versionOk || version < 1 || version > 5) {
        std::fprintf(stderr, "floorcast-devserver: invalid --port or --protocol-version\n");
        return 2;
    }
    const QString dataFolder = parser.value(dataOption);
    if (dataFolder.isEmpty())
        return fail(QStringLiteral("--data needs a folder"));

    fc::test::DevServer server({.port = static_cast<quint16>(port),
                                .protocolVersion = version,
                                .dataFolder = dataFolder,
                                .logTraffic = true});
    if (!server.open())
        return fail(server.error());
    if (!parser.isSet(noSampleOption) && !server.enableSampleLibrary())
        return fail(server.error());
    if (!server.listen())
        return fail(server.error());
    quitOnSignals(app);

    std::printf("floorcast-devserver is running.\n"
                "  Give the client: %s\n"
                "  REST on %s\n"
                "  Data folder: %s\n"
                "  Sample library: %s\n",
                server.wsUrl().toString().toUtf8().constData(), server.httpBaseUrl().toUtf8().constData(),
                QDir::toNativeSeparators(*server.dataFolder()).toUtf8().constData(),
                parser.isSet(noSampleOption) ? "off" : "given to every new user");
    std::fflush(stdout);
    return app.exec();
}
