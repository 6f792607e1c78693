// The development server's figures, run by hand (never a test): ./build/tools/bench_devserver [runs]
//
// - Start of the executable as scripts/run.sh starts it, until it prints the address to give the
//   client: the first start on a fresh data folder (the sample library's audio is generated) and a
//   later start on that folder (the audio is in place). Beside it, the same program asked only for
//   --help (the process and Qt starting, nothing else), and the in-process share of each step.
// - "library_state" of a 20,000-song library: from a hello to the whole frame received by a
//   WebSocket client on loopback, and from a song's edit (PATCH) to the new frame.
// Medians and worst over the runs.
#include "peer/dev_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QWebSocket>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace fc::test;

namespace {

using fc::protocol::Json;

void waitUntil(const std::function<bool()>& done, int timeoutMs = 60'000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

struct Figures {
    std::vector<double> ms;
    void add(double value) { ms.push_back(value); }
    double median() const
    {
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        return sorted.empty() ? 0 : sorted[sorted.size() / 2];
    }
    double worst() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
};

void print(const char* what, const Figures& figures, const char* goal = "")
{
    std::printf("  %-58s median %8.1f ms   worst %8.1f ms %s\n", what, figures.median(), figures.worst(), goal);
}

// Milliseconds from starting the executable to its address line (or to its end, for --help).
double timedStart(const QStringList& arguments, bool untilEnd)
{
    QProcess process;
    QElapsedTimer clock;
    clock.start();
    process.start(QStringLiteral(FC_DEVSERVER), arguments);
    QByteArray output;
    waitUntil([&] {
        output += process.readAllStandardOutput();
        return untilEnd ? process.state() == QProcess::NotRunning : output.contains("Give the client");
    });
    const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    if (process.state() != QProcess::NotRunning) {
        process.terminate();
        process.waitForFinished(10'000);
    }
    return ms;
}

void startFigures(int runs)
{
    Figures reference;
    Figures first;
    Figures later;
    for (int run = 0; run < runs; ++run) {
        QTemporaryDir dir;
        const QString data = dir.filePath(QStringLiteral("data"));
        const QStringList arguments{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"), data};
        reference.add(timedStart({QStringLiteral("--help")}, true));
        first.add(timedStart(arguments, false));
        later.add(timedStart(arguments, false));
    }
    std::printf("Server start (the executable, until it prints the address):\n");
    print("reference: the same program with --help", reference);
    print("first start (sample library generated)", first, "(goal < 3000 ms)");
    print("later start (sample library in place)", later, "(goal < 500 ms)");

    Figures open;
    Figures generate;
    Figures find;
    Figures listen;
    for (int run = 0; run < runs; ++run) {
        QTemporaryDir dir;
        const QString data = dir.filePath(QStringLiteral("data"));
        for (Figures* sample : {&generate, &find}) {
            QElapsedTimer clock;
            clock.start();
            DevServer server({.port = 0, .dataFolder = data});
            server.open();
            open.add(static_cast<double>(clock.nsecsElapsed()) / 1e6);
            clock.restart();
            server.enableSampleLibrary();
            sample->add(static_cast<double>(clock.nsecsElapsed()) / 1e6);
            clock.restart();
            server.listen();
            listen.add(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        }
    }
    std::printf("In process:\n");
    print("data folder opened and restored", open);
    print("sample audio generated (12 songs, 60-90 s)", generate);
    print("sample audio found in place", find);
    print("listening", listen);
}

void libraryStateFigures(int runs)
{
    constexpr int kSongs = 20'000;
    constexpr int kFolders = 100;
    DevServer server({.port = 0});
    server.open();
    server.listen();
    PeerLibraryModel& library = server.libraries();
    std::string firstSong;
    library.batch([&] {
        for (int f = 0; f < kFolders; ++f) {
            const std::string folder = library.addFolder("big", "Folder " + std::to_string(f));
            for (int s = 0; s < kSongs / kFolders; ++s) {
                const std::string song = library.addTrack("big", "Song " + std::to_string(f) + "-" + std::to_string(s), folder);
                if (firstSong.empty())
                    firstSong = song;
                library.patchTrack("big", song,
                                   Json{{"artist", "Artist " + std::to_string(s % 37)},
                                        {"durationMs", 180'000 + s},
                                        {"detectedBpm", 120.0 + s % 40}});
            }
        }
    });

    Figures hello;
    Figures edit;
    qsizetype bytes = 0;
    QNetworkAccessManager network;
    for (int run = 0; run < runs; ++run) {
        QWebSocket socket;
        int states = 0;
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [&](const QString& text) {
            if (text.startsWith(QStringLiteral("{\"type\":\"library_state\""))) {
                ++states;
                bytes = text.toUtf8().size();
            }
        });
        QElapsedTimer clock;
        QObject::connect(&socket, &QWebSocket::connected, [&] {
            clock.start();
            socket.sendTextMessage(QStringLiteral(R"({"type":"hello","id":"h1","devAuth":{"fakeUserId":"big","displayName":"Big"}})"));
        });
        socket.open(server.wsUrl());
        waitUntil([&] { return states == 1; });
        hello.add(static_cast<double>(clock.nsecsElapsed()) / 1e6);

        QNetworkRequest request(QUrl(server.httpBaseUrl() + QStringLiteral("/api/tracks/") + QString::fromStdString(firstSong)));
        request.setRawHeader("X-Dev-User-Id", "big");
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        clock.restart();
        QNetworkReply* reply = network.sendCustomRequest(request, "PATCH", "{\"title\":\"Edited " + QByteArray::number(run) + "\"}");
        waitUntil([&] { return states == 2; });
        edit.add(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        waitUntil([&] { return reply->isFinished(); });
        reply->deleteLater();
        socket.close();
        waitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; });
    }
    std::printf("\"library_state\" of a %d-song library in %d folders (%.1f MB):\n", kSongs, kFolders, double(bytes) / 1e6);
    print("hello -> frame received", hello);
    print("PATCH of one song -> new frame received", edit);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    startFigures(runs);
    libraryStateFigures(runs);
    return 0;
}
