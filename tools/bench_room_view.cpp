// The room workspace's frames, run by hand (never a test):
//   QT_QPA_PLATFORM=offscreen ./build/tools/bench_room_view
//
// The root view with the room workspace over the composition root's holders (no server), a room of
// 8 members (three sharing their libraries) and a 300-entry queue, every slot mounted (the queue
// panel, the now-playing bar, the audio status, the room pane and the stand-ins):
//  - a class change: the window switched 40 times between 800×1000 (tabs) and 1280×800 (the split),
//    each timed from the resize to the repainted window (the room view rebuilt and laid out);
//  - a splitter drag: 150 pointer moves of 3 px over the split at 1280×800, each timed from the move
//    to the window painted where the move dirtied it (the event loop's own repaint), with the
//    widgets that painted; and, as before, to the whole window repainted (the reference).
// FC_BENCH_ONLY=class or FC_BENCH_ONLY=drag runs one of the two.
// Printed: median, p95 and worst in milliseconds against the goals (50 ms a class change, 16 ms a
// drag frame).
#include "app/app_context.h"
#include "app/floorcast_app.h"
#include "app/room_workspace.h"
#include "screens/home/room_view.h"
#include "ui/layout/drag_splitter.h"
#include "ui/theme/motion.h"
#include "util/store/in_memory_secure_store.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <vector>

using namespace fc;

namespace {

protocol::Ptr<protocol::Room> roomOf(int entries)
{
    protocol::Json json = protocol::field::parse(R"({"id":"r","name":"Friday social","hostUserId":"u0","masterDeviceId":"d0",
        "masterConnId":"c0","createdAt":1,"members":[],"queue":[],"playbackMode":"play_all","playing":true,
        "queueDefaults":{"fadeStartAtMs":90000,"fadeDurationMs":5000,"defaultSpacerMs":10000}})");
    for (int m = 0; m < 8; ++m) {
        json["members"].push_back({{"userId", "u" + std::to_string(m)}, {"displayName", "Dancer " + std::to_string(m)},
                                   {"connId", "c" + std::to_string(m)}, {"deviceId", "d" + std::to_string(m)},
                                   {"deviceKind", "desktop"}, {"joinedAt", m}, {"isMaster", m == 0},
                                   {"libraryShareLevel", m > 0 && m < 4 ? "read" : "none"}});
    }
    for (int n = 0; n < entries; ++n) {
        protocol::Json item = {{"id", "item-" + std::to_string(n)}, {"addedByUserId", "u1"}, {"addedAt", 0}, {"kind", "track"}};
        item["track"] = {{"source", "upload"}, {"id", "t" + std::to_string(n)}, {"userId", "u1"}, {"sortOrder", 1},
                         {"blobSha", std::string(64, 'a')}, {"title", "Song number " + std::to_string(n)}, {"artist", "Band"},
                         {"durationMs", 180'000}, {"createdAt", 0}};
        json["queue"].push_back(item);
    }
    json["activeItemId"] = "item-0";
    return std::make_shared<const protocol::Room>(protocol::Room::fromJson(json));
}

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The UI thread's CPU time of the last frame (on a busy machine the wall time also holds the time
// other processes had the core).
double lastFrameCpu = 0;

struct Figures {
    std::vector<double> ms, cpu;
    void add(double wall)
    {
        ms.push_back(wall);
        cpu.push_back(lastFrameCpu);
    }
    static void line(const char* what, std::vector<double> v, double goal)
    {
        std::sort(v.begin(), v.end());
        const double median = v[v.size() / 2];
        const double p95 = v[std::min(v.size() - 1, v.size() * 95 / 100)];
        std::printf("%-44s median %6.2f ms  p95 %6.2f ms  worst %6.2f ms  (goal %.0f ms)\n", what, median, p95, v.back(), goal);
    }
    void print(const char* what, double goal)
    {
        line(what, ms, goal);
        line("  the same in UI-thread CPU time", cpu, goal);
    }
};

template <class F>
double frame(QWidget& window, F&& change)
{
    QElapsedTimer timer;
    timer.start();
    const double cpu = threadCpuMs();
    change();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    window.repaint();
    lastFrameCpu = threadCpuMs() - cpu;
    return double(timer.nsecsElapsed()) / 1e6;
}

// The event loop's own frame: what the change dirtied is painted, nothing more.
template <class F>
double dirtyFrame(F&& change)
{
    QElapsedTimer timer;
    timer.start();
    const double cpu = threadCpuMs();
    change();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    lastFrameCpu = threadCpuMs() - cpu;
    return double(timer.nsecsElapsed()) / 1e6;
}

// Counts the paint events by the painted widget's name (its object name, else its class).
class PaintCensus final : public QObject {
public:
    std::map<std::string, int> paints;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            const QString name = watched->objectName().isEmpty() ? QString::fromLatin1(watched->metaObject()->className())
                                                                   : watched->objectName();
            ++paints[name.toStdString()];
        }
        return false;
    }
};

