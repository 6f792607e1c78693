// The whole client as a process, run by hand (never a test):
//   ./build/tools/bench_room_cpu [seconds per figure] [folder for screenshots]
// Meant to run with a sound server (a user-mode pulseaudio with a null sink will do) and either a
// virtual X display or QT_QPA_PLATFORM=offscreen (the default when no platform is set).
//
// The test peer runs in a child process forked before anything else, so every figure below is the
// client's alone (the peer's own CPU is printed beside them for information).
//  1. Idle, signed out: the client's executable (bin/floorcast, fresh settings, no server) and the
//     bare Qt window of the start-up benchmark (bin/startup_reference), started side by side: after
//     a settling time, CPU share over the window and resident memory, and whether libmpv or the web
//     engine is mapped.
//  2. In this process, the real root view (AppContext, FloorcastApp) signs in to the peer on
//     loopback, creates a room and plays one uploaded song of several minutes through libmpv:
//       a. playing, 1600×1000 (the desktop split: the console and the queue shown);
//       b. paused, the same window;
//       c. playing, 390×844 with the Now tab shown (the root view is this program's own top-level
//          widget, so the host window's minimum size does not apply).
//     Each is measured over the window after a warm-up: the CPU share of one core over the whole
//     window and per second (median, p95, worst), resident memory per second (median, worst), and a
//     census of the paints and timer events by receiver.
#include "app/app_context.h"
#include "app/floorcast_app.h"
#include "peer/http/http_server.h"
#include "peer/http/one_port_front.h"
#include "peer/test_peer.h"
#include "real_time.h"
#include "room_session.h"
#include "services/signin/user_profile.h"
#include "util/detached_task.h"
#include "util/store/in_memory_secure_store.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>

#include <malloc.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace fc;

