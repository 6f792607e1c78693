// Covers from a hostile host, run by hand (never a test):
//   QT_QPA_PLATFORM=offscreen ./build/tools/bench_hostile_covers
//
// The cover pipeline against the test peer's picture host on loopback, in real time. For a host
// that announces 2 GB, one that sends zeros without end and one that announces 100 MB: how long
// until the cover is given up (its fallback art stays), the most resident memory the process held
// meanwhile, and what it holds once the freed memory has been handed back, beside its level before
// (the goal: back within 20 MB). Then one host that trickles a byte every 50 ms (given up at the
// deadline, 20 s after the request), and eight stalled covers before a healthy one on one host:
// the connections the host sees at most and when the healthy cover shows. Beside them, the same
// endless host read whole without a limit, as covers were read before, stopped at 512 MB.
#include "peer/pages/picture_host.h"
#include "real_time.h"
#include "services/rest/api_client.h"
#include "ui/art/cover_pipeline.h"
#include "util/freed_memory.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace fc;

namespace {

long residentKb()
{
    const auto [files, anonymous] = bench::residentSplit();
    return files + anonymous;
}

QImage picture()
{
    QImage image(400, 400, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return image;
}

// Asks for the cover at `path` and waits until it is given up or shown, sampling memory.
void hostile(ui::CoverImagePipeline& pipeline, test::PeerPictureHost& host, const char* what, const QByteArray& path)
{
    releaseFreedMemory();
    const long before = residentKb();
    long peak = before;
    QElapsedTimer clock;
    clock.start();
    auto source = pipeline.coverImageProvider(host.baseUrl() + QString::fromLatin1(path), 80);
    source->resolve();
    bench::waitFor(
        [&] {
            peak = std::max(peak, residentKb());
            return source->status() != ui::CoverImageSource::Status::loading;
        },
        60'000);
    const double stopped = double(clock.nsecsElapsed()) / 1e6;
    bench::runFor(2500); // the application hands freed memory back 2 s after the last release asked
    const long after = residentKb();
    std::printf("%-34s %s after %7.0f ms; %6.1f MB written by the host; memory %6.1f MB before, %6.1f MB at most, "
                "%6.1f MB after (%+.1f MB)\n",
                what, source->status() == ui::CoverImageSource::Status::failed ? "given up" : "not given up", stopped,
                double(host.bytesWrittenTo(path)) / 1e6, double(before) / 1024, double(peak) / 1024, double(after) / 1024,
                double(after - before) / 1024);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    SystemScheduler scheduler;
    FreedMemoryRelease release(scheduler); // as the application has one
    test::PeerPictureHost host;
    if (!host.listen()) {
        std::printf("the picture host could not listen\n");
        return 1;
    }
    host.setPicture("/healthy.png", picture());
    host.setFlood("/announces-2gb.png", 2LL * 1024 * 1024 * 1024);
    host.setFlood("/never-ends.png", std::nullopt);
    host.setFlood("/announces-100mb.png", 100LL * 1024 * 1024);
    host.setFlood("/read-whole.png", std::nullopt);
    host.setTrickle("/trickles.png", 1'000'000, std::chrono::milliseconds(50));
    ui::CoverImagePipeline pipeline;

    // A healthy cover first, so the figures start from a warm pipeline.
    auto healthy = pipeline.coverImageProvider(host.baseUrl() + QStringLiteral("/healthy.png"), 80);
    healthy->resolve();
    bench::waitFor([&] { return healthy->status() == ui::CoverImageSource::Status::ready; }, 10'000);

    std::printf("covers from a hostile host (limit %lld MiB, deadline %lld s, %d fetches per host)\n\n",
                ui::CoverImagePipeline::kMaxPictureBytes / 1024 / 1024,
                static_cast<long long>(ui::CoverImagePipeline::kFetchDeadline.count() / 1000), ui::CoverImagePipeline::kFetchesPerHost);
    hostile(pipeline, host, "announces 2 GB", "/announces-2gb.png");
    hostile(pipeline, host, "sends zeros without end", "/never-ends.png");
    hostile(pipeline, host, "announces 100 MB", "/announces-100mb.png");
    hostile(pipeline, host, "trickles a byte each 50 ms", "/trickles.png");

    // Eight stalled covers, then a healthy one, on one host.
    test::PeerPictureHost stalls;
    stalls.listen();
    std::vector<std::shared_ptr<ui::CoverImageSource>> waiting;
    for (int i = 0; i < 8; ++i) {
        const QByteArray path = "/stalls-" + QByteArray::number(i) + ".png";
        stalls.setStall(path, 4096);
        waiting.push_back(pipeline.coverImageProvider(stalls.baseUrl() + QString::fromLatin1(path), 80));
        waiting.back()->resolve();
    }
    stalls.setPicture("/healthy.png", picture());
    auto last = pipeline.coverImageProvider(stalls.baseUrl() + QStringLiteral("/healthy.png"), 80);
    last->resolve();
    int most = 0;
    QElapsedTimer clock;
    clock.start();
    bench::waitFor(
        [&] {
            most = std::max(most, stalls.openConnections());
            return last->status() != ui::CoverImageSource::Status::loading;
        },
        120'000);
    std::printf("%-34s at most %d connections to the host; the healthy cover after them %s after %.1f s\n",
                "eight stalled covers, then one", most, last->status() == ui::CoverImageSource::Status::ready ? "shown" : "not shown",
                double(clock.elapsed()) / 1000);

    // The way covers were read before: the whole reply, however long.
    releaseFreedMemory();
    const long before = residentKb();
    long peak = before;
    std::unique_ptr<QNetworkReply> reply(ApiClient::sharedNetwork()->get(QNetworkRequest(QUrl(host.baseUrl() + QStringLiteral("/read-whole.png")))));
    bench::waitFor(
        [&] {
            peak = std::max(peak, residentKb());
            return reply->bytesAvailable() >= 512LL * 1024 * 1024 || reply->isFinished();
        },
        60'000);
    reply->abort();
    reply.reset();
    std::printf("%-34s memory %6.1f MB before, %6.1f MB at most (without any limit, stopped by hand at 512 MB)\n",
                "sends zeros, read whole", double(before) / 1024, double(peak) / 1024);
    return 0;
}
