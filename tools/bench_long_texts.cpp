// Rooms whose names and titles run to 100,000 characters, run by hand (never a test):
//   QT_QPA_PLATFORM=offscreen ./build/tools/bench_long_texts [rounds]
//
// The root view with the room workspace over the composition root's holders (no server) at
// 1280×800, a room of 4 members and 12 entries. Each round puts a room of ordinary texts in the
// holder, then the same room with every text (room name, member names, titles, artists, folder,
// round and social names) 100,000 characters long, each timed from the new room to the repainted
// window: the time the window answers nothing. Once without and once under the stage view, against
// the 5–6.5 s (stage) and 1 s (no stage) the window stood still before long texts were cut ahead of
// layout, and the 1 s it may take at most.
//
// Also one title of 100,000 characters made into the stage's three lines (the stage's title font,
// 736 px wide): in full, as the stage did before, and as it does now (only the head laid out).
#include "app/app_context.h"
#include "app/app_playback_actions.h"
#include "app/floorcast_app.h"
#include "app/room_workspace.h"
#include "screens/home/room_view.h"
#include "screens/nowplaying/stage_shared.h"
#include "ui/navigation/route_stack.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/motion.h"
#include "util/store/in_memory_secure_store.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QTextLayout>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace fc;

namespace {

protocol::Ptr<protocol::Room> roomWithTexts(const std::string& text, int revision)
{
    protocol::Json json = {{"id", "r"}, {"name", "Friday " + text}, {"hostUserId", "u0"}, {"masterDeviceId", "d0"},
                           {"masterConnId", "c0"}, {"createdAt", 1}, {"members", protocol::Json::array()},
                           {"queue", protocol::Json::array()}, {"playbackMode", "play_all"}, {"playing", false},
                           {"revision", revision},
                           {"queueDefaults", {{"fadeStartAtMs", 90000}, {"fadeDurationMs", 5000}, {"defaultSpacerMs", 10000}}}};
    for (int m = 0; m < 4; ++m)
        json["members"].push_back({{"userId", "u" + std::to_string(m)}, {"displayName", "Dancer " + text},
                                   {"connId", "c" + std::to_string(m)}, {"deviceId", "d" + std::to_string(m)},
                                   {"deviceKind", "desktop"}, {"joinedAt", m}, {"isMaster", m == 0}, {"libraryShareLevel", "none"}});
    for (int n = 0; n < 12; ++n) {
        protocol::Json item = {{"id", "item-" + std::to_string(n)}, {"addedByUserId", "u1"}, {"addedAt", 0}, {"kind", "track"},
                               {"folderName", "Waltz " + text}, {"roundInstanceId", "round"}, {"roundName", "Latin " + text},
                               {"socialInstanceId", "social"}, {"socialName", "Social " + text}};
        item["track"] = {{"source", "upload"}, {"id", "t" + std::to_string(n)}, {"userId", "u1"}, {"sortOrder", 1},
                         {"blobSha", std::string(64, 'a')}, {"title", "Song " + text}, {"artist", "Band " + text},
                         {"durationMs", 180'000}, {"createdAt", 0}};
        json["queue"].push_back(item);
    }
    json["activeItemId"] = "item-0";
    return std::make_shared<const protocol::Room>(protocol::Room::fromJson(json));
}

// From the new room to the repainted window, in milliseconds.
double answerTime(app::FloorcastApp& root, AppContext& context, const protocol::Ptr<protocol::Room>& room)
{
    QElapsedTimer timer;
    timer.start();
    context.room().apply(room);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    root.repaint();
    return double(timer.nsecsElapsed()) / 1e6;
}

void report(const char* what, std::vector<double> ms, double before, double goal)
{
    std::sort(ms.begin(), ms.end());
    std::printf("%-40s median %7.1f ms  worst %7.1f ms  (before: %.0f ms, at most %.0f ms)\n", what, ms[ms.size() / 2], ms.back(),
                before, goal);
}

double layoutMs(const std::function<void()>& run, int times)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < times; ++i)
        run();
    return double(timer.nsecsElapsed()) / 1e6 / times;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    AppContext context(std::make_unique<SystemScheduler>(), std::make_unique<InMemorySecureStore>());
    const std::string huge(100'000, 'W');
    int revision = 1;
    context.room().apply(roomWithTexts("short", revision++));
    app::FloorcastApp root(context);
    root.resize(1280, 800);
    root.show();
    ui::AnimationDriver driver(context.scheduler());
    const std::shared_ptr<screens::RoomViewInputs> inputs = app::makeRoomWorkspace(context, driver);
    root.setPage([&](QWidget* host) -> QWidget* { return new screens::RoomView(*inputs, host); });
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();

    const auto measure = [&](const char* what, double before) {
        std::vector<double> ms;
        for (int i = 0; i < rounds; ++i) {
            answerTime(root, context, roomWithTexts("short", revision++));
            ms.push_back(answerTime(root, context, roomWithTexts(huge, revision++)));
        }
        report(what, ms, before, 1000);
    };
    measure("100,000-character texts", 1000);
    AppPlaybackActions actions(context, &root.routes());
    actions.toggleStageView();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    measure("100,000-character texts, stage view", 6500);

    const QFont title = ui::buildAppTheme(ui::kBrandSeed).text.displaySmall.font();
    const QString text(100'000, QLatin1Char('W'));
    // The lines as they were made before: the whole text laid out, the last line elided from the
    // rest of it.
    const double full = layoutMs(
        [&] {
            QTextLayout layout(text, title);
            layout.beginLayout();
            int lastStart = 0;
            for (int n = 0; n < 3; ++n) {
                QTextLine line = layout.createLine();
                if (!line.isValid())
                    break;
                line.setLineWidth(736);
                lastStart = line.textStart();
            }
            const bool more = layout.createLine().isValid();
            layout.endLayout();
            if (more)
                QFontMetricsF(title).elidedText(text.mid(lastStart).simplified(), Qt::ElideRight, 736);
        },
        3);
    const double head = layoutMs([&] { screens::stageTextLines(text, title, 736, 3); }, 20);
    std::printf("%-40s in full %7.1f ms  its head %7.1f ms\n", "one title into three stage lines", full, head);
    return 0;
}
