// The library picker's tree functions over a large library, run by hand (never a test):
//   ./build/tools/bench_pickers [runs]
//
// A synthetic library of 2,000 folders and 20,000 songs: 20 top-level folders with 60 folders each,
// 773 of those with one folder inside, and below one of them a chain that reaches 10 levels. Songs
// are spread over every folder, 1,000 of them in no folder, about a third streaming. The browser
// recomputes everything at each redraw and at each search keystroke, so each figure is one call
// (or one set of calls) on a library nothing was cached for; printed are the median and the worst
// of the runs, in milliseconds, against the frame budget of 16 ms. The last part opens the real
// sheet (offscreen, 800 × 1000) and times a redraw of its browser and a keystroke in its search
// field, each up to the painted list (only the rows in view are drawn and counted).
//   QT_QPA_PLATFORM=offscreen ./build/tools/bench_pickers [runs]
#include "ui/pickers/library_source_picker.h"
#include "ui/pickers/picker_browser.h"
#include "ui/pickers/picker_list.h"
#include "ui/theme/app_style.h"
#include "ui/theme/app_theme.h"
#include "util/library/library_tree.h"
#include "util/store/in_memory_secure_store.h"

#include "bench_library.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace fc;
using protocol::Folder;
using protocol::Library;
using protocol::Ptr;
using protocol::PtrList;
using protocol::Track;

namespace {

using bench::Figures;
using bench::measure;
using bench::report;

long long g_sink = 0; // printed at the end, so no result can be left uncomputed

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    const bench::Synthetic s = bench::makeSyntheticLibrary();
    const Library& lib = s.library;
    std::printf("library: %zu folders, %zu songs; %d runs each (goal: a redraw or a keystroke within 16 ms)\n",
                lib.folders().size(), lib.tracks().size(), runs);

    std::printf("counts\n");
    report("countTracksInFolder, the 20 top-level folders (about 100 below each)", measure(runs, [&] {
               for (const auto& id : s.topIds)
                   g_sink += fc::countTracksInFolder(lib, id, true);
           }));
    report("countTracksInFolder, the 60 folders inside one top-level folder", measure(runs, [&] {
               for (const auto& id : s.secondIdsOfFirstTop)
                   g_sink += fc::countTracksInFolder(lib, id, true);
           }));
    report("countTracksInFolder, one folder without folders inside", measure(runs, [&] {
               g_sink += fc::countTracksInFolder(lib, s.chainBottom, true);
           }));
    report("countTracksInFolder, one top-level folder", measure(runs, [&] { g_sink += fc::countTracksInFolder(lib, s.topIds[0], true); }));
    report("countTracksInFolder, the whole library", measure(runs, [&] { g_sink += fc::countTracksInFolder(lib, std::nullopt, true); }));

    std::printf("song lists\n");
    report("pickerTracksAt, top level (1,000 unfiled songs), no search", measure(runs, [&] {
               g_sink += long(fc::pickerTracksAt(lib, std::nullopt, {}, false).size());
           }));
    for (const char* search : {"m", "moon", "anna berg"}) {
        const std::string what = std::string("pickerTracksAt, top level, search \"") + search + "\"";
        report(what.c_str(), measure(runs, [&] {
                   g_sink += long(fc::pickerTracksAt(lib, std::nullopt, QString::fromUtf8(search), true).size());
               }));
    }
    report("pickerTracksAt, one folder (about 10 songs), search \"moon\"", measure(runs, [&] {
               g_sink += long(fc::pickerTracksAt(lib, s.busiestFolder, QStringLiteral("moon"), true).size());
           }));

