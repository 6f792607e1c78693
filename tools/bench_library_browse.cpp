// The library's browse view, run by hand (never a test):
//   QT_QPA_PLATFORM=offscreen ./build/tools/bench_library_browse
//
// Ada signs in on the test peer with 20,000 songs in 1,000 folders: 300 folders and 5,000 songs at
// the top level, the other 700 folders inside the first one and the other 15,000 songs spread over
// the folders. Each figure stands beside a plain canvas painting the same titles in the same run (a
// QAbstractScrollArea drawing one line of text per item, nothing else):
//  - creation to first paint of the library page at 1280×800 (goal under 100 ms), and the longest
//    single turn of the event loop from creation until the loop is idle (goal under 16 ms), the
//    process's first opening (its first font load, its first tree and folder art) apart from the
//    later ones;
//  - scrolling the top level from top to bottom in 120 px steps, each step repainted, as rows (600
//    wide, compact) and as a grid (1280 wide, 168 px tiles), after one pass that lets the folder art
//    settle (every frame under 16 ms);
//  - the redraw after one rename arrives: the library holder gets the renamed library, the screen
//    builds and the view repaints (under 16 ms).
//  - opening a folder of 700 folders, one of 20 songs and the top level again, each from the
//    opening until the loop is idle (every turn under 16 ms);
//  - keys that jump through the grid before its covers are drawn (Ctrl+End, Page Up, Home, Page Down,
//    End), each from the press until the loop is idle (every turn under 16 ms);
//  - switching the page to a member's library and back: Bea, in Ada's room, shares 20,000 songs in
//    1,000 folders laid out as Ada's; the longest turn from the switch until the other library's
//    rows are painted, once her library is fetched (the test peer answers on this thread); then her
//    library fetched again while it shows (after a write or the art poll): the longest turn until the
//    new value's rows are painted, and whether the page kept showing her songs meanwhile.
// `--only folders|keys|grid|rows|rename|member` runs those measures alone (after one creation; several with commas:
// `--only grid,rows,rename`), `--only open` only the openings (30 of them), for a profiler;
// `--rounds N` sets the number of renames (30) and of switches each way (5).
// The window is shown and the theme's fonts loaded before the first opening, as the client has them
// a second after it starts (its font warmer); `--cold` opens the page first in a process that has
// loaded no font yet.
// Printed: mean, p95, p99 and worst in milliseconds.
#include "app/app_context.h"
#include "app/library_page.h"
#include "frame_figures.h"
#include "peer_session.h"
#include "screens/library/browse/library_browse_view.h"
#include "screens/library/library_screen.h"
#include "ui/components/theme_scope.h"
#include "ui/theme/app_style.h"
#include "ui/theme/font_warmer.h"
#include "ui/theme/motion.h"
#include "util/detached_task.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <optional>

using namespace fc;
using namespace std::chrono_literals;

namespace {

// The reference: the same titles as plain text lines, one per row or tile cell, painted in view only.
class PlainCanvas final : public QAbstractScrollArea {
public:
    QStringList titles;
    double rowHeight = 56;
    int columns = 1;

    void reload()
    {
        verticalScrollBar()->setRange(0, std::max(0, int((titles.size() + columns - 1) / columns * rowHeight) - viewport()->height()));
        viewport()->update();
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter p(viewport());
        p.fillRect(event->rect(), Qt::black);
        p.setPen(Qt::white);
        const int top = verticalScrollBar()->value();
        const int first = std::max(0, int(top / rowHeight)) * columns;
        const int last = std::min(int(titles.size()), int((top + viewport()->height()) / rowHeight + 1) * columns);
        const double cell = double(viewport()->width()) / columns;
        for (int i = first; i < last; ++i)
            p.drawText(QRectF((i % columns) * cell + 8, (i / columns) * rowHeight - top, cell - 16, rowHeight), Qt::AlignVCenter,
                       titles[i]);
    }
};

// Paints of one widget, counted by an event filter.
class PaintCounter final : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// The first paint of a browse view's rows after start(): wall and UI-thread CPU time, in ms.
class FirstRowsPaint final : public QObject {
public:
    std::optional<std::pair<double, double>> at;
    void start()
    {
        at.reset();
        m_timer.start();
        m_cpu = bench::threadCpuMs();
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!at && event->type() == QEvent::Paint && qobject_cast<screens::LibraryBrowseView*>(watched->parent()))
            at = std::pair{double(m_timer.nsecsElapsed()) / 1e6, bench::threadCpuMs() - m_cpu};
        return false;
    }

private:
    QElapsedTimer m_timer;
    double m_cpu = 0;
};

