// The development server's figures, run by hand (never a test): ./build/tools/bench_devserver [runs [start|library|flood]...]
//
// - Start of the executable as scripts/run.sh starts it, until it prints the address to give the
//   client: the first start on a fresh data folder (the sample library's audio is generated) and a
//   later start on that folder (the audio is in place). Beside it, the same program asked only for
//   --help (the process and Qt starting, nothing else), and the in-process share of each step.
// - "library_state" of a 20,000-song library: from a hello to the whole frame received by a
//   WebSocket client on loopback, and from a song's edit (PATCH) to the new frame.
// - A flood of room commands against the executable: one member sends 2,000 "queue_add_spacer"
//   frames at once while a second member of the room sends a ping; the ping's answer time, the
//   frames the flood got back, and the server's resident memory then and at its peak (from /proc).
// Medians and worst over the runs.
#include "peer/dev_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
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

// Runs the event loop on this thread until done() holds, so the sockets and processes that done()
// looks at can make progress meanwhile. It returns nothing: when the timeout passes, the caller
// simply goes on, and a figure near 60,000 ms is a wait that ran out.
void waitUntil(const std::function<bool()>& done, int timeoutMs = 60'000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

// The samples of one measurement, one add() per run or pass. Despite the field's name, the flood
// also stores megabytes and plain counts here.
struct Figures {
    std::vector<double> ms;
    void add(double value) { ms.push_back(value); }
    // Sorts a copy, so the samples stay in run order. With an even count it takes the upper of the
    // two middle values: of 4 samples, index 2, the third smallest. No samples give 0.
    double median() const
    {
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        return sorted.empty() ? 0 : sorted[sorted.size() / 2];
    }
    // The largest sample, whatever the unit; for the flood's counts it is therefore the highest
    // count of any run.
    double worst() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
};

// The goal is only text printed after the figures; nothing compares the samples with it, and the
// program's exit code does not depend on it.
void print(const char* what, const Figures& figures, const char* goal = "")
{
    std::printf("  %-58s median %8.1f ms   worst %8.1f ms %s\n", what, figures.median(), figures.worst(), goal);
}

// Milliseconds from starting the executable to its address line (or to its end, for --help).
double timedStart(const QStringList& arguments, bool untilEnd)
{
    QProcess process;
    QElapsedTimer clock;
    // Started before the process, so that creating the process is part of the figure.
    clock.start();
    process.start(QStringLiteral(FC_DEVSERVER), arguments);
    QByteArray output;
    waitUntil([&] {
        // Output arrives in pieces, so it is accumulated: the awaited phrase may be split over two
        // reads.
        output += process.readAllStandardOutput();
        return untilEnd ? process.state() == QProcess::NotRunning : output.contains("Give the client");
    });
    // Taken before the process is stopped, so that shutting down is not counted.
    const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    // A server is still running here, while --help has already ended. Waiting for the exit, up to
    // 10 s, keeps this process from overlapping the next start, which may use the same data
    // folder.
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
        // A new folder for each run, so that the first start of every run finds no data.
        QTemporaryDir dir;
        const QString data = dir.filePath(QStringLiteral("data"));
        const QStringList arguments{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"), data};
        reference.add(timedStart({QStringLiteral("--help")}, true));
        // The order of these two calls matters: both get the same arguments, and the first leaves
        // behind the folder that the second is measured on.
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
        // Two passes over the same folder: the first fills "generate", the second "find". The
        // server of the first pass is destroyed before the second opens the folder. "open" and
        // "listen" get a sample in both passes, so 5 runs give them 10 samples.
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
            // 20,000 / 100 gives 200 songs per folder, so s runs from 0 to 199.
            for (int s = 0; s < kSongs / kFolders; ++s) {
                const std::string song = library.addTrack("big", "Song " + std::to_string(f) + "-" + std::to_string(s), folder);
                if (firstSong.empty())
                    firstSong = song;
                // Varies the fields from song to song: 37 artist names in turn, durations from
                // 180,000 to 180,199 ms, tempos from 120 to 159.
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
        // Counts the library frames of this connection: the first answers the hello, the second
        // follows the edit. The waits below depend on these numbers.
        int states = 0;
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [&](const QString& text) {
            // Looks only at the start of the text, so that parsing a frame of this size does not
            // enter the figure. This relies on "type" being the first key the server writes.
            if (text.startsWith(QStringLiteral("{\"type\":\"library_state\""))) {
                ++states;
                // Overwritten by every library frame, so the size printed at the end is that of
                // the last one received.
                bytes = text.toUtf8().size();
            }
        });
        QElapsedTimer clock;
        QObject::connect(&socket, &QWebSocket::connected, [&] {
            // Started once the connection stands, so the WebSocket handshake is not part of the
            // figure.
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
        // The run number in the title makes each run's edit a real change, although every run
        // edits the same song.
        QNetworkReply* reply = network.sendCustomRequest(request, "PATCH", "{\"title\":\"Edited " + QByteArray::number(run) + "\"}");
        // The edit is timed to the arrival of the new frame, not to the HTTP reply, which is
        // awaited afterwards so that it has finished before it is deleted.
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

// The executable the flood runs against: FC_BENCH_DEVSERVER when set (another build, for figures
// before and after a change), else this build's.
QString serverProgram()
{
    // Only the flood honours this variable; the start figures run FC_DEVSERVER in any case.
    const QString other = qEnvironmentVariable("FC_BENCH_DEVSERVER");
    return other.isEmpty() ? QStringLiteral(FC_DEVSERVER) : other;
}

// A field of /proc/<pid>/status in MB ("VmRSS", "VmHWM"), or -1.
double statusMb(qint64 pid, const QByteArray& field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // Read in one go, because files under /proc report a size of 0 and reading until the end by
    // size would find nothing.
    for (const QByteArray& line : status.readAll().split('\n')) {
        // The colon keeps a longer field name from matching. "VmRSS:   204800 kB" becomes "204800"
        // and then 200.0, as the kernel gives kB.
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// A WebSocket client of the server that keeps every frame it gets.
struct Member {
    QWebSocket socket;
    // In order of arrival, which roomId() relies on to find the newest state. Frames that do not
    // decode are left out.
    std::vector<Json> frames;
    explicit Member()
    {
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString& text) {
            try {
                frames.push_back(fc::protocol::field::parse(text.toStdString()));
            } catch (const fc::protocol::DecodeError&) {
            }
        });
    }
    void send(const Json& message) { socket.sendTextMessage(QString::fromStdString(message.dump())); }
    // The answer ("ack" or "error") to the message of that id.
    const Json* answerTo(const std::string& id) const
    {
        // The pointer returned points into the vector, so it holds only until the next frame is
        // stored: use it before the event loop runs again.
        for (const Json& frame : frames)
            if (frame.value("id", std::string()) == id && (frame.value("type", std::string()) == "ack" || frame.value("type", std::string()) == "error"))
                return &frame;
        return nullptr;
    }
    std::optional<std::string> roomId() const
    {
        // Searched from the back for the newest state. Having no value until a first "room_state"
        // arrives, it also serves as the sign that a member is in the room.
        for (auto it = frames.rbegin(); it != frames.rend(); ++it)
            if (it->value("type", std::string()) == "room_state")
                return (*it)["room"].value("id", std::string());
        return std::nullopt;
    }
};

void floodFigures(int runs)
{
    constexpr int kFrames = 2'000;
    Figures ping;
    Figures rss;
    Figures peak;
    Figures applied;
    Figures states;
    for (int run = 0; run < runs; ++run) {
        QTemporaryDir dir;
        QProcess process;
        process.start(serverProgram(), {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"), dir.filePath(QStringLiteral("data"))});
        QByteArray output;
        waitUntil([&] {
            output += process.readAllStandardOutput();
            // Waits for the line break after the phrase as well, otherwise an address received
            // only in part could be taken for the whole.
            return output.contains("Give the client") && output.indexOf('\n', output.indexOf("Give the client")) >= 0;
        });
        // 17 is the length of "Give the client: ", so the text starts at the address and is cut at
        // the end of its line.
        const QByteArray line = output.mid(output.indexOf("Give the client: ") + 17).split('\n').value(0).trimmed();
        const QUrl url(QString::fromUtf8(line));
        Member ana;
        Member bob;
        for (auto [member, user] : {std::pair{&ana, "ana"}, std::pair{&bob, "bob"}}) {
            member->socket.open(url);
            waitUntil([&] { return member->socket.state() == QAbstractSocket::ConnectedState; });
            member->send(Json{{"type", "hello"}, {"id", "h"}, {"device", {{"id", std::string("device-") + user}}},
                              {"devAuth", {{"fakeUserId", user}, {"displayName", user}}}});
        }
        ana.send(Json{{"type", "create_room"}, {"id", "c"}, {"name", "Flood"}});
        waitUntil([&] { return ana.roomId().has_value(); });
        bob.send(Json{{"type", "join_room"}, {"id", "j"}, {"roomId", *ana.roomId()}});
        waitUntil([&] { return bob.roomId().has_value(); });
        // Frames from before this point belong to the joining and are left out of the count of
        // pushed states.
        const std::size_t bobBefore = bob.frames.size();

        for (int i = 0; i < kFrames; ++i)
            ana.send(Json{{"type", "queue_add_spacer"}, {"id", "s" + std::to_string(i)}, {"durationMs", 5000}});
        // Hands the queued frames to the system before the ping is sent from the other socket, so
        // the flood is under way when the ping's clock starts.
        ana.socket.flush();
        QElapsedTimer clock;
        clock.start();
        bob.send(Json{{"type", "ping"}, {"id", "p"}});
        waitUntil([&] { return bob.answerTo("p") != nullptr; }, 300'000);
        ping.add(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        rss.add(statusMb(process.processId(), "VmRSS"));
        // The last frame's answer, an "ack" or an "error", is taken as the end of the flood.
        waitUntil([&] { return ana.answerTo("s" + std::to_string(kFrames - 1)) != nullptr; }, 300'000);
        // What the flood left: the server's peak, the commands it applied, the states bob got.
        QElapsedTimer settle;
        settle.start();
        // The condition is just time passing: one more second of events lets late "room_state"
        // frames reach bob before they are counted.
        waitUntil([&] { return settle.elapsed() > 1000; }, 2000);
        // The kernel's high-water mark covers the process's whole life, start included, so it also
        // catches a peak between the two readings.
        peak.add(statusMb(process.processId(), "VmHWM"));
        int acks = 0;
        // Errors and missing answers do not count: 1,500 acks and 500 errors give 1,500.
        for (int i = 0; i < kFrames; ++i)
            if (const Json* answer = ana.answerTo("s" + std::to_string(i)); answer && (*answer)["type"] == "ack")
                ++acks;
        applied.add(acks);
        int pushed = 0;
        for (std::size_t i = bobBefore; i < bob.frames.size(); ++i)
            pushed += bob.frames[i].value("type", std::string()) == "room_state" ? 1 : 0;
        states.add(pushed);
        process.terminate();
        process.waitForFinished(10'000);
    }
    std::printf("A flood of %d \"queue_add_spacer\" frames from one member of a room (the executable):\n", kFrames);
    print("the other member's ping answered", ping, "(goal < 1000 ms)");
    // Printed directly, since print() writes its values as milliseconds.
    std::printf("  %-58s median %8.1f MB   worst %8.1f MB (goal < 400 MB)\n", "resident memory when the ping is answered", rss.median(), rss.worst());
    std::printf("  %-58s median %8.1f MB   worst %8.1f MB (goal < 400 MB)\n", "peak resident memory", peak.median(), peak.worst());
    std::printf("  %-58s median %8.0f      worst %8.0f\n", "commands applied (acknowledged)", applied.median(), applied.worst());
    std::printf("  %-58s median %8.0f      worst %8.0f\n", "\"room_state\" frames the other member got", states.median(), states.worst());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Text that is not a number gives 0 and is raised to 1 run. The run count must come first:
    // with "flood" as the sole argument, all three parts run once.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const QStringList only = app.arguments().mid(2);
    const auto wanted = [&](const char* name) { return only.isEmpty() || only.contains(QLatin1String(name)); };
    if (wanted("start"))
        startFigures(runs);
    if (wanted("library"))
        libraryStateFigures(runs);
    if (wanted("flood"))
        floodFigures(runs);
    return 0;
}
