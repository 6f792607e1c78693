// The library's search as you type, run by hand (never a test):
//   QT_QPA_PLATFORM=offscreen ./build/tools/bench_library_search [rounds]
//
// Ada signs in on the test peer with 20,000 songs in 1,000 folders (dance folders with numbered
// folders inside; titles of two words and a number, one in ten a waltz; 97 artists; a third of the
// songs streaming; tempos 70 to 189, half with a target). The library page is open at 800×1000.
// Each keystroke is one frame: the text reaches the screen, which searches and rebuilds the results,
// and the results are painted. The words typed: "w", "wa", "wal", "waltz", "12", "spotify" (exact
// matches), then misses that fall back to close matches: "wlatz", "tnago", "spotfy", "rumab", and
// "zzqxv" (nothing at all). Beside each stands the plain scan of the same rules (every text
// lower-cased and every path walked afresh, per keystroke) in the same run, matching alone.
// Printed: median, p95 and worst per keystroke in milliseconds (wall and UI-thread CPU), and the
// preparation of a library value's texts. Then how long the window is held: the first keystroke
// after the page opens, the first after a new library value, and a new library value while the
// results are open, each from the event until the results come from the current value (the
// longest turn of the event loop, and the whole wait).
#include "app/app_context.h"
#include "app/library_page.h"
#include "frame_figures.h"
#include "peer_session.h"
#include "screens/library/browse/library_browse_view.h"
#include "screens/library/library_screen.h"
#include "screens/library/search/inline_search_results.h"
#include "screens/library/search/library_search_rules.h"
#include "ui/components/app_empty_state.h"
#include "ui/components/theme_scope.h"
#include "ui/theme/app_style.h"
#include "ui/theme/motion.h"
#include "util/detached_task.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

using namespace fc;
using namespace std::chrono_literals;

