// Frame times of the queue panel, run by hand (never a test):
//   QT_QPA_PLATFORM=offscreen ./build/tools/bench_queue_timeline
//
// The panel in an 800×1000 window over the composition root's holders (no server), with the song
// and break rows (FC_BENCH_PLAIN_ROWS=1: the plain stand-in rows): songs of the four kinds with
// covers served from loopback, artists, tempi and folders, a break every seventh entry and a
// random pick every eleventh.
//  - a 2,000-entry room state arriving 60 times (the active entry moves on, and every third state
//    also moves one entry and adds one), each timed from the holder's new room to the repainted
//    window;
//  - scrolling the 2,000-entry timeline from top to bottom in 24 px steps, each step repainted,
//    after one pass that lets the covers arrive and decode (so the timed pass draws decoded covers
//    and shapes every text as it goes);
//  - FC_BENCH_JUMPS=1: in place of the scroll, the list jumped between its two ends 40 times (every
//    row in view replaced), with rows made anew (the reference) and with rows handed on;
//  - a row of a 500-entry timeline dragged by its handle over the rows in view and back;
//  - the pinned group header resolved after each 24 px scroll step of the 2,000-entry timeline (the
//    walk over the queue and the row geometry that the panel runs once per frame), against 1 ms,
//    with how often the pinned value changed and whether any change came within one group away
//    from its end (which would rebuild the header for nothing).
//  - the insert index of a desktop file drop for one pointer move over the 2,000-entry timeline
//    (FC_BENCH_DROP_ONLY=1: only this), against its goal of 1 ms.
// Printed: mean, p95 and worst in milliseconds against the 16 ms frame.
#include "app/app_context.h"
#include "screens/queue/groups/group_frame_rules.h"
#include "screens/queue/queue_drop.h"
#include "screens/queue/rows/queue_entry_row.h"
#include "screens/queue/queue_panel.h"
#include "ui/theme/app_style.h"
#include "ui/theme/brand.h"
#include "util/store/in_memory_secure_store.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTcpServer>
#include <QScrollBar>
#include <QTcpSocket>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <numeric>
#include <optional>
#include <vector>

using namespace fc;

