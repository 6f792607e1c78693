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

constexpr int kTopFolders = 20;
constexpr int kSecondLevelEach = 60;
constexpr int kThirdLevel = 773;
constexpr int kChainBelowThird = 7; // levels 4 to 10
constexpr int kSongs = 20000;
constexpr int kUnfiledSongs = 1000;

const char* const kDances[] = {"Slow Waltz", "Tango", "Viennese Waltz", "Foxtrot", "Quickstep", "Cha Cha", "Samba",
                               "Rumba", "Paso Doble", "Jive", "Bolero", "Mambo", "Salsa", "Bachata", "Hustle",
                               "Polka", "Lindy Hop", "West Coast Swing", "Merengue", "Peabody"};
const char* const kWords[] = {"Moon", "River", "Night", "Dancing", "Queen", "Heart", "Blue", "Summer", "Fire",
                              "Dream", "Golden", "Rain", "Shadow", "Velvet", "Midnight", "Rose"};
const char* const kArtists[] = {"The Ballroom Orchestra", "Anna Berg", "Los Tangueros", "Quartet Nine",
                                "Mira Sol", "DJ Floor", "Big Band Eleven", "Clara Voss"};

std::string uuidLike(const char* prefix, int n)
{
    char text[64];
    std::snprintf(text, sizeof text, "%s%08x-4b1d-9c2e-%012d", prefix, unsigned(n) * 2654435761u, n);
    return text;
}

struct Synthetic {
    Library library;
    std::vector<std::string> topIds;
    std::vector<std::string> secondIdsOfFirstTop;
    std::string chainBottom;
    std::string busiestFolder; // the folder holding the most songs directly
};

Synthetic makeLibrary()
{
    PtrList<Folder> folders;
    std::vector<std::string> ids;
    const auto add = [&](const std::string& name, std::optional<std::string> parent) {
        const std::string id = uuidLike("f", int(folders.size()));
        folders.push_back(std::make_shared<const Folder>(Folder::Fields{
            .id = id, .userId = "u", .parentId = std::move(parent), .name = name, .sortOrder = double(folders.size())}));
        ids.push_back(id);
        return id;
    };
    Synthetic s{Library({}), {}, {}, {}, {}};
    std::vector<std::string> second;
    for (int t = 0; t < kTopFolders; ++t)
        s.topIds.push_back(add(kDances[t], std::nullopt));
    for (int t = 0; t < kTopFolders; ++t) {
        for (int c = 0; c < kSecondLevelEach; ++c) {
            second.push_back(add(std::string(kDances[t]) + " set " + std::to_string(c + 1), s.topIds[std::size_t(t)]));
            if (t == 0)
                s.secondIdsOfFirstTop.push_back(second.back());
        }
    }
    std::string below;
    for (int i = 0; i < kThirdLevel; ++i)
        below = add("Practice " + std::to_string(i + 1), second[std::size_t(i)]);
    for (int i = 0; i < kChainBelowThird; ++i)
        below = add("Level " + std::to_string(i + 4), below);
    s.chainBottom = below;

    PtrList<Track> tracks;
    for (int i = 0; i < kSongs; ++i) {
        const std::optional<std::string> folderId =
            i < kUnfiledSongs ? std::nullopt : std::optional<std::string>(ids[std::size_t(i) % ids.size()]);
        const std::string title = std::string(kWords[i % 16]) + " " + kWords[(i / 16) % 16] + " " + std::to_string(i);
        const std::string artist = kArtists[i % 8];
        const std::string id = uuidLike("t", i);
        if (i % 3 == 2)
            tracks.push_back(std::make_shared<const protocol::YouTubeTrack>(protocol::YouTubeTrack::Fields{
                .id = id, .userId = "u", .folderId = folderId, .youtubeVideoId = "v", .title = title, .artist = artist}));
        else
            tracks.push_back(std::make_shared<const protocol::UploadTrack>(protocol::UploadTrack::Fields{
                .id = id, .userId = "u", .folderId = folderId, .blobSha = "0", .title = title, .artist = artist}));
    }
    s.busiestFolder = ids.front();
    s.library = Library({.userId = "u", .folders = std::move(folders), .tracks = std::move(tracks)});
    return s;
}

struct Figures {
    double median = 0;
    double worst = 0;
};

Figures measure(int runs, const std::function<void()>& work)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

long long g_sink = 0; // printed at the end, so no result can be left uncomputed

void report(const char* what, const Figures& f)
{
    std::printf("  %-66s median %7.3f ms   worst %7.3f ms\n", what, f.median, f.worst);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    const Synthetic s = makeLibrary();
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
            browser->show(scope, {});
            paint();
        });
    };
    report("browser redraw, top level (20 folders, 1,000 songs)", redraw(std::nullopt));
    report("browser redraw, one top-level folder (60 folders)", redraw(s.topIds[0]));
    report("browser redraw, the bottom of the 10-deep chain", redraw(s.chainBottom));
    browser->show(std::nullopt, {});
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
