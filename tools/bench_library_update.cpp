// Library updates pushed into the real client, run by hand (never a test):
//   ./build/tools/bench_library_update [updates per case] [--sizes 20000,60000] [--only shown|hidden|picker|queue]
//                                      [--shots DIR]
//
// The test peer runs in a child process forked before anything else, as a server does: building and
// sending a "library_state" of 60,000 songs is its work, not the client's. In this process the real
// root view (AppContext, FloorcastApp) signs in to it on loopback at 1600×1000 and makes a room.
// For each size (20,000 and 60,000 songs in 3,000 top-level folders, every song with an artist, a
// length and a tempo) the library arrives once, then the peer changes it again and again as a user
// would (a folder renamed, a song's tempo set, a song added), pushing the whole library after each
// change as the server does; with the Music place shown over an empty queue (which offers the
// library's dance chips), with another place shown, with the library picker open (as a round's
// dance source opens it, at the top level), and with a class's queue of songs and breaks. Each update
// is timed from the change at the peer until the client holds the new value, the library page (when
// shown) has taken it and the loop has had nothing more to do for 300 ms.
//
// The window thread's longest block is read as a screen reader's bus would read it: a second thread
// posts a request to the window thread every 3 ms and notes how long each waited to be answered. On
// a busy machine that wait also holds the time other processes had the core, so the longest CPU time
// the window thread spent on one event is printed beside it, and so is how late the probe's own
// thread woke at worst (the time it was not let run, which no code of the window thread shortens).
// Printed per case: the first arrival's longest block and event; each update's longest block and
// event (median, worst, how many passed 16 ms) and the probe's stall; resident memory after each
// update (median, worst) and the peak over the case (the kernel's high-water mark, reset at the
// case's start).
#include "app/app_context.h"
#include "app/floorcast_app.h"
#include "peer/http/http_server.h"
#include "peer/models/library_model.h"
#include "peer/http/one_port_front.h"
#include "peer/test_peer.h"
#include "real_time.h"
#include "room_session.h"
#include "screens/library/library_screen.h"
#include "screens/queue/queue_onboarding_rules.h"
#include "state/navigation_signals.h"
#include "ui/pickers/library_source_picker.h"
#include "util/detached_task.h"
#include "util/store/in_memory_secure_store.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QThread>

#include <malloc.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

using namespace fc;
using bench::runFor;
using bench::waitFor;

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr int kTopFolders = 3000;

// ---- the peer's process ----

const char* const kWords[] = {"Moon", "River", "Night", "Dancing", "Queen", "Heart", "Blue", "Summer",
                              "Fire", "Dream", "Golden", "Rain", "Shadow", "Velvet", "Midnight", "Rose"};

// Serves the room protocol and the library until the parent goes. Reads commands, one a line, from
// `commands`: "fill OWNER SONGS" replaces OWNER's library with SONGS songs in 3,000 top-level
// folders; "edit OWNER N" makes the N-th change (each ends in one push of the library); "queue ROOM
// N" gives the room a queue of N songs and N breaks (0: empty).
int runPeer(int argc, char** argv, int portPipe, int commands)
{
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    test::TestPeer peer;
    if (!peer.start())
        return 1;
    peer.rooms();
    test::PeerHttpServer http;
    test::PeerLibraryModel libraries(http);
    libraries.pushStatesOver(peer.ws());
    test::OnePortFront front(peer.ws(), http);
    if (!front.listen())
        return 1;
    std::vector<std::string> folders, songs;
    const auto fill = [&](const std::string& owner, int count) {
        libraries.batch([&] {
            libraries.forgetUser(owner);
            folders.clear();
            songs.clear();
            for (int i = 0; i < kTopFolders; ++i)
                folders.push_back(libraries.addFolder(owner, std::string(kWords[i % 16]) + " folder " + std::to_string(i + 1)));
            for (int i = 0; i < count; ++i)
                songs.push_back(libraries.addTrack(
                    owner, std::string(kWords[i % 16]) + " " + kWords[(i / 16) % 16] + " " + std::to_string(i + 1),
                    folders[std::size_t(i % kTopFolders)],
                    {{"artist", "Artist " + std::to_string(i % 97)}, {"durationMs", 150000 + i % 90000}, {"detectedBpm", 90 + i % 80}}));
        });
    };
    // A class's queue: `count` songs of the library, each followed by a break whose music is the
    // library's last song (looked up again by every break row for each new library value).
    const auto queue = [&](const std::string& roomId, int count) {
        peer.rooms().edit(roomId, [&](test::PeerRoomModel::RoomData& room) {
            room.queue.clear();
            for (int i = 0; i < count; ++i) {
                test::PeerRoomModel::ItemData song{"song-" + std::to_string(i), songs[std::size_t(i * 13) % songs.size()]};
                song.title = "Queued song " + std::to_string(i + 1);
                room.queue.push_back(song);
                test::PeerRoomModel::ItemData pause{"break-" + std::to_string(i), std::nullopt, 20'000};
                pause.spacerMode = "filler";
                pause.fillerTrackId = songs.back();
                room.queue.push_back(pause);
            }
        });
    };
    const auto edit = [&](const std::string& owner, int n) {
        switch (n % 3) {
        case 0: libraries.patchFolder(owner, folders[std::size_t(n) % folders.size()], {{"name", "Renamed folder " + std::to_string(n)}}); break;
        case 1: libraries.patchTrack(owner, songs[std::size_t(n * 7919) % songs.size()], {{"manualBpm", 100 + n}}); break;
        default: songs.push_back(libraries.addTrack(owner, "New song " + std::to_string(n), folders[std::size_t(n) % folders.size()])); break;
        }
    };
    QSocketNotifier reader(commands, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&reader, &QSocketNotifier::activated, &app, [&] {
        char buffer[512];
        const ssize_t got = read(commands, buffer, sizeof buffer);
        if (got <= 0) {
            app.quit();
            return;
        }
        pending.append(buffer, got);
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QList<QByteArray> words = pending.left(end).split(' ');
            pending.remove(0, end + 1);
            if (words.size() == 3 && words[0] == "fill")
                fill(words[1].toStdString(), words[2].toInt());
            else if (words.size() == 3 && words[0] == "edit")
                edit(words[1].toStdString(), words[2].toInt());
            else if (words.size() == 3 && words[0] == "queue")
                queue(words[1].toStdString(), words[2].toInt());
        }
    });
    const QByteArray url = front.wsUrl().toString().toUtf8() + '\n';
    if (write(portPipe, url.constData(), static_cast<size_t>(url.size())) != url.size())
        return 1;
    close(portPipe);
    return app.exec();
}