namespace {

using bench::residentSplit;
using bench::runFor;
using bench::toneWav;
using bench::waitFor;

constexpr double kSongSeconds = 240;

// The peer's process: serves the room protocol and the song's blob until the parent goes.
int runPeer(int argc, char** argv, int portPipe)
{
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    test::TestPeer peer;
    if (!peer.start())
        return 1;
    peer.rooms();
    test::PeerHttpServer http;
    test::OnePortFront front(peer.ws(), http);
    if (!front.listen())
        return 1;
    http.setAnswer("GET", "/api/blobs/" + QByteArray(64, 'a'),
                   {.status = 200, .body = toneWav(kSongSeconds), .headers = {{"Content-Type", "audio/wav"}}});
    const QByteArray url = front.wsUrl().toString().toUtf8() + '\n';
    if (write(portPipe, url.constData(), static_cast<size_t>(url.size())) != url.size())
        return 1;
    close(portPipe);
    return app.exec();
}

QByteArray readProc(qint64 pid, const char* file)
{
    QFile f(pid ? QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(file)) : QStringLiteral("/proc/self/%1").arg(QLatin1String(file)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Resident kB of a process (0: this one).
long residentKb(qint64 pid = 0)
{
    for (const QByteArray& line : readProc(pid, "status").split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toLong();
    }
    return -1;
}

// User and system CPU seconds of a process (0: this one, to the microsecond) from its stat line.
double cpuSeconds(qint64 pid = 0)
{
    if (!pid) {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    const QByteArray stat = readProc(pid, "stat");
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return 0;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    // After the name: state is field 3, utime 14 and stime 15 (1-based over the whole line).
    if (fields.size() < 13)
        return 0;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// CPU seconds of this process's threads, summed by thread name.
std::map<std::string, double> threadSeconds()
{
    std::map<std::string, double> out;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(tasks.filePath(tid + QStringLiteral("/stat")));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray stat = f.readAll();
        const qsizetype open = stat.indexOf('('), close = stat.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        if (fields.size() < 13)
            continue;
        out[stat.mid(open + 1, close - open - 1).toStdString()]
            += double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
    }
    return out;
}

struct Mapped {
    bool mpv = false;
    bool webEngine = false;
};

Mapped mappedOf(qint64 pid = 0)
{
    const QByteArray maps = readProc(pid, "maps");
    return {maps.contains("libmpv"), maps.contains("libQt6WebEngine")};
}

struct Spread {
    double median = 0, p95 = 0, worst = 0;
};

Spread spreadOf(std::vector<double> v)
{
    if (v.empty())
        return {};
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v[std::min(v.size() - 1, v.size() * 95 / 100)], v.back()};
}

// Paint and timer events by receiver (object name, else class), while installed.
class EventCensus final : public QObject {
public:
    std::map<std::string, int> paints, timers;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Paint || type == QEvent::Timer) {
            const auto nameOf = [](const QObject* object) {
                return object->objectName().isEmpty() ? QString::fromLatin1(object->metaObject()->className()) : object->objectName();
            };
            QString name = nameOf(watched);
            // A bare timer is named by what owns it.
            if (type == QEvent::Timer && watched->objectName().isEmpty() && watched->parent())
                name = nameOf(watched->parent()) + QLatin1Char('/') + name;
            ++(type == QEvent::Paint ? paints : timers)[name.toStdString()];
        }
        return false;
    }
    static void print(const char* what, const std::map<std::string, int>& counts, double seconds)
    {
        std::vector<std::pair<int, std::string>> sorted;
        int total = 0;
        for (const auto& [name, count] : counts) {
            sorted.emplace_back(count, name);
            total += count;
        }
        std::sort(sorted.rbegin(), sorted.rend());
        std::printf("    %s %.1f/s:", what, total / seconds);
        for (std::size_t i = 0; i < sorted.size() && i < 8; ++i)
            std::printf("%s %s %.1f", i ? "," : "", sorted[i].second.c_str(), sorted[i].first / seconds);
        std::printf("%s\n", sorted.size() > 8 ? ", …" : "");
    }
};

struct Window {
    std::vector<std::pair<double, std::string>> threads; // % of one core by thread name, most first
    double share = 0; // % of one core over the whole window
    Spread perSecond; // % of one core
    Spread residentMb;
    double peerShare = 0;
};

// Measures this process over `seconds` after `warmUpMs`, sampling every second.
Window measure(int warmUpMs, int seconds, qint64 peerPid, EventCensus* census)
{
    runFor(warmUpMs);
    std::vector<double> shares, resident;
    QElapsedTimer wall;
    wall.start();
    const double from = cpuSeconds();
    const double peerFrom = cpuSeconds(peerPid);
    const std::map<std::string, double> threadsFrom = threadSeconds();
    double last = from;
    qint64 lastNs = 0;
    if (census)
        qApp->installEventFilter(census);
    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        const double now = cpuSeconds();
        const qint64 ns = wall.nsecsElapsed();
        shares.push_back(100.0 * (now - last) / (double(ns - lastNs) / 1e9));
        resident.push_back(residentKb() / 1024.0);
        last = now;
        lastNs = ns;
        if (int(shares.size()) >= seconds)
            loop.quit();
    });
    tick.start(1000);
    loop.exec();
    if (census)
        qApp->removeEventFilter(census);
    const double elapsed = double(wall.nsecsElapsed()) / 1e9;
    std::vector<std::pair<double, std::string>> threads; // % of one core by thread name, most first
    for (const auto& [name, total] : threadSeconds()) {
        const auto before = threadsFrom.find(name);
        const double share = 100.0 * (total - (before == threadsFrom.end() ? 0.0 : before->second)) / elapsed;
        if (share > 0)
            threads.emplace_back(share, name);
    }
    std::sort(threads.rbegin(), threads.rend());
    return {.threads = threads,
            .share = 100.0 * (cpuSeconds() - from) / elapsed,
            .perSecond = spreadOf(shares),
            .residentMb = spreadOf(resident),
            .peerShare = 100.0 * (cpuSeconds(peerPid) - peerFrom) / elapsed};
}

