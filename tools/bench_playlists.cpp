// Frame times of a 2,000-song playlist page, run by hand (never a test): ./build/tools/bench_playlists
//  - the page opening: made, shown and painted in one frame, five times (the first also loads the
//    process's fonts and glyphs); `--opens N` opens it N times and stops there, for a profiler;
//  - the same, the first time after a page of 20 songs has been shown (as a person opens it: the
//    playlists were on screen before, and the fonts and glyphs are loaded).
// Beside the same figures for plain painted rows of the reorderable list in the same run:
//  - scrolling through the songs, 24 px a frame (a steady wheel or flick);
//  - a song dragged by its handle over the rows in view, then held at the bottom edge so the list
//    scrolls by itself.
// One frame = the event, the timers and animation frames that fell due, and the repaint. Real time,
// offscreen, animations on. Goal: every frame under 16 ms.
#include "dragdrop_fixtures.h"
#include "frame_figures.h"

#include "app/app_context.h"
#include "protocol/json_fields.h"
#include "screens/playlists/playlist_detail_view.h"
#include "ui/theme/motion.h"
#include "util/store/in_memory_secure_store.h"

#include <QProcess>

using namespace fc;
using namespace fc::bench;

namespace {

protocol::Ptr<protocol::Playlist> bigPlaylist(int songs)
{
    protocol::Json items = protocol::Json::array();
    for (int i = 1; i <= songs; ++i) {
        protocol::Json track{{"source", i % 5 == 0 ? "youtube" : "upload"}, {"id", "t" + std::to_string(i)}, {"userId", "u"},
                             {"sortOrder", double(i)}, {"title", "Song number " + std::to_string(i)}, {"artist", "Artist " + std::to_string(i % 40)},
                             {"durationMs", 150'000 + i * 37}, {"detectedBpm", 80.0 + i % 60}, {"createdAt", 0}};
        if (i % 5 == 0)
            track["youtubeVideoId"] = "v" + std::to_string(i);
        else
            track["blobSha"] = std::string(64, 'a');
        items.push_back({{"id", "i" + std::to_string(i)}, {"playlistId", "p"}, {"position", double(i)}, {"track", track}, {"createdAt", 0}});
    }
    return std::make_shared<const protocol::Playlist>(protocol::Playlist::fromJson(
        {{"id", "p"}, {"userId", "u"}, {"name", "Warm-up"}, {"sortOrder", 1.0}, {"items", items}, {"createdAt", 0}, {"updatedAt", 0}}));
}

// Scrolls, then drags by `handleX`, over `list` shown in `window`.
void measure(const char* name, ui::ReorderableList& list, double handleX)
{
    QWidget* viewport = list.viewport();
    QElapsedTimer clock;
    clock.start();
    qint64 next = 0;
    Figures scroll, sweep, edge;
    for (int i = 0; i < 600; ++i) {
        scroll.add(frame([&] { list.scrollToOffset(i * 24.0); }));
        pace(clock, next);
    }
    list.scrollToOffset(0);
    QCoreApplication::processEvents();
    const QPointF start(handleX, list.itemRect(2).center().y());
    frame([&] { mouse(viewport, QEvent::MouseButtonPress, start); });
    QPointF at = start;
    for (int i = 0; i < 360; ++i) {
        at.ry() = start.y() + (i < 180 ? i : 360 - i) * 4.0;
        sweep.add(frame([&] { mouse(viewport, QEvent::MouseMove, at); }));
        pace(clock, next);
    }
    at.ry() = viewport->height() - 10.0;
    for (int i = 0; i < 300; ++i) {
        edge.add(frame([&] { mouse(viewport, QEvent::MouseMove, at + QPointF(0, i % 2)); }));
        pace(clock, next);
    }
    const double scrolled = list.scrollOffset();
    frame([&] { mouse(viewport, QEvent::MouseButtonRelease, at); });
    QCoreApplication::processEvents();
    std::printf("== %s\n", name);
    scroll.report("  scrolling through 2,000 songs");
    sweep.report("  dragging a song over the rows in view");
    edge.report("  dragging at the bottom edge");
    std::printf("  the edge scrolled %.0f px\n", scrolled);
}

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    AppContext context(std::make_unique<SystemScheduler>(), std::make_unique<InMemorySecureStore>());
    ui::AnimationDriver driver(context.scheduler());
    SessionValues& values = context.sessionValues();
    const screens::PlaylistServices services{context.room(),      context.connection(), values.playlistsApi(), values.libraryApi(),
                                             context.serverUrl(), context.playlists(),  context.scheduler(),   driver};
    // The page of `playlist` made, shown and painted in one frame, then closed.
    const auto openPage = [&](const protocol::Ptr<protocol::Playlist>& playlist) {
        screens::PlaylistDetailView* opened = nullptr;
        const auto ms = frame([&] {
            opened = new screens::PlaylistDetailView(services, playlist, {});
            opened->resize(800, 1000);
            opened->show();
        });
        delete opened;
        QCoreApplication::processEvents();
        return ms;
    };
    if (argc > 1 && QByteArray(argv[1]) == "--after-small") {
        openPage(bigPlaylist(20));
        Figures first;
        first.add(openPage(bigPlaylist(2000)));
        first.report("  playlist page of 2,000 songs opens, first time");
        return 0;
    }
    {
        Figures open;
        const auto shown = bigPlaylist(2000);
        const int opens = argc > 2 && QByteArray(argv[1]) == "--opens" ? std::max(1, std::atoi(argv[2])) : 5;
        for (int round = 0; round < opens; ++round)
            open.add(openPage(shown));
        open.report("playlist page of 2,000 songs opens");
        if (argc > 2)
            return 0;
        std::printf("== in a new process, after a page of 20 songs was shown\n");
        std::fflush(stdout);
        // The first opening again, in a fresh process that showed a small playlist first.
        QProcess after;
        after.setProcessChannelMode(QProcess::ForwardedChannels);
        after.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--after-small")});
        after.waitForFinished(-1);
        screens::PlaylistDetailView page(services, bigPlaylist(2000), {});
        page.resize(800, 1000);
        page.show();
        QCoreApplication::processEvents();
        measure("playlist page: song rows as widgets (handle, cover, title, details, remove)", *page.list(), 16);
    }
    {
        test::SongRows rows(test::songTitles(2000));
        ui::ReorderableList list(rows, context.scheduler(), driver);
        list.resize(800, 1000 - 140);
        list.show();
        list.state().onReorder = [](int, int) {};
        QCoreApplication::processEvents();
        measure("reference: plain painted rows of the reorderable list", list, 40);
    }
    return 0;
}