// ---- this process ----

long statusKb(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qsizetype(std::strlen(key))).trimmed().split(' ').front().toLong();
    return -1;
}

// The kernel's resident high-water mark starts again from the resident size now.
void resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// A second thread asks the window thread something every 3 ms; each request notes how long it
// waited for the window thread to take it. The longest wait since the last take() is the window
// thread's longest block in that time, to 3 ms.
class BlockProbe final : public QObject {
public:
    BlockProbe()
    {
        m_thread = std::thread([this] {
            while (!m_stop.load()) {
                QCoreApplication::postEvent(this, new Request(SteadyClock::now()));
                const auto asleep = SteadyClock::now();
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
                const double late = std::chrono::duration<double, std::milli>(SteadyClock::now() - asleep).count() - 3;
                if (late > m_stall.load())
                    m_stall = late;
            }
        });
    }
    ~BlockProbe() override
    {
        m_stop = true;
        m_thread.join();
        QCoreApplication::removePostedEvents(this);
    }
    double take() { return std::exchange(m_longest, 0.0); }
    // How late the probe's own thread woke at worst since the last takeStall(): the time it was
    // not let run, which no code of the window thread can shorten.
    double takeStall() { return m_stall.exchange(0.0); }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() != kType)
            return QObject::event(event);
        const auto waited = SteadyClock::now() - static_cast<Request*>(event)->at;
        m_longest = std::max(m_longest, std::chrono::duration<double, std::milli>(waited).count());
        return true;
    }

private:
    static constexpr QEvent::Type kType = QEvent::Type(QEvent::User + 116);
    struct Request final : QEvent {
        explicit Request(SteadyClock::time_point posted)
            : QEvent(kType)
            , at(posted)
        {
        }
        SteadyClock::time_point at;
    };
    std::thread m_thread;
    std::atomic<bool> m_stop = false;
    std::atomic<double> m_stall = 0;
    double m_longest = 0;
};

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Times every event the window thread handles (outermost dispatches only) by the thread's own CPU
// time, which a busy machine's other processes do not lengthen: the longest since the last take().
// FC_BENCH_TURNS=1 names each one over 16 ms of wall time or 8 ms of CPU time, to find it again.
class TimedApplication final : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        if (m_depth > 0 || QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        // Named before: the event may delete its receiver.
        const QString what = m_named ? QStringLiteral("%1 \"%2\" event %3")
                                           .arg(QLatin1String(receiver->metaObject()->className()), receiver->objectName())
                                           .arg(int(event->type()))
                                     : QString();
        const auto start = SteadyClock::now();
        const double cpu = threadCpuMs();
        ++m_depth;
        const bool done = QApplication::notify(receiver, event);
        --m_depth;
        const double cpuMs = threadCpuMs() - cpu;
        m_longestCpu = std::max(m_longestCpu, cpuMs);
        const double ms = std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
        if (m_named && (ms > 16 || cpuMs > 8))
            std::printf("    event %.1f ms (cpu %.1f ms) at %.3f s: %s\n", ms, cpuMs,
                        std::chrono::duration<double>(start.time_since_epoch()).count(), qPrintable(what));
        return done;
    }
    double take() { return std::exchange(m_longestCpu, 0.0); }