void printWindow(const char* what, const Window& w, double cpuGoal, double residentGoal, const EventCensus& census, int seconds)
{
    std::printf("%s\n", what);
    std::printf("  CPU       %6.2f %% of one core over %d s (goal < %.1f %%) %s; per second median %.2f, p95 %.2f, worst %.2f %%\n",
                w.share, seconds, cpuGoal, w.share < cpuGoal ? "met" : "MISSED", w.perSecond.median, w.perSecond.p95,
                w.perSecond.worst);
    std::printf("  resident  %6.1f MB median, worst %.1f MB", w.residentMb.median, w.residentMb.worst);
    if (residentGoal > 0)
        std::printf(" (goal < %.0f MB) %s", residentGoal, w.residentMb.worst < residentGoal ? "met" : "MISSED");
    std::printf("\n  by thread (clock ticks):");
    for (std::size_t i = 0; i < w.threads.size() && i < 8; ++i)
        std::printf("%s %s %.2f %%", i ? "," : "", w.threads[i].second.c_str(), w.threads[i].first);
    std::printf("\n  the peer's process (not counted above): %.2f %% of one core\n", w.peerShare);
    EventCensus::print("paints", census.paints, seconds);
    EventCensus::print("timer events", census.timers, seconds);
}

struct Idle {
    double share = -1;
    long residentKb = -1;
    Mapped mapped;
};

