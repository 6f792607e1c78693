// Frame times of the queue panel, run by hand (never a test):
//   QT_QPA_PLATFORM=offscreen ./build/tools/bench_queue_timeline
//
// The panel in an 800×1000 window over the composition root's holders (no server):
//  - a 2,000-entry room state arriving 60 times (the active entry moves on, and every third state
//    also moves one entry and adds one), each timed from the holder's new room to the repainted
//    window;
//  - scrolling the 2,000-entry timeline from top to bottom in 24 px steps, each step repainted;
//  - a row of a 500-entry timeline dragged by its handle over the rows in view and back.
// Printed: mean, p95 and worst in milliseconds against the 16 ms frame.
#include "app/app_context.h"
#include "screens/queue/queue_panel.h"
#include "ui/theme/app_style.h"
#include "ui/theme/brand.h"
#include "util/store/in_memory_secure_store.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <numeric>
#include <vector>

using namespace fc;

namespace {

protocol::Json itemJson(int n)
{
    protocol::Json item = {{"id", "item-" + std::to_string(n)}, {"addedByUserId", "u1"}, {"addedAt", 0}, {"kind", "track"}};
    item["track"] = {{"source", "upload"}, {"id", "t" + std::to_string(n)}, {"userId", "u1"}, {"sortOrder", 1},
                     {"blobSha", std::string(64, 'a')}, {"title", "Song number " + std::to_string(n)}, {"artist", "Band"},
                     {"durationMs", 180'000}, {"createdAt", 0}};
    if (n % 50 < 12) { // every fifty entries a round of twelve, inside a heat every other time
        item["roundInstanceId"] = "round-" + std::to_string(n / 50);
        item["roundName"] = "Round " + std::to_string(n / 50);
        if ((n / 50) % 2 == 0) {
            item["heatInstanceId"] = "heat-" + std::to_string(n / 100);
            item["heatName"] = "Heat";
        }
    }
    return item;
}

protocol::Ptr<protocol::Room> roomOf(const std::vector<int>& order, int active, int revision)
{
    protocol::Json json = protocol::field::parse(R"({"id":"r","name":"Floor","hostUserId":"u1","masterDeviceId":"d1","masterConnId":"c1",
        "createdAt":1,"members":[],"queue":[],"playbackMode":"play_all","playing":true,
        "queueDefaults":{"fadeStartAtMs":90000,"fadeDurationMs":5000,"defaultSpacerMs":10000}})");
    for (const int n : order)
        json["queue"].push_back(itemJson(n));
    json["activeItemId"] = "item-" + std::to_string(active);
    json["revision"] = revision;
    return std::make_shared<const protocol::Room>(protocol::Room::fromJson(json));
}

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Wall time and the UI thread's CPU time of each frame (on a busy machine the wall time also holds
// the time other processes had the core).
struct Figures {
    std::vector<double> ms;
    std::vector<double> cpu;
    static void line(const char* kind, std::vector<double> v)
    {
        std::sort(v.begin(), v.end());
        const double mean = std::accumulate(v.begin(), v.end(), 0.0) / double(v.size());
        std::printf("    %-4s mean %6.3f ms  p95 %6.3f ms  max %6.3f ms  %s\n", kind, mean, v[std::size_t(double(v.size() - 1) * 0.95)],
                    v.back(), v.back() < 16 ? "every frame under 16 ms" : "some frames over 16 ms");
    }
    void report(const char* what) const
    {
        std::printf("%s (%zu frames)\n", what, ms.size());
        line("wall", ms);
        if (!cpu.empty())
            line("cpu", cpu);
    }
};

double lastFrameCpu = 0;

template <class Step>
double frame(QWidget& window, Step&& step)
{
    QElapsedTimer timer;
    timer.start();
    const double cpu = threadCpuMs();
    step();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // as the running event loop does
    window.repaint();
    lastFrameCpu = threadCpuMs() - cpu;
    return double(timer.nsecsElapsed()) / 1e6;
}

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
    ui::applyAppTheme(app, ui::buildAppTheme(ui::kBrandSeed), 1.0);
    AppContext context(std::make_unique<SystemScheduler>(), std::make_unique<InMemorySecureStore>());
    ui::AnimationDriver driver(context.scheduler());
    SettableHolder<audio::PlayerState> player{audio::PlayerState()};