private:
    const bool m_named = qEnvironmentVariableIsSet("FC_BENCH_TURNS");
    int m_depth = 0;
    double m_longestCpu = 0;
};

struct Spread {
    double median = 0, worst = 0;
};

Spread spreadOf(std::vector<double> v)
{
    if (v.empty())
        return {};
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.back()};
}

void send(int commands, const std::string& line)
{
    const std::string text = line + '\n';
    if (write(commands, text.data(), text.size()) != ssize_t(text.size()))
        std::fprintf(stderr, "bench_library_update: the peer took no command\n");
}

} // namespace

int main(int argc, char** argv)
{
    int urlPipe[2], commandPipe[2];
    if (pipe(urlPipe) != 0 || pipe(commandPipe) != 0)
        return 1;
    const pid_t peerPid = fork();
    if (peerPid == 0) {
        close(urlPipe[0]);
        close(commandPipe[1]);
        return runPeer(argc, argv, urlPipe[1], commandPipe[0]);
    }
    close(urlPipe[1]);
    close(commandPipe[0]);
    const int commands = commandPipe[1];

    // As the executable starts (FC_BENCH_MXFAST=N sets another limit of the heap's fast lists).
    mallopt(M_ARENA_MAX, 2);
    mallopt(M_MXFAST, qEnvironmentVariableIsSet("FC_BENCH_MXFAST") ? qEnvironmentVariableIntValue("FC_BENCH_MXFAST") : 0);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const int updates = args.size() > 1 && args[1].toInt() > 0 ? args[1].toInt() : 7;
    std::vector<int> sizes{20000, 60000};
    if (const qsizetype at = args.indexOf(QStringLiteral("--sizes")); at >= 0 && at + 1 < args.size()) {
        sizes.clear();
        for (const QString& size : args[at + 1].split(QLatin1Char(',')))
            sizes.push_back(size.toInt());
    }
    const qsizetype onlyAt = args.indexOf(QStringLiteral("--only"));
    const QString only = onlyAt >= 0 && onlyAt + 1 < args.size() ? args[onlyAt + 1] : QString();
    const qsizetype shotsAt = args.indexOf(QStringLiteral("--shots"));
    const QString shots = shotsAt >= 0 && shotsAt + 1 < args.size() ? args[shotsAt + 1] : QString();

    char buffer[256] = {};
    const ssize_t got = read(urlPipe[0], buffer, sizeof buffer - 1);
    close(urlPipe[0]);
    const QUrl server(QString::fromUtf8(buffer, got > 0 ? int(got) : 0).trimmed());
    if (!server.isValid() || server.port() <= 0) {
        std::fprintf(stderr, "bench_library_update: the peer did not start\n");
        return 1;
    }

    QTemporaryDir home;
    qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    AppContext context(std::make_unique<SystemScheduler>(), std::make_unique<InMemorySecureStore>());
    context.serverUrl().update(server.toString());
    app::FloorcastApp root(context);
    root.resize(1600, 1000);
    root.show();
    if (!bench::signInAndMakeARoom(context, "bench_library_update"))
        return 1;
    const std::string owner = context.connection().value().user()->id();
    // A user with a library this size has had the first steps: the empty queue offers the dance
    // chips of the library (one a dance, and one a top-level folder that names none).
    context.ladderPhase().finish();
    std::printf("platform %s; the root view at 1600×1000 in a room; %d updates a case; songs in %d top-level folders\n",
                qPrintable(QGuiApplication::platformName()), updates, kTopFolders);

    BlockProbe probe;
    const auto holds = [&](std::size_t songs) { return context.library().value() && context.library().value()->tracks().size() == songs; };
    // The Music place shows the new value (none shown: the client holds it).
    const auto settled = [&](const protocol::Ptr<protocol::Library>& library, bool shown) {
        if (!shown)
            return true;
        const auto* screen = root.findChild<screens::LibraryScreen*>();
        return screen && screen->isVisible() && screen->library() == library;
    };

    enum class Place { music, practice, picker, queue };
    const auto placeName = [](Place place) {
        switch (place) {
        case Place::music: return "the Music place shown, the queue empty (its dance chips)";
        case Place::practice: return "another place shown (practice), the queue empty";
        case Place::picker: return "the library picker open over the plans (a round's dance source, the top level)";
        case Place::queue: return "the Music place shown, a queue of 40 songs and 40 breaks playing a song of the library";
        }
        return "";
    };
    const std::string roomId = context.room().value()->id();
    const char* const onlyNames[] = {"shown", "hidden", "picker", "queue"};
    for (const int songs : sizes) {
        for (const Place place : {Place::music, Place::practice, Place::picker, Place::queue}) {
            const bool shown = place == Place::music || place == Place::queue;
            if (!only.isEmpty() && only != QLatin1String(onlyNames[int(place)]))
                continue;
            context.roomDestination().set(shown ? RoomDestination::music : RoomDestination::practice);
            if (place == Place::picker) {
                const ui::LibrarySourcePickerInputs inputs{context.library(), context.playlists(), context.recentFolders(), context.connection()};
                startDetached(ui::showLibrarySourcePicker(&root, inputs, ui::LibrarySourcePickerConfig::roundSlotSource()),
                              QStringLiteral("picker"));
            }
            runFor(500);
            context.library().clear(); // the first arrival of this size is one
            runFor(300);
            malloc_trim(0);
            resetPeak();
            const long before = statusKb("VmRSS:");
            probe.take();
            probe.takeStall();
            app.take();
            send(commands, "fill " + owner + " " + std::to_string(songs));
            if (!waitFor([&] { return holds(std::size_t(songs)) && settled(context.library().value(), shown); }, 120'000)) {
                std::fprintf(stderr, "bench_library_update: the library of %d songs did not arrive\n", songs);
                return 1;
            }
            if (place == Place::queue) {
                send(commands, "queue " + roomId + " 40");
                if (!waitFor([&] { return context.room().value()->queue().size() == 80; }, 30'000)) {
                    std::fprintf(stderr, "bench_library_update: the queue did not arrive\n");
                    return 1;
                }
            }
            runFor(300);
            const double first = probe.take();
            const double firstCpu = app.take();
            const double firstStall = probe.takeStall();
            if (!shots.isEmpty())
                root.grab().save(QStringLiteral("%1/library-update-%2-%3.png")
                                     .arg(shots)
                                     .arg(songs)
                                     .arg(QLatin1String(place == Place::music ? "music" : place == Place::practice ? "practice" : "picker")));

            std::vector<double> blocks, cpu, stalls, resident;
            std::size_t expected = std::size_t(songs);
            for (int n = 0; n < updates; ++n) {
                const protocol::Ptr<protocol::Library> previous = context.library().value();
                if (n % 3 == 2)
                    ++expected;
                probe.take();
                probe.takeStall();
                app.take();
                send(commands, "edit " + owner + " " + std::to_string(n));
                if (!waitFor([&] { return context.library().value() != previous && holds(expected) && settled(context.library().value(), shown); },
                             60'000)) {
                    std::fprintf(stderr, "bench_library_update: update %d did not arrive\n", n + 1);
                    return 1;
                }
                runFor(300);
                blocks.push_back(probe.take());
                cpu.push_back(app.take());
                stalls.push_back(probe.takeStall());
                resident.push_back(double(statusKb("VmRSS:")) / 1024.0);
            }
            const Spread block = spreadOf(blocks);
            const Spread work = spreadOf(cpu);
            const Spread rss = spreadOf(resident);
            const auto over = [](const std::vector<double>& v) { return static_cast<long long>(std::count_if(v.begin(), v.end(), [](double ms) { return ms > 16; })); };
            const auto each = [](const std::vector<double>& v) {
                for (const double ms : v)
                    std::printf(" %.1f", ms);
                std::printf(" ms\n");
            };
            std::printf("\n%d songs, %s\n", songs, placeName(place));
            std::printf("  first arrival: longest block %7.1f ms; longest event's cpu %7.1f ms; the probe's own longest stall %7.1f ms\n", first,
                        firstCpu, firstStall);
            std::printf("  updates:       longest block median %7.1f ms, worst %7.1f ms; %lld of %d over 16 ms (goal: none)\n", block.median,
                        block.worst, over(blocks), updates);
            std::printf("                 each:");
            each(blocks);
            std::printf("                 longest event's cpu median %7.1f ms, worst %7.1f ms; %lld of %d over 16 ms\n", work.median,
                        work.worst, over(cpu), updates);
            std::printf("                 each:");
            each(cpu);
            std::printf("                 the probe's own longest stall:");
            each(stalls);
            std::printf("  resident:      %.0f MB before the library; after each update median %.0f MB, worst %.0f MB; peak %.0f MB\n",
                        double(before) / 1024.0, rss.median, rss.worst, double(statusKb("VmHWM:")) / 1024.0);
            if (place == Place::queue) {
                send(commands, "queue " + roomId + " 0");
                waitFor([&] { return context.room().value()->queue().empty(); }, 30'000);
            }
            if (place == Place::picker) { // closed as Escape closes it
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                if (QWidget* focused = QApplication::focusWidget())
                    QApplication::sendEvent(focused, &escape);
                runFor(500);
            }
        }
    }
    close(commands);
    return 0;
}