template <class Step>
bench::Figures scrollFrames(QAbstractScrollArea* area, const Step& scrollTo)
{
    bench::Figures figures;
    const int maximum = area->verticalScrollBar()->maximum();
    for (int y = 0; y <= maximum; y += 120)
        figures.add(bench::frame([&] {
            scrollTo(y);
            area->viewport()->repaint();
        }));
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const qsizetype onlyAt = args.indexOf(QStringLiteral("--only"));
    const QString only = onlyAt >= 0 && onlyAt + 1 < args.size() ? args[onlyAt + 1] : QString();
    const auto runs = [&only](const char* name) { return only.isEmpty() || only.split(QLatin1Char(',')).contains(QLatin1String(name)); };
    ui::AnimationDriver::setAnimationsEnabled(false);
    ui::applyAppTheme(app, ui::buildAppTheme(ui::kBrandSeed), 1.0);

    bench::PeerSession session;
    if (!session.signIn())
        return 1;
    auto& [peer, http, libraries, front, time, context, ada] = session;
    // 1,000 folders (300 at the top level, the others in the first) and 20,000 songs (5,000 at the
    // top level, the others spread over the folders).
    const auto addLibrary = [&libraries](const std::string& owner, const std::string& songWord) {
        std::vector<std::string> folders;
        for (int i = 0; i < 1000; ++i)
            folders.push_back(libraries.addFolder(owner, "Folder " + std::to_string(i + 1), i < 300 ? std::nullopt : std::optional(folders[0])));
        for (int i = 0; i < 20000; ++i) {
            const std::optional<std::string> folder = i < 5000 ? std::nullopt : std::optional(folders[std::size_t(i % 1000)]);
            const std::string id = libraries.addTrack(owner, songWord + " " + std::to_string(i + 1) + " (Waltz mix)", folder);
            libraries.patchTrack(owner, id, {{"artist", "Artist " + std::to_string(i % 97)}, {"durationMs", 150000 + i % 90000},
                                             {"detectedBpm", 90 + i % 80}});
        }
    };
    libraries.batch([&] { addLibrary(ada, "Song"); });
    if (!session.wait([&] { return context.library().value() && context.library().value()->tracks().size() == 20000; })) {
        std::printf("the library did not arrive\n");
        return 1;
    }
    std::printf("library: %zu folders, %zu songs; top level: 300 folders, 5,000 songs\n\n", context.library().value()->folders().size(),
                context.library().value()->tracks().size());

    QWidget window;
    window.resize(1280, 800);
    window.show();
    ui::AnimationDriver driver(context.scheduler());
    ui::setAnimationScope(&window, &driver);
    // The warmer runs on the wall clock: the peer session's time moves only when told.
    SystemScheduler wallClock;
    std::optional<ui::FontWarmer> fonts;
    if (!args.contains(QStringLiteral("--cold"))) {
        const ui::AppTheme theme = ui::buildAppTheme(ui::kBrandSeed);
        fonts.emplace(wallClock, ui::themeFonts(theme, 1.0), Millis(0), ui::themeSampleFonts(theme, 1.0));
        while (!fonts->done())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

    // ---- creation to first paint ----
    QStringList titles;
    for (int i = 0; i < 300; ++i)
        titles << QStringLiteral("Folder %1").arg(i + 1);
    for (int i = 0; i < 5000; ++i)
        titles << QStringLiteral("Song %1 (Waltz mix)").arg(i + 1);
    bench::Figures createFigures, plainCreate;
    std::vector<double> laterTurns;
    double firstTurn = 0;
    screens::LibraryScreen* screen = nullptr;
    std::vector<double> laterCpu;
    double firstCpu = 0;
    const int openings = only.isEmpty() || only == QLatin1String("open") ? (only.isEmpty() ? 7 : 30) : 1;
    for (int run = 0; run < openings; ++run) {
        delete screen;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        FirstRowsPaint firstPaint;
        app.installEventFilter(&firstPaint);
        firstPaint.start();
        // From creation until the loop is idle: the rows arrive in some turn of it.
        const double longest = bench::held([&] {
                                   screen = app::makeLibraryScreen(context, driver, false, &window);
                                   screen->setGeometry(window.rect());
                                   screen->show();
                               }).first;
        app.removeEventFilter(&firstPaint);
        if (!firstPaint.at) {
            std::printf("the library page painted no rows\n");
            return 1;
        }
        createFigures.add(*firstPaint.at);
        if (run == 0) {
            firstTurn = longest;
            firstCpu = bench::heldLongestCpuMs;
        } else {
            laterTurns.push_back(longest);
            laterCpu.push_back(bench::heldLongestCpuMs);
        }

        QElapsedTimer plainTimer;
        plainTimer.start();
        const double plainCpu = bench::threadCpuMs();
        auto* plain = new PlainCanvas;
        plain->setParent(&window);
        plain->titles = titles;
        plain->setGeometry(window.rect());
        plain->show();
        plain->reload();
        PaintCounter plainCounter;
        plain->viewport()->installEventFilter(&plainCounter);
        while (plainCounter.paints == 0)
            QCoreApplication::processEvents();
        plainCreate.add({double(plainTimer.nsecsElapsed()) / 1e6, bench::threadCpuMs() - plainCpu});
        plain->viewport()->removeEventFilter(&plainCounter);
        delete plain;
    }
    createFigures.report("library page: creation to first paint (1280x800), goal under 100 ms");
    plainCreate.report("  plain canvas of the same 5,300 titles: creation to first paint");
    std::printf("library page: longest single turn of the loop from creation until idle, goal under 16 ms\n"
                "    first opening  %6.3f ms (wall); cpu %6.3f ms\n", firstTurn, firstCpu);
    if (!laterTurns.empty()) {
        std::sort(laterTurns.begin(), laterTurns.end());
        std::sort(laterCpu.begin(), laterCpu.end());
        std::printf("    later openings median %6.3f ms  max %6.3f ms (wall); cpu median %6.3f ms  max %6.3f ms (%zu openings)\n",
                    laterTurns[laterTurns.size() / 2], laterTurns.back(), laterCpu[laterCpu.size() / 2], laterCpu.back(), laterTurns.size());
    }

    auto* view = screen->findChild<screens::LibraryBrowseView*>();
    if (!view) {
        std::printf("no browse view\n");
        return 1;
    }

    // ---- opening folders: one holding 700 folders, one of songs, and back to the top ----
    if (runs("folders")) {
        const protocol::Ptr<protocol::Library> library = context.library().value();
        std::string big, songs;
        for (const auto& folder : library->folders()) {
            if (folder->name() == "Folder 1")
                big = folder->id();
            if (folder->name() == "Folder 2")
                songs = folder->id();
        }
        bench::Figures opens;
        for (int i = 0; i < 5; ++i) {
            for (const std::optional<std::string>& folder : {std::optional(big), std::optional(songs), std::optional<std::string>()}) {
                const double longest = bench::held([&] { screen->openCrumb(folder); }).first;
                opens.add({longest, bench::heldLongestCpuMs});
            }
        }
        opens.report("\nopening a folder of 700 folders, one of 20 songs, and the top level again (1280x800): the longest turn of each, "
                     "goal under 16 ms");
        // Each folder opened has a view of its own: the top level's is the one shown now.
        for (auto* shown : screen->findChildren<screens::LibraryBrowseView*>())
            if (shown->isVisible())
                view = shown;
    }

    // ---- keys that jump through the grid, its covers not drawn yet ----
    if (runs("keys")) {
        view->setFocus();
        QCoreApplication::processEvents();
        bench::Figures jumps;
        const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
            const double longest = bench::held([&] { QTest::keyClick(view, key, modifiers); }).first;
            jumps.add({longest, bench::heldLongestCpuMs});
        };
        press(Qt::Key_End, Qt::ControlModifier);
        for (int i = 0; i < 8; ++i)
            press(Qt::Key_PageUp);
        press(Qt::Key_Home);
        for (int i = 0; i < 8; ++i)
            press(Qt::Key_PageDown);
        press(Qt::Key_End);
        jumps.report("\nkeys in the grid (1280 wide): Ctrl+End, 8 Page Up, Home, 8 Page Down, End, each from the press until idle "
                     "(covers not drawn before): the longest turn of each, goal under 16 ms");
    }

    // ---- scrolling: grid at 1280, rows at 600 ----
    const auto scrollView = [&](int y) { view->scrollToOffset(y); };
    PlainCanvas plain;
    plain.setParent(&window);
    plain.titles = titles;
    plain.hide();
    const auto scrollPlain = [&](int y) { plain.verticalScrollBar()->setValue(y); };
    if (runs("grid")) {
        scrollFrames(view, scrollView); // the folder art and text caches settle
        scrollFrames(view, scrollView).report("\nscrolling the top level as a grid (1280 wide, 168 px tiles), 120 px steps");
        plain.setGeometry(view->geometry());
        plain.columns = view->gridGeometry().columns;
        plain.rowHeight = screens::libraryTileHeight(view->gridGeometry().tileWidth) + 8;
        plain.show();
        plain.reload();
        scrollFrames(&plain, scrollPlain).report("  plain canvas, same cells");
        plain.hide();
    }

    if (runs("rows")) {
        window.resize(600, 1000);
        screen->setGeometry(window.rect());
        QCoreApplication::processEvents();
        if (view->usesGrid()) {
            std::printf("the view did not switch to rows\n");
            return 1;
    }
    scrollFrames(view, scrollView);
    scrollFrames(view, scrollView).report("\nscrolling the top level as rows (600 wide, compact), 120 px steps");
    plain.setGeometry(view->geometry());
    plain.columns = 1;
    plain.rowHeight = screens::libraryRowHeight(LibraryRowDensity::compact);
    plain.show();
    plain.reload();
    scrollFrames(&plain, scrollPlain).report("  plain canvas, same rows");
    plain.hide();
    }

    // ---- a rename arrives ----
    const qsizetype roundsAt = args.indexOf(QStringLiteral("--rounds"));
    const int rounds = roundsAt >= 0 && roundsAt + 1 < args.size() ? args[roundsAt + 1].toInt() : -1;
    window.resize(1280, 800);
    screen->setGeometry(window.rect());
    QCoreApplication::processEvents();
    view->scrollToOffset(0);
    bench::Figures rename, plainRename;
    for (int i = 0; runs("rename") && i < (rounds < 0 ? 30 : rounds); ++i) {
        const protocol::Ptr<protocol::Library> before = context.library().value();
        protocol::PtrList<protocol::Folder> renamed = before->folders();
        protocol::Folder::Fields fields = renamed[0]->fields();
        fields.name = "Folder 1 renamed " + std::to_string(i);
        renamed[0] = std::make_shared<const protocol::Folder>(fields);
        auto next = std::make_shared<const protocol::Library>(
            protocol::Library({.userId = before->userId(), .folders = std::move(renamed), .tracks = before->tracks()}));
        rename.add(bench::frame([&] {
            context.library().set(next);
            view = screen->findChild<screens::LibraryBrowseView*>();
            view->viewport()->repaint();
        }));
        // The canvas is shown and hidden outside the frames measured: hiding it exposes the whole
        // page, whose repaint belongs to neither frame.
        plain.show();
        QCoreApplication::processEvents();
        plainRename.add(bench::frame([&] {
            plain.titles[0] = QString::fromStdString(fields.name);
            plain.reload();
            plain.viewport()->repaint();
        }));
        plain.hide();
        QCoreApplication::processEvents();
    }
    if (runs("rename")) {
        rename.report("\nredraw after one rename arrives (library holder to repainted view), goal under 16 ms");
        plainRename.report("  plain canvas: the title replaced and repainted");
    }

    // ---- switching to a member's library and back ----
    if (runs("member")) {
        context.connection().createRoom("Friday");
        if (!session.wait([&] { return context.room().value() != nullptr; })) {
            std::printf("no room\n");
            return 1;
        }
        const std::string roomId = context.room().value()->id();
        libraries.batch([&] { addLibrary("bea", "Tune"); });
        libraries.shareWithRoom("bea", roomId, false);
        peer.rooms().edit(roomId, [](test::PeerRoomModel::RoomData& room) {
            room.members.push_back(
                {.userId = "bea", .displayName = "Bea", .connId = "conn-bea", .deviceId = "device-bea", .libraryShareLevel = "read"});
        });
        const auto shows = [&](const std::string& owner) {
            const auto& state = screen->viewState();
            const auto views = screen->findChildren<screens::LibraryBrowseView*>();
            return state && state->ownerId == owner && screen->library() && screen->library()->tracks().size() == 20000
                && std::any_of(views.begin(), views.end(), [](const QWidget* shown) { return shown->isVisible(); });
        };
        // Her library is fetched once (the peer's answer is made on this thread) and cached.
        context.viewedLibraryOwner().set(std::optional<std::string>("bea"));
        if (!session.wait([&] { return shows("bea"); })) {
            std::printf("the page did not show Bea's library\n");
            return 1;
        }
        const protocol::Ptr<protocol::Library> hers = screen->library();
        context.viewedLibraryOwner().set(std::nullopt);
        if (!session.wait([&] { return shows(ada); })) {
            std::printf("the page did not show Ada's library again\n");
            return 1;
        }
        // Her library is fetched again as the page switches to her; from now on the peer sends an
        // answer made once here, so the turns measured hold the client's work, not the peer's making
        // of the answer on this thread.
        const protocol::Json body{{"access", {{"kind", "all"}, {"write", false}}}, {"library", hers->toJson()}};
        http.setAnswer("GET", "/api/library/shared/bea", test::PeerHttpAnswer::json(200, QByteArray::fromStdString(body.dump())));
        std::vector<double> toHer, toHerCpu, back, backCpu;
        for (int i = 0; i < (rounds < 0 ? 5 : rounds); ++i) {
            for (const bool her : {true, false}) {
                FirstRowsPaint paint;
                app.installEventFilter(&paint);
                paint.start();
                double longest = bench::held([&] {
                                     context.viewedLibraryOwner().set(her ? std::optional<std::string>("bea") : std::nullopt);
                                 }).first;
                double longestCpu = bench::heldLongestCpuMs;
                // The loop may rest longer than held() waits while a worker reads or shapes her library.
                for (int k = 0; k < 20 && !(shows(her ? "bea" : ada) && paint.at); ++k) {
                    longest = std::max(longest, bench::held([] {}).first);
                    longestCpu = std::max(longestCpu, bench::heldLongestCpuMs);
                }
                app.removeEventFilter(&paint);
                if (!shows(her ? "bea" : ada) || !paint.at) {
                    std::printf("the switch to %s did not show the other library's rows (%s)\n", her ? "Bea" : "Ada",
                                paint.at ? "the page holds another library" : "no rows were painted");
                    return 1;
                }
                (her ? toHer : back).push_back(longest);
                (her ? toHerCpu : backCpu).push_back(longestCpu);
            }
        }
        const auto line = [](const char* what, std::vector<double> wall, std::vector<double> cpu) {
            std::sort(wall.begin(), wall.end());
            std::sort(cpu.begin(), cpu.end());
            std::printf("    %s median %6.3f ms  max %6.3f ms (wall); cpu max %6.3f ms\n", what, wall[wall.size() / 2], wall.back(), cpu.back());
        };
        std::printf("\nlibrary page: longest single turn from switching owner until the rows show, goal under 16 ms\n");
        line("to Bea's 20,000 songs", toHer, toHerCpu);
        line("back to Ada's        ", back, backCpu);

        // Her library fetched again while it shows (as after a write to it, or the art poll): the
        // longest turn from the request until the page holds the new value and has painted its rows.
        // The page must keep showing her songs meanwhile (no loading state for a refresh).
        context.viewedLibraryOwner().set(std::optional<std::string>("bea"));
        if (!session.wait([&] { return shows("bea"); })) {
            std::printf("the page did not show Bea's library\n");
            return 1;
        }
        bool flashed = false;
        const auto flash = QObject::connect(screen, &screens::LibraryScreen::built, [&] { flashed = flashed || !screen->library(); });
        std::vector<double> again, againCpu;
        for (int i = 0; i < (rounds < 0 ? 10 : rounds); ++i) {
            const protocol::Ptr<protocol::Library> before = screen->library();
            FirstRowsPaint paint;
            app.installEventFilter(&paint);
            paint.start();
            double longest = bench::held([&] { context.viewedLibraries().library().refreshAfterWrite("bea"); }).first;
            double longestCpu = bench::heldLongestCpuMs;
            const auto arrived = [&] { return shows("bea") && screen->library() != before && paint.at; };
            for (int k = 0; k < 20 && !arrived(); ++k) {
                longest = std::max(longest, bench::held([] {}).first);
                longestCpu = std::max(longestCpu, bench::heldLongestCpuMs);
            }
            app.removeEventFilter(&paint);
            if (!arrived()) {
                std::printf("her library fetched again did not reach the page\n");
                return 1;
            }
            again.push_back(longest);
            againCpu.push_back(longestCpu);
        }
        QObject::disconnect(flash);
        std::printf("\nlibrary page: longest single turn from fetching her library again until the new value's rows show, goal under 16 ms\n");
        line("Bea's 20,000 songs again", again, againCpu);
        std::printf("    %s\n", flashed ? "the page showed its loading state meanwhile" : "her songs showed throughout");
    }
    delete screen;

    // `--shots DIR`: the page while a new value of the library is shaped and once shown, as PNGs.
    const qsizetype shotsAt = args.indexOf(QStringLiteral("--shots"));
    if (shotsAt < 0 || shotsAt + 1 >= args.size())
        return 0;
    const QString dir = args[shotsAt + 1];
    QDir().mkpath(dir);
    for (const QSize size : {QSize(390, 844), QSize(800, 1000), QSize(1280, 800), QSize(1600, 1000)}) {
        const protocol::Ptr<protocol::Library> before = context.library().value();
        context.library().set(std::make_shared<const protocol::Library>(
            protocol::Library({.userId = before->userId(), .folders = before->folders(), .tracks = before->tracks()})));
        window.resize(size);
        auto* shown = app::makeLibraryScreen(context, driver, false, &window);
        shown->setGeometry(window.rect());
        shown->show();
        const QString name = QStringLiteral("%1/library-%2x%3-%4.png").arg(dir).arg(size.width()).arg(size.height());
        window.grab().save(name.arg(QStringLiteral("loading")));
        if (!QTest::qWaitFor([&] { return shown->library() != nullptr; }, 5000))
            std::printf("the page showed no library\n");
        QTest::qWait(300);
        window.grab().save(name.arg(QStringLiteral("ready")));
        delete shown;
    }
    return 0;
}