// Starts the programs side by side with fresh settings and no server, lets them settle, then
// measures each over `seconds`.
std::vector<Idle> idleSignedOut(const QStringList& programs, int settleMs, int seconds)
{
    QTemporaryDir home;
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int i = 0; i < programs.size(); ++i) {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* folder : {"CONFIG", "DATA", "CACHE"}) {
            const QString path = home.filePath(QStringLiteral("%1-%2").arg(i).arg(QLatin1String(folder)));
            QDir().mkpath(path);
            env.insert(QStringLiteral("XDG_%1_HOME").arg(QLatin1String(folder)), path);
        }
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), qEnvironmentVariable("QT_QPA_PLATFORM"));
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::ForwardedOutputChannel);
        process->setStandardErrorFile(QProcess::nullDevice());
        process->start(programs[i], {});
        processes.push_back(std::move(process));
    }
    runFor(settleMs);
    std::vector<double> from;
    for (const auto& process : processes)
        from.push_back(cpuSeconds(process->processId()));
    QElapsedTimer wall;
    wall.start();
    runFor(seconds * 1000);
    const double elapsed = double(wall.nsecsElapsed()) / 1e9;
    std::vector<Idle> out;
    for (std::size_t i = 0; i < processes.size(); ++i) {
        const qint64 pid = processes[i]->processId();
        if (!pid) {
            out.push_back({});
            continue;
        }
        out.push_back({.share = 100.0 * (cpuSeconds(pid) - from[i]) / elapsed, .residentKb = residentKb(pid), .mapped = mappedOf(pid)});
        processes[i]->terminate();
        if (!processes[i]->waitForFinished(5000))
            processes[i]->kill();
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 15;
    const QString shots = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();

    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return 1;
    const pid_t peerPid = fork();
    if (peerPid == 0) {
        close(pipeEnds[0]);
        return runPeer(argc, argv, pipeEnds[1]);
    }
    close(pipeEnds[1]);

    mallopt(M_ARENA_MAX, 2); // as the executable starts
    mallopt(M_MXFAST, 0);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    char buffer[256] = {};
    const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer - 1);
    close(pipeEnds[0]);
    const QUrl server(QString::fromUtf8(buffer, got > 0 ? int(got) : 0).trimmed());
    if (!server.isValid() || server.port() <= 0) {
        std::fprintf(stderr, "bench_room_cpu: the peer did not start\n");
        return 1;
    }

    std::printf("platform %s; each figure over %d s\n\n", qPrintable(QGuiApplication::platformName()), seconds);

    // 1. Idle, signed out, beside a bare Qt window.
    const auto idle = idleSignedOut({QStringLiteral(FC_BIN_DIR "/startup_reference"), QStringLiteral(FC_BIN_DIR "/floorcast")},
                                    10'000, seconds);
    const Idle& reference = idle[0];
    const Idle& client = idle[1];
    std::printf("idle, signed out (executables, fresh settings, no server)\n");
    std::printf("  %-22s %10s %12s %8s %12s\n", "", "CPU (%)", "resident", "libmpv", "web engine");
    for (const auto& [name, figures] : {std::pair{"bare Qt window", reference}, std::pair{"client", client}})
        std::printf("  %-22s %10.3f %9.1f MB %8s %12s\n", name, figures.share, figures.residentKb / 1024.0,
                    figures.mapped.mpv ? "mapped" : "no", figures.mapped.webEngine ? "mapped" : "no");
    std::printf("  client / reference: %.2f× resident (aim 1.5×); goal < 60 MB %s, neither mapped %s\n\n",
                double(client.residentKb) / double(reference.residentKb), client.residentKb < 60 * 1024 ? "met" : "MISSED",
                !client.mapped.mpv && !client.mapped.webEngine ? "met" : "MISSED");

    // 2. The root view in a room.
    QTemporaryDir home;
    qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    AppContext context(std::make_unique<SystemScheduler>(), std::make_unique<InMemorySecureStore>());
    context.serverUrl().update(server.toString());
    app::FloorcastApp root(context);
    root.resize(1600, 1000);
    root.show();
    const auto shot = [&](const char* name) {
        if (!shots.isEmpty())
            root.grab().save(QDir(shots).filePath(QString::fromLatin1(name)));
    };

    if (!bench::signInAndMakeARoom(context, "bench_room_cpu"))
        return 1;
    context.connection().addToQueue("song-a");
    waitFor([&] { return context.room().value() && context.room().value()->queue().size() == 1; }, 10'000);
    context.connection().setPlaying(true);
    const auto playing = [&] { return context.player().value().playing() && !context.player().value().loading(); };
    if (!waitFor(playing, 20'000)) {
        std::fprintf(stderr, "bench_room_cpu: the song did not start\n");
        return 1;
    }

    EventCensus playingCensus;
    const Window played = measure(5'000, seconds, peerPid, &playingCensus);
    shot("room-playing-1600x1000.png");
    printWindow("playing an uploaded song, 1600×1000, the console and the queue shown", played, 2.5, 120, playingCensus, seconds);
    const auto [files, anonymous] = residentSplit();
    std::printf("  resident now: files (libraries) %.1f MB, anonymous %.1f MB\n", files / 1024.0, anonymous / 1024.0);
    const Mapped roomMapped = mappedOf();
    std::printf("  libmpv %s, web engine %s\n\n", roomMapped.mpv ? "mapped" : "not mapped", roomMapped.webEngine ? "mapped" : "not mapped");

    context.connection().setPlaying(false);
    if (!waitFor([&] { return !context.player().value().playing(); }, 10'000)) {
        std::fprintf(stderr, "bench_room_cpu: the song did not pause\n");
        return 1;
    }
    EventCensus pausedCensus;
    const Window paused = measure(3'000, seconds, peerPid, &pausedCensus);
    shot("room-paused-1600x1000.png");
    printWindow("paused, 1600×1000", paused, 0.2, 0, pausedCensus, seconds);
    std::printf("\n");

    context.roomDestination().set(RoomDestination::now);
    root.resize(390, 844);
    context.connection().setPlaying(true);
    if (!waitFor(playing, 10'000)) {
        std::fprintf(stderr, "bench_room_cpu: the song did not resume\n");
        return 1;
    }
    EventCensus nowCensus;
    const Window now = measure(5'000, seconds, peerPid, &nowCensus);
    shot("room-now-tab-390x844.png");
    printWindow("playing, the Now tab at 390×844 (the root view hosted by the benchmark)", now, 3.0, 0, nowCensus, seconds);

    kill(peerPid, SIGTERM);
    waitpid(peerPid, nullptr, 0);
    return 0;
}