void mouse(QWidget* target, QEvent::Type type, QPointF at)
{
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    AppContext context(std::make_unique<SystemScheduler>(), std::make_unique<InMemorySecureStore>());
    context.room().apply(roomOf(300));
    app::FloorcastApp root(context);
    root.resize(1280, 800);
    root.show();
    ui::AnimationDriver driver(context.scheduler());
    const std::shared_ptr<screens::RoomViewInputs> inputs = app::makeRoomWorkspace(context, driver);
    screens::RoomView* view = nullptr;
    root.setPage([&](QWidget* host) -> QWidget* { return view = new screens::RoomView(*inputs, host); });
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();

    // FC_BENCH_ONLY=class or =drag runs one part (for a profile of it).
    const QByteArray only = qgetenv("FC_BENCH_ONLY");
    if (only.isEmpty() || only == "class") {
        Figures classes;
        for (int i = 0; i < 40; ++i) {
            const QSize size = i % 2 == 0 ? QSize(800, 1000) : QSize(1280, 800);
            classes.add(frame(root, [&] { root.resize(size); }));
        }
        classes.print("class change (tabs <-> split, every slot)", 50);
        if (!only.isEmpty())
            return 0;
    }

    root.resize(1280, 800);
    QCoreApplication::processEvents();
    ui::DragSplitter* splitter = view->split()->splitter();
    QPointF at(ui::DragSplitter::kStripStart + 8, splitter->height() / 2.0);
    const auto dragOnce = [&](bool wholeWindow, PaintCensus* census) {
        mouse(splitter, QEvent::MouseButtonPress, at);
        QCoreApplication::processEvents();
        if (census)
            app.installEventFilter(census);
        Figures drag;
        for (int i = 0; i < 150; ++i) {
            at += QPointF(i < 75 ? -3 : 3, 0);
            const auto move = [&] { mouse(splitter, QEvent::MouseMove, at); };
            drag.add(wholeWindow ? frame(root, move) : dirtyFrame(move));
        }
        if (census)
            app.removeEventFilter(census);
        mouse(splitter, QEvent::MouseButtonRelease, at);
        QCoreApplication::processEvents();
        return drag;
    };
    PaintCensus census;
    dragOnce(false, &census).print("splitter drag frame (1280x800)", 16);
    dragOnce(true, nullptr).print("  reference: the whole window repainted", 16);
    std::vector<std::pair<int, std::string>> painted;
    for (const auto& [name, count] : census.paints)
        painted.emplace_back(count, name);
    std::sort(painted.rbegin(), painted.rend());
    std::printf("  widgets painted during the drag (150 moves), most first:");
    for (std::size_t i = 0; i < painted.size() && i < 14; ++i)
        std::printf("%s %s ×%d", i ? "," : "", painted[i].second.c_str(), painted[i].first);
    std::printf("%s\n", painted.size() > 14 ? ", …" : "");
    return 0;
}
