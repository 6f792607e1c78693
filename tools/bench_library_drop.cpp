// A desktop drop of a 500-file album folder into the library, run by hand (never a test):
//   ./build/tools/bench_library_drop [rounds]
//
// What the library does with the drop before any byte is sent: the walk of the dropped folder
// (expandDrop), the positional sort orders of the top-level files, and one upload job per file.
// A 1 ms heartbeat timer on the UI thread measures the longest time the thread was held at a stretch
// while that runs (goal: under 16 ms). Beside it in the same run, the same drop with the folder
// listed on the UI thread itself (the lister answers synchronously), as a reference for what the
// worker saves. Printed per variant: the longest stall of each round as mean, p95 and worst, and
// the whole drop's wall time.
#include "actions/library_imports.h"
#include "actions/upload_queue.h"
#include "util/detached_task.h"
#include "util/library/drop_tree.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <numeric>
#include <vector>

using namespace fc;

namespace {

constexpr int kAlbumFiles = 500;

// Lists in the calling thread: the reference of a walk that holds the UI thread.
class UiThreadLister final : public DirectoryLister {
public:
    bool isDirectory(const QString& path) const override { return systemDirectoryLister().isDirectory(path); }
    QCoro::Task<QList<Entry>> list(QString path) const override
    {
        namespace fs = std::filesystem;
        QList<Entry> entries;
        for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(QFile::encodeName(path).toStdString()))) {
            const fs::file_status status = entry.symlink_status();
            const EntryKind kind = fs::is_symlink(status)     ? EntryKind::link
                                   : fs::is_directory(status) ? EntryKind::directory
                                   : fs::is_regular_file(status) ? EntryKind::file
                                                                 : EntryKind::other;
            entries.append({QFile::decodeName(QByteArray::fromStdString(entry.path().native())),
                            QFile::decodeName(QByteArray::fromStdString(entry.path().filename().native())), kind});
        }
        co_return entries;
    }
};

// The drop as the library handles it before the upload queue takes over.
QCoro::Task<int> dropAlbum(QList<DropItem> items, const DirectoryLister* lister)
{
    QCoro::Task<QList<DroppedFile>> expansion = expandDrop(std::move(items), *lister);
    const QList<DroppedFile> files = co_await std::move(expansion);
    const DropSortOrders orders = positionalDropSortOrders(files, 0, {});
    std::vector<UploadJobRef> jobs;
    jobs.reserve(std::size_t(files.size()));
    for (qsizetype i = 0; i < files.size(); ++i) {
        const auto order = orders.find(i);
        jobs.push_back(std::make_shared<UploadJob>(UploadJob{.name = files[i].name,
                                                             .folderId = std::nullopt,
                                                             .sortOrder = order != orders.end() ? std::optional(order->second)
                                                                                                : std::optional<double>(files[i].order),
                                                             .readBytes = files[i].readBytes}));
    }
    co_return int(jobs.size());
}

struct Round {
    double longestStall = 0;
    double wall = 0;
    int jobs = 0;
};

QCoro::Task<> runDrop(QString album, const DirectoryLister* lister, Round* round, bool* done, QElapsedTimer* clock, qint64 start)
{
    QList<DropItem> items{{album, QStringLiteral("Album"), {}}};
    QCoro::Task<int> drop = dropAlbum(std::move(items), lister);
    round->jobs = co_await std::move(drop);
    round->wall = double(clock->nsecsElapsed() - start) / 1e6;
    *done = true;
}

// One drop with the heartbeat running: the longest gap between beats, less the beat's own 1 ms.
Round measure(const QString& album, const DirectoryLister* lister)
{
    QElapsedTimer clock;
    clock.start();
    Round round;
    qint64 lastBeat = clock.nsecsElapsed();
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    heartbeat.setInterval(1);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        round.longestStall = std::max(round.longestStall, double(now - lastBeat) / 1e6 - 1);
        lastBeat = now;
    });
    heartbeat.start();
    bool done = false;
    const qint64 start = clock.nsecsElapsed();
    // Started from the event loop, as a drop event is.
    QTimer::singleShot(0, [&] {
        lastBeat = clock.nsecsElapsed();
        startDetached(runDrop(album, lister, &round, &done, &clock, start), QStringLiteral("bench drop"));
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // The beat that ends the last stretch.
    const qint64 end = clock.nsecsElapsed();
    round.longestStall = std::max(round.longestStall, double(end - lastBeat) / 1e6 - 1);
    return round;
}

void line(const char* kind, std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const double mean = std::accumulate(v.begin(), v.end(), 0.0) / double(v.size());
    std::printf("    %-5s mean %7.3f ms  p95 %7.3f ms  max %7.3f ms\n", kind, mean, v[std::size_t(double(v.size() - 1) * 0.95)], v.back());
}

void report(const char* what, std::vector<Round> rounds)
{
    std::vector<double> stalls, walls;
    for (const Round& round : rounds) {
        stalls.push_back(round.longestStall);
        walls.push_back(round.wall);
    }
    std::printf("%s (%zu rounds, %d jobs each)\n", what, rounds.size(), rounds.front().jobs);
    line("stall", stalls);
    line("wall", walls);
    std::printf("    %s\n", *std::max_element(stalls.begin(), stalls.end()) < 16 ? "every stall under 16 ms" : "some stalls over 16 ms");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    QTemporaryDir dir;
    const QString album = dir.filePath(QStringLiteral("Album"));
    QDir().mkpath(album);
    for (int i = 1; i <= kAlbumFiles; ++i) {
        QFile file(QDir(album).filePath(QStringLiteral("%1 - Song number %1.mp3").arg(i, 3, 10, QLatin1Char('0'))));
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write(QByteArray::number(i));
    }
    const UiThreadLister onUiThread;
    measure(album, &systemDirectoryLister()); // warms the file system's cache for both
    std::vector<Round> worker, uiThread;
    for (int i = 0; i < rounds; ++i) {
        worker.push_back(measure(album, &systemDirectoryLister()));
        uiThread.push_back(measure(album, &onUiThread));
    }
    std::printf("Longest UI-thread stall of a %d-file folder drop (goal: under 16 ms)\n", kAlbumFiles);
    report("listed on a worker (the client)", worker);
    report("listed on the UI thread (reference)", uiThread);
    return 0;
}