    std::printf("folder sets and walks\n");
    report("descendantFolderIds of the top level (every folder)", measure(runs, [&] {
               g_sink += long(fc::descendantFolderIds(lib, std::nullopt).size());
           }));
    report("subtreeIds of one top-level folder (an excluded subtree)", measure(runs, [&] {
               g_sink += long(fc::subtreeIds(lib, s.topIds[0]).size());
           }));
    report("pickerBreadcrumb at the bottom of the 10-deep chain", measure(runs, [&] {
               g_sink += long(fc::pickerBreadcrumb(lib, s.chainBottom).size());
           }));
    report("foldersById and 8 tooltips at the bottom of the chain", measure(runs, [&] {
               const auto index = fc::foldersById(lib.folders());
               const Folder& bottom = *index.at(s.chainBottom);
               for (int i = 0; i < 8; ++i)
                   g_sink += long(fc::tooltipFor(bottom, index).value_or(QString()).size());
           }));

    std::printf("a whole redraw of the browser (breadcrumb, songs, scope count, every folder row's count)\n");
    report("inside one top-level folder: 60 folder rows", measure(runs, [&] {
               g_sink += long(fc::pickerBreadcrumb(lib, s.topIds[0]).size());
               g_sink += long(fc::pickerTracksAt(lib, s.topIds[0], {}, true).size());
               g_sink += fc::countTracksInFolder(lib, s.topIds[0], true);
               for (const auto& id : s.secondIdsOfFirstTop)
                   g_sink += fc::countTracksInFolder(lib, id, true);
           }));
    report("at the top level: 20 folder rows, 1,000 unfiled songs", measure(runs, [&] {
               g_sink += long(fc::pickerBreadcrumb(lib, std::nullopt).size());
               g_sink += long(fc::pickerTracksAt(lib, std::nullopt, {}, true).size());
               g_sink += fc::countTracksInFolder(lib, std::nullopt, true);
               for (const auto& id : s.topIds)
                   g_sink += fc::countTracksInFolder(lib, id, true);
           }));

    std::printf("the sheet on screen (800 x 1000), library mode of the round slot picker\n");
    fc::ui::applyAppTheme(app, fc::ui::buildAppTheme(fc::ui::kBrandSeed), 1.0);
    LibraryNotifier library;
    library.set(std::make_shared<const Library>(lib));
    PlaylistsNotifier playlists;
    InMemorySecureStore store;
    RecentFoldersNotifier recent(store);
    SettableHolder<ConnectionState> connection{ConnectionState(ConnectionState::Fields{
        .status = Status::ready, .user = std::make_shared<const protocol::User>(protocol::User::Fields{.id = "u", .displayName = "U"})})};
    QWidget window;
    window.resize(800, 1000);
    window.show();
    fc::ui::showLibrarySourcePicker(&window, {library, playlists, recent, connection},
                                    fc::ui::LibrarySourcePickerConfig::roundSlotSource())
        .then([](std::optional<fc::ui::LibrarySourcePick>) {});
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    auto* browser = window.findChild<fc::ui::PickerBrowser*>();
    auto* search = window.findChild<QLineEdit*>(QStringLiteral("pickerSearch"));
    QWidget* viewport = browser->list()->viewport();
    const auto paint = [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        viewport->repaint();
    };
    const auto redraw = [&](const std::optional<std::string>& scope) {
        return measure(runs, [&] {
            browser->browse(scope, {});
            paint();
        });
    };
    report("browser redraw, top level (20 folders, 1,000 songs)", redraw(std::nullopt));
    report("browser redraw, one top-level folder (60 folders)", redraw(s.topIds[0]));
    report("browser redraw, the bottom of the 10-deep chain", redraw(s.chainBottom));
    browser->browse(std::nullopt, {});
    paint();
    const auto key = [&](int code, const QString& text) {
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
        QApplication::sendEvent(search, &press);
        paint();
    };
    search->setFocus();
    std::vector<double> typed;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        key(Qt::Key_M, QStringLiteral("m"));
        typed.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        key(Qt::Key_Backspace, {});
    }
    std::sort(typed.begin(), typed.end());
    report("search keystroke \"m\" at the top level, list painted", Figures{typed[typed.size() / 2], typed.back()});
    std::printf("rows whose counts were made in the last paint: %d of %d\n", browser->list()->pickerModel()->resolvedSubtitles(),
                browser->list()->pickerModel()->rowCount());
    std::printf("(checksum %lld)\n", g_sink);
    return 0;
}
