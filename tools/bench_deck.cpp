// Deck figures, run by hand (never a test): ./build/tools/bench_deck
//  - open → first position event of a cached WAV on a fresh deck and on a warm one (ao=null);
//  - CPU time of one deck playing for 10 s (ao=null), as a share of one core.
#include "audio/decks/mpv_audio_deck.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>

#include <qcoro/qcorotask.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace fc;
using namespace fc::audio;
using namespace std::chrono_literals;

namespace {

// Builds a 16-bit mono PCM WAV in memory and writes it in one go. For 30 s that is 1,323,000
// frames and 2,646,000 data bytes.
void writeTone(const QString& path, double seconds)
{
    const int rate = 44'100;
    const auto frames = static_cast<quint32>(seconds * rate);
    QByteArray data(static_cast<qsizetype>(frames) * 2, Qt::Uninitialized);
    for (quint32 i = 0; i < frames; ++i)
        qToLittleEndian<qint16>(static_cast<qint16>(16'000 * std::sin(2 * M_PI * 440.0 * i / rate)), data.data() + 2 * i);
    QByteArray header("RIFF");
    const auto u32 = [&](quint32 v) { char b[4]; qToLittleEndian(v, b); header.append(b, 4); };
    const auto u16 = [&](quint16 v) { char b[2]; qToLittleEndian(v, b); header.append(b, 2); };
    // The RIFF size leaves out its own 8 leading bytes: 4 for "WAVE", 24 for the format chunk and
    // 8 for the data chunk's header make the 36 added to the samples.
    u32(36 + static_cast<quint32>(data.size()));
    header.append("WAVEfmt ");
    u32(16); u16(1); u16(1); u32(rate); u32(rate * 2); u16(2); u16(16);
    header.append("data");
    u32(static_cast<quint32>(data.size()));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(header + data);
}

// Counts the CPU time of the whole process across its threads, so work done on threads other than
// the caller's is included. Only differences between two readings are used.
double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Time from open to the first position event, in ms.
double openToFirstPosition(MpvAudioDeck& deck, const QString& file)
{
    QEventLoop loop;
    QElapsedTimer clock;
    double at = -1;
    // The negative start value marks "no event yet", so later position events leave the first time
    // untouched.
    auto connection = QObject::connect(&deck, &AudioDeck::positionChanged, [&] {
        if (at < 0) {
            at = double(clock.nsecsElapsed()) / 1e6;
            loop.quit();
        }
    });
    clock.start();
    QCoro::Task<> opening = deck.openFile(file, std::nullopt);
    // A position event that arrives during openFile has already called quit, which does nothing on
    // a loop that is not running; entering the loop then could wait for an event already past.
    if (at < 0)
        loop.exec();
    // The deck outlives this call, while the handler refers to its locals, so the connection must
    // end here.
    QObject::disconnect(connection);
    // Let the open itself finish before the next measurement.
    QTimer::singleShot(200, &loop, &QEventLoop::quit);
    loop.exec();
    return at;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString file = dir.filePath("tone.wav");
    writeTone(file, 30.0);
    const MpvDeckSettings settings{.audioOutput = "null", .options = {}, .loadLimit = 15'000ms};

    std::vector<double> fresh, warm;
    // Each round opens the file twice on one new deck: the first open gives the fresh figure, the
    // second the warm one.
    for (int i = 0; i < 10; ++i) {
        MpvAudioDeck deck(settings);
        fresh.push_back(openToFirstPosition(deck, file));
        warm.push_back(openToFirstPosition(deck, file));
    }
    // Needs at least one value; with an even count it takes the upper middle one, so ten values
    // give the sixth smallest.
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("open → first position event: first deck %.2f ms (includes loading libmpv), fresh deck median %.2f ms, "
                "warm deck median %.2f ms\n",
                fresh.front(), median({fresh.begin() + 1, fresh.end()}), median(warm));

    MpvAudioDeck deck(settings);
    // Opening and settling come before the first CPU reading, which keeps their cost out of the
    // playing figure.
    openToFirstPosition(deck, file);
    QEventLoop loop;
    int events = 0;
    QObject::connect(&deck, &AudioDeck::positionChanged, [&] { ++events; });
    const double cpuBefore = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QCoro::Task<> playing = deck.play();
    QTimer::singleShot(10'000, &loop, &QEventLoop::quit);
    loop.exec();
    const double cpu = cpuSeconds() - cpuBefore;
    // Divides by the measured time, since the timer may fire late: 0.2 s of CPU over 10.0 s would
    // print 2.00 %.
    const double seconds = double(wall.elapsed()) / 1000.0;
    std::printf("one deck playing %.1f s (ao=null): CPU %.3f s = %.2f %% of one core; %d position events (%.1f/s)\n",
                seconds, cpu, 100.0 * cpu / seconds, events, events / seconds);
    return 0;
}