    const auto run = [&](int entries, const auto& body) {
        std::vector<int> order(static_cast<std::size_t>(entries));
        std::iota(order.begin(), order.end(), 0);
        context.room().apply(roomOf(order, 0, 1));
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* panel = new screens::QueuePanel({.actions = {.room = context.room(),
                                                           .connection = context.connectionState(),
                                                           .commands = context.connection(),
                                                           .services = context.sessionValues(),
                                                           .scheduler = context.scheduler()},
                                               .serverUrl = context.serverUrl(),
                                               .player = player,
                                               .anchor = context.queuePanelAnchor(),
                                               .animations = driver,
                                               .hasHoverPointer = [] { return true; }},
                                              {}, &window);
        layout->addWidget(panel);
        window.resize(800, 1000);
        window.show();
        QCoreApplication::processEvents();
        body(window, *panel, order);
    };

    run(2000, [&](QWidget& window, screens::QueuePanel&, std::vector<int>& order) {
        Figures states;
        int next = 2000;
        for (int i = 1; i <= 60; ++i) {
            if (i % 3 == 0) {
                std::rotate(order.begin() + 5, order.begin() + 6, order.begin() + 40); // a move
                order.insert(order.begin() + 20, next++);                            // an addition
            }
            const auto room = roomOf(order, order[std::size_t(i)], i + 1); // decoded before the frame, as the worker does
            states.ms.push_back(frame(window, [&] { context.room().apply(room); }));
            states.cpu.push_back(lastFrameCpu);
        }
        states.report("a 2,000-entry room state arriving");
    });

    if (qEnvironmentVariableIsSet("FC_BENCH_ARRIVAL_ONLY"))
        return 0;
    run(2000, [&](QWidget& window, screens::QueuePanel& panel, std::vector<int>&) {
        Figures scroll;
        ui::ReorderableList* list = panel.list();
        for (double y = 0; y < 2000 * screens::kPlainSongRowHeight && scroll.ms.size() < 2000; y += 24)
        {
            scroll.ms.push_back(frame(window, [&] { list->scrollToOffset(y); }));
            scroll.cpu.push_back(lastFrameCpu);
        }
        scroll.report("scrolling 2,000 entries");
        if (qEnvironmentVariableIsSet("FC_BENCH_SPLIT")) {
            Figures step, paint;
            for (double y = 0; y < 400 * 60; y += 24) {
                QElapsedTimer t;
                t.start();
                list->scrollToOffset(y);
                step.ms.push_back(double(t.nsecsElapsed()) / 1e6);
                t.restart();
                QCoreApplication::processEvents();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                window.repaint();
                paint.ms.push_back(double(t.nsecsElapsed()) / 1e6);
            }
            step.report("  the scroll step");
            paint.report("  the repaint");
        }
    });

    run(500, [&](QWidget& window, screens::QueuePanel& panel, std::vector<int>&) {
        Figures drag;
        ui::ReorderableList* list = panel.list();
        QWidget* viewport = list->viewport();
        auto* row = qobject_cast<screens::QueueRowView*>(list->rowWidget(list->delegate().itemKey(2)));
        const QPointF start = row->mapTo(viewport, row->dragHandleRect().center().toPoint());
        frame(window, [&] { mouse(viewport, QEvent::MouseButtonPress, start); });
        QPointF at = start;
        for (int i = 0; i < 360; ++i) {
            at.ry() = start.y() + (i < 180 ? i : 360 - i) * 4.0;
            drag.ms.push_back(frame(window, [&] { mouse(viewport, QEvent::MouseMove, at); }));
            drag.cpu.push_back(lastFrameCpu);
        }
        frame(window, [&] { mouse(viewport, QEvent::MouseButtonRelease, at); });
        drag.report("dragging a row of 500 entries");
    });
    return 0;
}
