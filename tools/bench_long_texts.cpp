// Rooms whose names and titles run to 100,000 characters, run by hand (never a test):
//   QT_QPA_PLATFORM=offscreen ./build/tools/bench_long_texts [rounds] [library]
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
//
// Then the library page over the root view at 1280×800, on the test peer (loopback, virtual time):
// Ada's library of 22 songs in which one folder's name and one song's title and artist run to
// 100,000 characters ("Waltz Waltz …"). Each figure is one frame, from the input to the repainted
// window: typing "waltz" into the search field and taking it back out key by key (both texts
// match), opening the long folder and the folder of the long song from the top level, and opening
// the rename dialog of each. The window must answer within 16 ms.
#include "app/app_context.h"
#include "app/app_playback_actions.h"
#include "app/floorcast_app.h"
#include "app/library_page.h"
#include "app/room_workspace.h"
#include "frame_figures.h"
#include "peer_session.h"
#include "screens/library/library_screen.h"
#include "screens/home/room_view.h"
#include "screens/nowplaying/stage_shared.h"
#include "ui/navigation/route_stack.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/motion.h"
#include "util/store/in_memory_secure_store.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QTest>
#include <QTextLayout>

#include <algorithm>
#include <cstdio>
#include <string_view>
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

// "Waltz Waltz …" to `length` characters.
std::string waltzes(std::size_t length)
{
    std::string text;
    while (text.size() < length)
        text += "Waltz ";
    text.resize(length);
    return text;
}

// The library page on the test peer with one folder name and one song title and artist of `length`
// characters.
int libraryFigures(int rounds, std::size_t length)
{
    bench::PeerSession session;
    if (!session.signIn())
        return 1;
    auto& [peer, http, libraries, front, time, context, ada] = session;
    const std::string huge = waltzes(length);
    std::string longFolder, plainFolder, longSong;
    libraries.batch([&] {
        plainFolder = libraries.addFolder(ada, "Tango");
        longFolder = libraries.addFolder(ada, huge);
        for (int i = 0; i < 22; ++i) {
            const std::string folder = i < 8 ? longFolder : i < 16 ? plainFolder : std::string();
            const std::string title = i == 9 ? huge : "Song " + std::to_string(i);
            const std::string id = libraries.addTrack(ada, title, folder.empty() ? std::nullopt : std::optional(folder));
            protocol::Json keys{{"artist", i == 9 ? huge : "Band"}, {"durationMs", 180'000}, {"detectedBpm", 90 + i}};
            libraries.patchTrack(ada, id, keys);
            if (i == 9)
                longSong = id;
        }
    });
    if (!session.wait([&] { return context.library().value() && context.library().value()->tracks().size() == 22; })) {
        std::printf("the library did not arrive\n");
        return 1;
    }
    app::FloorcastApp root(context);
    root.resize(1280, 800);
    root.show();
    app::pushLibraryPage(context, root.routes());
    screens::LibraryScreen* screen = nullptr;
    session.wait([&] {
        for (auto* shown : root.findChildren<screens::LibraryScreen*>())
            if (shown->isVisible())
                screen = shown;
        return screen != nullptr;
    });
    if (!screen) {
        std::printf("no library page\n");
        return 1;
    }
    session.wait([] { return false; }, 30); // the page's slide ends
    // The input, then what fell due, which paints what changed.
    const auto repainted = [&](const std::function<void()>& input) { return bench::frame(input); };
    const auto settle = [&] { session.wait([] { return false; }, 20); };
    const auto field = [&]() -> QLineEdit* {
        for (auto* edit : root.findChildren<QLineEdit*>(QStringLiteral("librarySearchEdit")))
            if (edit->isVisible())
                return edit;
        return nullptr;
    };
    const auto prompt = [&]() -> QLineEdit* {
        for (auto* edit : root.findChildren<QLineEdit*>(QStringLiteral("promptField")))
            if (edit->isVisible())
                return edit;
        return nullptr;
    };
    const auto folder = [&](const std::string& id) { return screens::LibraryScreen::folderById(screen->library().get(), id); };
    const auto song = [&]() {
        for (const auto& track : screen->library()->tracks())
            if (track->id() == longSong)
                return track;
        return protocol::Ptr<protocol::Track>();
    };

    std::printf("\nthe library page, 22 songs, one folder name and one song title and artist of %zu characters, 1280x800\n", length);
    bench::Figures typing, opening, renaming;
    for (int round = 0; round < rounds; ++round) {
        screen->focusSearch();
        settle();
        QLineEdit* edit = field();
        if (!edit) {
            std::printf("no search field\n");
            return 1;
        }
        for (const char key : std::string("waltz"))
            typing.add(repainted([&] { QTest::keyClick(edit, key); }));
        for (int i = 0; i < 5; ++i)
            typing.add(repainted([&] { QTest::keyClick(edit, Qt::Key_Backspace); }));
        screen->clearSearch();
        settle();
        for (const std::string& id : {longFolder, plainFolder}) {
            opening.add(repainted([&] { screen->openFolder(id, std::nullopt); }));
            settle();
            screen->goHome();
            settle();
        }
        for (int which = 0; which < 2; ++which) {
            renaming.add(repainted([&] {
                if (which == 0)
                    startDetached(screen->renameFolder(folder(longFolder)), QStringLiteral("rename"));
                else
                    startDetached(screen->renameTrack(song()), QStringLiteral("rename"));
            }));
            if (QLineEdit* open = prompt())
                QTest::keyClick(open, Qt::Key_Escape);
            settle();
        }
    }
    typing.report("  search keystrokes and backspaces (goal under 16 ms)");
    opening.report("  opening the long folder and the long song's folder (goal under 16 ms)");
    renaming.report("  opening the rename dialog of the long folder and the long song (goal under 16 ms)");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    if (argc > 2 && std::string_view(argv[2]) == "library") // the library page's figures alone
        return libraryFigures(rounds, 24) + libraryFigures(rounds, 100'000);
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
    return libraryFigures(rounds, 24) + libraryFigures(rounds, 100'000);
}