namespace {

struct Samples {
    std::vector<double> wall, cpu;
    void add(std::pair<double, double> frame)
    {
        wall.push_back(frame.first);
        cpu.push_back(frame.second);
    }
    void add(const Samples& other)
    {
        wall.insert(wall.end(), other.wall.begin(), other.wall.end());
        cpu.insert(cpu.end(), other.cpu.begin(), other.cpu.end());
    }
    static QString line(std::vector<double> v)
    {
        std::sort(v.begin(), v.end());
        const auto at = [&v](double q) { return v[std::size_t(double(v.size() - 1) * q)]; };
        return QStringLiteral("median %1  p95 %2  worst %3 ms").arg(at(0.5), 7, 'f', 3).arg(at(0.95), 7, 'f', 3).arg(v.back(), 7, 'f', 3);
    }
    void report(const QString& what, bool withCpu = true) const
    {
        std::printf("  %-34s wall %s\n", qPrintable(what), qPrintable(line(wall)));
        if (withCpu)
            std::printf("  %-34s cpu  %s\n", "", qPrintable(line(cpu)));
    }
};

std::pair<double, double> timed(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    const double cpu = bench::threadCpuMs();
    work();
    return {double(timer.nsecsElapsed()) / 1e6, bench::threadCpuMs() - cpu};
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    ui::AnimationDriver::setAnimationsEnabled(false);
    ui::applyAppTheme(app, ui::buildAppTheme(ui::kBrandSeed), 1.0);

    bench::PeerSession session;
    if (!session.signIn())
        return 1;
    auto& [peer, http, libraries, front, time, context, ada] = session;
    const char* dances[] = {"Waltz", "Tango", "Foxtrot", "Quickstep", "Rumba", "Cha cha", "Samba", "Jive", "Paso doble", "Bolero"};
    const char* words[] = {"Moon", "River", "Night", "Blue", "Dance", "Heart", "Summer", "Rain", "Star", "Fire", "Gold", "Love",
                           "Dream", "Sky", "Road", "Light", "Time", "Sea", "Wind", "Rose"};
    const char* sources[] = {"spotify", "youtube", "appleMusic"};
    libraries.batch([&] {
        std::vector<std::string> folders;
        for (int i = 0; i < 1000; ++i) {
            const std::optional<std::string> parent = i < 10 ? std::nullopt : std::optional(folders[std::size_t(i % 10)]);
            const std::string name = i < 10 ? dances[i] : std::string(dances[i % 10]) + " set " + std::to_string(i / 10);
            folders.push_back(libraries.addFolder(ada, name, parent));
        }
        for (int i = 0; i < 20000; ++i) {
            const std::optional<std::string> folder = i < 1000 ? std::nullopt : std::optional(folders[std::size_t(i % 1000)]);
            std::string title = std::string(words[i % 20]) + " " + words[(i / 20) % 20] + " " + std::to_string(i);
            if (i % 10 == 0)
                title += " (waltz)";
            const std::string id = libraries.addTrack(ada, title, folder);
            protocol::Json keys{{"artist", "Artist " + std::to_string(i % 97)}, {"detectedBpm", 70 + i % 120}};
            if (i % 2 == 0)
                keys["targetBpm"] = 60 + i % 130;
            if (i % 3 == 0) {
                keys["source"] = sources[(i / 3) % 3];
                keys["spotifyUri"] = "spotify:track:x";
                keys["youtubeVideoId"] = "x";
                keys["appleMusicSongId"] = "1";
                keys["storefront"] = "us";
            }
            libraries.patchTrack(ada, id, keys);
        }
    });
    if (!session.wait([&] { return context.library().value() && context.library().value()->tracks().size() == 20000; })) {
        std::printf("the library did not arrive\n");
        return 1;
    }
    const protocol::Ptr<protocol::Library> library = context.library().value();
    std::printf("library: %zu folders, %zu songs; page 800x1000; %d rounds of each keystroke\n\n", library->folders().size(),
                library->tracks().size(), rounds);

    QWidget window;
    window.resize(800, 1000);
    window.show();
    ui::AnimationDriver driver(context.scheduler());
    ui::setAnimationScope(&window, &driver);
    screens::LibraryScreen* screen = app::makeLibraryScreen(context, driver, false, &window);
    screen->setGeometry(window.rect());
    screen->show();
    // A large library is shaped on a worker behind the page's loading state: the page is ready
    // once its rows show the current value.
    const auto pageReady = [&] {
        const auto* view = screen->findChild<screens::LibraryBrowseView*>();
        return view && view->isVisible() && screen->library() == context.library().value();
    };
    const auto waitForPage = [&] {
        QElapsedTimer waited;
        waited.start();
        while (!pageReady() && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        return pageReady();
    };
    if (!waitForPage()) {
        std::printf("the library page did not show its rows\n");
        return 1;
    }

    // The texts of one library value, prepared once (the first keystroke after the value changes).
    Samples prepare;
    for (int i = 0; i < rounds; ++i)
        prepare.add(timed([&] { screens::search::SearchTexts texts(library); }));
    std::printf("preparing the texts of a library value (once per value)\n");
    prepare.report(QStringLiteral("prepare"));

    const QStringList exact{QStringLiteral("w"), QStringLiteral("wa"), QStringLiteral("wal"), QStringLiteral("waltz"), QStringLiteral("12"),
                            QStringLiteral("spotify")};
    const QStringList close{QStringLiteral("wlatz"), QStringLiteral("tnago"), QStringLiteral("spotfy"), QStringLiteral("rumab"),
                            QStringLiteral("zzqxv")};
    screen->setSearchText(QStringLiteral("w"));
    QCoreApplication::processEvents();
    auto* results = screen->findChild<screens::InlineSearchResults*>();
    if (!results) {
        std::printf("no search results\n");
        return 1;
    }
    // The texts are prepared on a worker: the keystrokes below search them.
    QElapsedTimer ready;
    ready.start();
    while (results->searchedLibrary() != context.library().value() && ready.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);

    const auto keystroke = [&](const QString& text) {
        return bench::frame([&] {
            screen->setSearchText(text);
            QWidget* shown = results->results().empty() ? static_cast<QWidget*>(results->emptyState()) : results->list()->viewport();
            shown->repaint();
        });
    };
    std::map<QString, Samples> screenFigures, naiveFigures;
    for (int round = 0; round < rounds; ++round) {
        for (const QStringList* typed : {&exact, &close}) {
            for (const QString& text : *typed) {
                screen->setSearchText(QStringLiteral("x")); // each keystroke changes the query
                QCoreApplication::processEvents();
                screenFigures[text].add(keystroke(text));
                naiveFigures[text].add(timed([&] { screens::search::searchLibraryNaive(*library, text); }));
            }
        }
    }
    const auto reportGroup = [&](const char* title, const QStringList& typed) {
        std::printf("\n%s: matching, list rebuild and paint per keystroke (goal under 16 ms)\n", title);
        Samples all, allNaive;
        for (const QString& text : typed) {
            screen->setSearchText(text);
            const auto& shown = results->results();
            std::printf("  \"%s\": %zu folders, %zu songs shown%s\n", qPrintable(text), shown.folders.size(), shown.songs.size(),
                        shown.close ? " (close matches)" : "");
            screenFigures[text].report(QStringLiteral("  screen"));
            naiveFigures[text].report(QStringLiteral("  plain scan, matching alone"), false);
            all.add(screenFigures[text]);
            allNaive.add(naiveFigures[text]);
        }
        all.report(QStringLiteral("all of them: screen"));
        allNaive.report(QStringLiteral("all of them: plain scan"), false);
    };
    reportGroup("exact matches", exact);
    reportGroup("misses falling back to close matches", close);

    // ---- how long the window is held -----------------------------------------------------------
    // From an event (a keystroke, a new library value) until the results on screen come from the
    // current library value and query: the longest single turn of the event loop (the window cannot
    // repaint or take input meanwhile) and the whole wait. A library value arrives as the session
    // hands it to the holder (its decoding is a worker's, so it is made before the timed turn): the
    // same songs with one title changed.
    int generation = 0;
    const auto changedLibrary = [&] {
        const protocol::Ptr<protocol::Library> before = context.library().value();
        protocol::PtrList<protocol::Track> tracks = before->tracks();
        const auto& first = tracks[0];
        protocol::Json json = first->toJson();
        json["title"] = "Waltz renamed " + std::to_string(++generation);
        tracks[0] = protocol::Track::fromJson(json);
        return std::make_shared<const protocol::Library>(
            protocol::Library({.userId = before->userId(), .folders = before->folders(), .tracks = std::move(tracks)}));
    };
    const auto searchShows = [&](const QString& query) {
        auto* shown = screen->findChild<screens::InlineSearchResults*>();
        return shown && shown->isVisible() && shown->searchedLibrary() == context.library().value() && shown->searchedQuery() == query;
    };
    struct Hold {
        Samples longest, whole;
        void add(double turn, double all)
        {
            longest.wall.push_back(turn);
            longest.cpu.push_back(turn);
            whole.wall.push_back(all);
            whole.cpu.push_back(all);
        }
        void report(const char* what) const
        {
            std::printf("\n%s\n", what);
            longest.report(QStringLiteral("longest turn of the loop"), false);
            whole.report(QStringLiteral("until the results show"), false);
        }
    };
    // Runs `start` as one turn, then turns the loop until `done`.
    const auto held = [&](const std::function<void()>& start, const std::function<bool()>& done) {
        QElapsedTimer all;
        all.start();
        double longest = timed([&] {
                             start();
                             QCoreApplication::processEvents(QEventLoop::AllEvents);
                         }).first;
        while (!done() && all.elapsed() < 5000)
            longest = std::max(longest, timed([] { QCoreApplication::processEvents(QEventLoop::AllEvents); }).first);
        return std::pair{longest, double(all.nsecsElapsed()) / 1e6};
    };
    Hold opening, changeClosed, afterChange, withResults;
    const QString typed = QStringLiteral("waltz");
    for (int round = 0; round < rounds; ++round) {
        // The library page opens (its first paint), then the first keystroke.
        delete screen;
        screen = app::makeLibraryScreen(context, driver, false, &window);
        screen->setGeometry(window.rect());
        screen->show();
        if (!waitForPage()) {
            std::printf("the library page did not show its rows\n");
            return 1;
        }
        const auto [turn, all] = held([&] { screen->setSearchText(typed); }, [&] { return searchShows(typed); });
        opening.add(turn, all);
        // The results closed, a new library value, then the first keystroke.
        screen->setSearchText(QString());
        QCoreApplication::processEvents();
        const protocol::Ptr<protocol::Library> closedValue = changedLibrary();
        const auto change = held([&] { context.library().set(closedValue); }, [] { return true; });
        changeClosed.add(change.first, change.second);
        const auto key = held([&] { screen->setSearchText(typed); }, [&] { return searchShows(typed); });
        afterChange.add(key.first, key.second);
        // A new library value while the results are open.
        const protocol::Ptr<protocol::Library> openValue = changedLibrary();
        const auto pushed = held([&] { context.library().set(openValue); }, [&] { return searchShows(typed); });
        withResults.add(pushed.first, pushed.second);
        screen->setSearchText(QString());
        QCoreApplication::processEvents();
    }
    opening.report("the first keystroke after the library page opens (goal: no turn over 16 ms)");
    changeClosed.report("a new library value with the folder shown (goal: no turn over 16 ms)");
    afterChange.report("then the first keystroke (goal: no turn over 16 ms)");
    withResults.report("a new library value while the results are open (goal: no turn over 16 ms)");
    delete screen;
    return 0;
}