namespace {

// Covers on loopback: 64 different pictures, each a 320 px PNG.
class CoverServer {
public:
    CoverServer()
    {
        for (int i = 0; i < 64; ++i) {
            QImage image(320, 320, QImage::Format_RGB32);
            QPainter painter(&image);
            QLinearGradient gradient(0, 0, 320, 320);
            gradient.setColorAt(0, QColor::fromHsv((i * 37) % 360, 160, 200));
            gradient.setColorAt(1, QColor::fromHsv((i * 37 + 90) % 360, 200, 90));
            painter.fillRect(image.rect(), gradient);
            painter.end();
            QBuffer buffer(&m_png[i]);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
        }
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    m_requests[socket] += socket->readAll();
                    const QByteArray& request = m_requests[socket];
                    if (!request.contains("\r\n\r\n"))
                        return;
                    const QByteArray path = request.split(' ').value(1);
                    const int n = path.mid(path.lastIndexOf('/') + 1).split('.').value(0).toInt() % 64;
                    const QByteArray& body = m_png[n];
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\nContent-Length: "
                                  + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    socket->disconnectFromHost();
                    m_requests.remove(socket);
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    std::string address(int n) const { return "http://127.0.0.1:" + std::to_string(m_server.serverPort()) + "/cover/" + std::to_string(n % 64) + ".png"; }

private:
    QTcpServer m_server;
    QByteArray m_png[64];
    QHash<QTcpSocket*, QByteArray> m_requests;
};

CoverServer* covers = nullptr;

protocol::Json itemJson(int n)
{
    protocol::Json item = {{"id", "item-" + std::to_string(n)}, {"addedByUserId", n % 3 == 0 ? "u2" : "u1"}, {"addedAt", 0}, {"kind", "track"}};
    if (n % 7 == 3) { // a break: clap, silent or filler, some with count-in beeps
        item["kind"] = "spacer";
        const char* modes[] = {"clap", "silent", "filler"};
        item["spacer"] = {{"durationMs", 30'000 + (n % 4) * 15'000}, {"mode", modes[n % 3]}, {"countInBeeps", n % 5}};
        return item;
    }
    item["track"] = {{"source", "upload"}, {"id", "t" + std::to_string(n)}, {"userId", "u1"}, {"sortOrder", 1},
                     {"blobSha", std::string(64, 'a')}, {"title", "Song number " + std::to_string(n) + " from the long evening set"},
                     {"artist", "Band"}, {"durationMs", 180'000}, {"createdAt", 0}, {"detectedBpm", 90 + n % 40}};
    switch (n % 4) { // all four kinds
    case 1:
        item["track"]["source"] = "spotify";
        item["track"].erase("blobSha");
        item["track"]["spotifyUri"] = "spotify:track:x";
        break;
    case 2:
        item["track"]["source"] = "youtube";
        item["track"].erase("blobSha");
        item["track"]["youtubeVideoId"] = "v";
        break;
    case 3:
        item["track"]["source"] = "appleMusic";
        item["track"].erase("blobSha");
        item["track"]["appleMusicSongId"] = "am";
        item["track"]["storefront"] = "us";
        break;
    default: break;
    }
    if (covers)
        item["track"]["coverUrl"] = covers->address(n);
    item["folderName"] = n % 2 ? "Cha cha" : "Slow waltz";
    if (n % 11 == 5)
        item["randomSource"] = {{"kind", "folder"}, {"folderId", "f"}, {"ownerId", "u1"}};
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

void mouse(QWidget* target, QEvent::Type type, QPointF at, std::optional<Qt::MouseButtons> held = std::nullopt)
{
    const Qt::MouseButtons buttons = held ? *held : type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ui::applyAppTheme(app, ui::buildAppTheme(ui::kBrandSeed), 1.0);
    AppContext context(std::make_unique<SystemScheduler>(), std::make_unique<InMemorySecureStore>());
    const bool plainRows = qEnvironmentVariableIsSet("FC_BENCH_PLAIN_ROWS");
    CoverServer coverServer;
    if (!plainRows)
        covers = &coverServer;
    std::printf("rows: %s\n", plainRows ? "plain stand-ins" : "songs and breaks, covers from loopback");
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
        if (!plainRows)
            panel->setRowFactory(screens::queueEntryRowFactory({.scheduler = context.scheduler(),
                                                                .animations = driver,
                                                                .library = &context.library(),
                                                                .playlists = &context.playlists()}));
        layout->addWidget(panel);
        window.resize(800, 1000);
        window.show();
        QCoreApplication::processEvents();
        body(window, *panel, order);
    };

    // The insert index of a drop for one pointer move: every entry's row looked up, the rows on screen
    // made into slots, the slot under the pointer found.
    const auto dropIndex = [&] {
        run(2000, [&](QWidget&, screens::QueuePanel& panel, std::vector<int>&) {
            ui::ReorderableList* list = panel.list();
            list->scrollToOffset(list->verticalScrollBar()->maximum() / 2.0); // rows in view mid-list
            QCoreApplication::processEvents();
            const QRect view(list->viewport()->mapTo(list->window(), QPoint(0, 0)), list->viewport()->size());
            std::vector<double> ms;
            int sink = 0;
            for (int i = 0; i < 2000; ++i) {
                const double y = view.top() + (i * 7) % view.height();
                QElapsedTimer timer;
                timer.start();
                sink += panel.fileDrops().insertIndexForGlobalY(y);
                ms.push_back(double(timer.nsecsElapsed()) / 1e6);
            }
            std::sort(ms.begin(), ms.end());
            const double mean = std::accumulate(ms.begin(), ms.end(), 0.0) / double(ms.size());
            std::printf("the insert index of a drop over 2,000 entries (%zu pointer moves, checksum %d)\n", ms.size(), sink);
            std::printf("    wall mean %6.3f ms  p95 %6.3f ms  max %6.3f ms  %s\n", mean, ms[std::size_t(double(ms.size() - 1) * 0.95)],
                        ms.back(), ms[std::size_t(double(ms.size() - 1) * 0.95)] < 1 ? "under the 1 ms goal" : "over the 1 ms goal");
        });
    };
    if (qEnvironmentVariableIsSet("FC_BENCH_DROP_ONLY")) {
        dropIndex();
        return 0;
    }

    // FC_BENCH_PINNED_ONLY=1: only the pinned header's resolution.
    const bool pinnedOnly = qEnvironmentVariableIsSet("FC_BENCH_PINNED_ONLY");
    if (!pinnedOnly)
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
    if (!pinnedOnly)
    run(2000, [&](QWidget& window, screens::QueuePanel& panel, std::vector<int>&) {
        Figures scroll;
        ui::ReorderableList* list = panel.list();
        const double end = list->verticalScrollBar()->maximum();
        if (!plainRows) { // a first pass: the covers arrive and decode
            for (double y = 0; y < end; y += 240) {
                list->scrollToOffset(y);
                window.repaint();
                QCoreApplication::processEvents();
            }
            QElapsedTimer settle;
            settle.start();
            while (settle.elapsed() < 3000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            list->scrollToOffset(0); // back at the top before the timed pass
            window.repaint();
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        if (qEnvironmentVariableIsSet("FC_BENCH_JUMPS")) { // each frame replaces every row in view
            // First the rows made anew for each jump (the reference), then the rows handed on. The far
            // end is the last screenful of rows (past it the list shows its empty bottom inset).
            const double far = std::max(0.0, end - list->viewport()->height());
            for (const bool reuse : {false, true}) {
                panel.setRowReuse(reuse);
                frame(window, [&] { list->scrollToOffset(0); });
                frame(window, [] {});
                Figures jumps;
                for (int i = 0; i < 40; ++i) {
                    jumps.ms.push_back(frame(window, [&] { list->scrollToOffset(i % 2 ? 0 : far); }));
                    jumps.cpu.push_back(lastFrameCpu);
                }
                jumps.report(reuse ? "jumping between the two ends, rows handed on" : "jumping between the two ends, rows made anew (reference)");
                std::printf("    first jump: wall %.3f ms, cpu %.3f ms\n", jumps.ms.front(), jumps.cpu.front());
            }
            return;
        }
        for (double y = 0; y < end; y += 24)
        {
            scroll.ms.push_back(frame(window, [&] { list->scrollToOffset(y); }));
            scroll.cpu.push_back(lastFrameCpu);
        }
        scroll.report("scrolling 2,000 entries");
        for (std::size_t i = 0; i < scroll.ms.size(); ++i)
            if (scroll.ms[i] > 16)
                std::printf("    frame %zu (offset %zu px): %.3f ms\n", i, i * 24, scroll.ms[i]);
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

    run(2000, [&](QWidget& window, screens::QueuePanel& panel, std::vector<int>&) {
        ui::ReorderableList* list = panel.list();
        const double end = list->verticalScrollBar()->maximum();
        const auto data = panel.data();
        QStringList ids;
        for (int i = 0; i < data->size(); ++i)
            ids << QString::fromStdString(data->item(i).id());
        std::vector<double> resolve, resolveCpu;
        int changes = 0, changesWithinGroup = 0;
        std::optional<PinnedGroup> held;
        for (double y = 0; y < end; y += 24) {
            list->scrollToOffset(y);
            QCoreApplication::processEvents(); // the panel's own recompute after the frame
            screens::PinnedResolveInputs in;
            in.queue = &data->queue();
            in.activeItemId = data->activeItemId();
            in.collapsed = &panel.collapsed();
            in.referenceLine = list->mapTo(&window, QPoint(0, 0)).y();
            in.headerHeight = panel.pinnedHeaderHeight();
            in.rowRect = [&](int index) { return panel.rowGeometry().rectFor(ids[index]); };
            QElapsedTimer timer;
            timer.start();
            const double cpu = threadCpuMs();
            const std::optional<PinnedGroup> next = screens::resolvePinnedGroup(in);
            resolveCpu.push_back(threadCpuMs() - cpu);
            resolve.push_back(double(timer.nsecsElapsed()) / 1e6);
            if (screens::pinnedGroupChanged(held, next)) {
                ++changes;
                if (held && next && held->sameGroup(*next) && held->pushOffset == 0 && next->pushOffset == 0)
                    ++changesWithinGroup;
            }
            held = next;
        }
        std::printf("pinned header resolution while scrolling 2,000 entries (%zu frames)\n", resolve.size());
        for (auto [kind, v] : {std::pair{"wall", resolve}, std::pair{"cpu", resolveCpu}}) {
            std::sort(v.begin(), v.end());
            const double mean = std::accumulate(v.begin(), v.end(), 0.0) / double(v.size());
            std::printf("    %-4s mean %6.3f ms  p95 %6.3f ms  max %6.3f ms  %s\n", kind, mean, v[std::size_t(double(v.size() - 1) * 0.95)],
                        v.back(), v.back() < 1 ? "every frame under 1 ms" : "some frames over 1 ms");
        }
        std::printf("    pinned value changed %d times (new group, or pushed by its end); %d within one group away from its end; "
                    "the panel notified %d times\n",
                    changes, changesWithinGroup, panel.pinnedChanges());
    });

    if (!pinnedOnly)
    run(500, [&](QWidget& window, screens::QueuePanel& panel, std::vector<int>&) {
        Figures drag;
        ui::ReorderableList* list = panel.list();
        QWidget* viewport = list->viewport();
        auto* row = qobject_cast<screens::QueueRowView*>(list->rowWidget(list->delegate().itemKey(2)));
        if (auto* entry = qobject_cast<screens::QueueEntryRow*>(row)) // a mouse over the row shows its handle
            mouse(entry->content(), QEvent::MouseMove, QPointF(20, 20), Qt::NoButton);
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
    dropIndex();
    return 0;
}
