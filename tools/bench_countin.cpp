// Count-in beeps as the floor hears them, run by hand (never a test): ./build/tools/bench_countin [runs]
//
// Needs a PulseAudio sound server (PULSE_SERVER; scripts/test.sh shows how to start one). Each run
// plays a count-in of four beeps 400 ms apart into a null sink of its own and records the sink's
// monitor in real time; the onsets are found in the recording. Two ways side by side:
// - rendered: the engine's way. CountInPlayer renders the count-in as one sound and plays it on a
//   deck, so every beep sits on the audio clock.
// - timers: the reference, the way before. A timer for each beep opens the beep on a deck kept for
//   the count-in and plays it.
// Printed for each: every beep's onset error against the schedule, measured from the first beep
// (the first beep's own start waits on the sound server, for both alike), as the median and worst
// over all runs, and how many beeps did not sound.
#include "audio/breaks/count_in_player.h"
#include "audio/decks/mpv_audio_deck.h"
#include "recorded_sink.h"
#include "util/detached_task.h"
#include "util/time/clock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace fc;
using namespace fc::audio;
using namespace std::chrono_literals;

namespace {

const std::vector<std::int64_t> kOffsets{400, 800, 1'200, 1'600};

void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Figures {
    std::vector<double> errors;
    int missing = 0;
};

void measure(const std::vector<double>& onsets, Figures& figures)
{
    figures.missing += static_cast<int>(kOffsets.size()) - static_cast<int>(std::min(onsets.size(), kOffsets.size()));
    for (std::size_t i = 1; i < std::min(onsets.size(), kOffsets.size()); ++i)
        figures.errors.push_back(std::abs((onsets[i] - onsets[0]) - static_cast<double>(kOffsets[i] - kOffsets[0])));
}

void print(const char* name, Figures figures)
{
    std::sort(figures.errors.begin(), figures.errors.end());
    const double median = figures.errors.empty() ? NAN : figures.errors[figures.errors.size() / 2];
    const double worst = figures.errors.empty() ? NAN : figures.errors.back();
    std::printf("%-10s onset error median %6.2f ms, worst %6.2f ms, beeps missing %d\n", name, median, worst, figures.missing);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER")) {
        std::fprintf(stderr, "bench_countin: no PULSE_SERVER\n");
        return 1;
    }
    SystemScheduler scheduler;
    QTemporaryDir dir;
    const QString beepFile = dir.filePath(QStringLiteral("beep.wav"));
    QFile::copy(CountInPlayer::kBeepAsset, beepFile);

    Figures rendered, timers;
    for (int run = 0; run < runs; ++run) {
        {
            test::RecordedSink sink(QStringLiteral("fc_bench_countin_%1").arg(run));
            if (!sink.ready()) {
                std::fprintf(stderr, "bench_countin: the sound server took no sink\n");
                return 1;
            }
            CountInPlayer player(sink.deckFactory(), scheduler);
            player.prepare(kOffsets);
            runFor(1'000); // prepared ahead, as the break's start prepares it
            sink.mark();
            player.start(kOffsets, 0ms);
            runFor(3'200);
            measure(test::onsetsMs(sink.take()), rendered);
        }
        {
            test::RecordedSink sink(QStringLiteral("fc_bench_timers_%1").arg(run));
            std::unique_ptr<AudioDeck> deck = sink.deckFactory()();
            runFor(1'000);
            sink.mark();
            AudioDeck* raw = deck.get();
            std::vector<std::unique_ptr<QTimer>> beeps;
            for (const std::int64_t offset : kOffsets) {
                auto timer = std::make_unique<QTimer>();
                timer->setSingleShot(true);
                timer->setTimerType(Qt::PreciseTimer);
                QObject::connect(timer.get(), &QTimer::timeout, [raw, beepFile] {
                    startDetached([](AudioDeck* d, QString path) -> QCoro::Task<> {
                        co_await d->openFile(path, std::nullopt);
                        co_await d->play();
                    }(raw, beepFile),
                                  QStringLiteral("beep"));
                });
                timer->start(static_cast<int>(offset));
                beeps.push_back(std::move(timer));
            }
            runFor(3'200);
            measure(test::onsetsMs(sink.take()), timers);
            startDetached(deck->dispose(), QStringLiteral("dispose"));
            runFor(100);
        }
    }
    std::printf("count-in of 4 beeps 400 ms apart, %d runs each, recorded from the sound server\n", runs);
    print("rendered", rendered);
    print("timers", timers);
    return 0;
}
