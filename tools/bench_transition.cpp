// The gap of a planned transition, run by hand (never a test): ./build/tools/bench_transition
//
// One deck renders through libmpv ao=pcm into a file, two ways side by side:
// - queued: the engine's way. While song A plays, the next song B is queued on the same deck, which
//   continues into it without closing the output.
// - reopened: the way before, kept as the reference. When the deck reports A complete, B is loaded
//   on the same deck with the calls the player controller made for the next item (open, volume,
//   speed, play).
// ao=pcm writes as fast as it decodes, so the file itself holds no silence for the time the switch
// takes: a watcher thread records when the file grows, and the gap is the time from the write of A's
// last sample to that of B's first audible one, plus any quiet samples written between them.
// Printed for each: the median and the worst of 20 transitions.
// The queue advance's round trip through the server comes on top of the reopened figure on a real
// floor; the queued transition does not wait for it.
#include "audio/decks/mpv_audio_deck.h"
#include "util/detached_task.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>

#include <qcoro/qcorotask.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

using namespace fc;
using namespace fc::audio;
using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

namespace {

void writeTone(const QString& path, double seconds, double frequency)
{
    const int rate = 44'100;
    const auto frames = static_cast<quint32>(seconds * rate);
    QByteArray data(static_cast<qsizetype>(frames) * 2, Qt::Uninitialized);
    for (quint32 i = 0; i < frames; ++i)
        qToLittleEndian<qint16>(static_cast<qint16>(16'000 * std::sin(2 * M_PI * frequency * (i + 0.5) / rate)),
                                data.data() + 2 * i);
    QByteArray header("RIFF");
    const auto u32 = [&](quint32 v) { char b[4]; qToLittleEndian(v, b); header.append(b, 4); };
    const auto u16 = [&](quint16 v) { char b[2]; qToLittleEndian(v, b); header.append(b, 2); };
    u32(36 + static_cast<quint32>(data.size()));
    header.append("WAVEfmt ");
    u32(16); u16(1); u16(1); u32(rate); u32(rate * 2); u16(2); u16(16);
    header.append("data");
    u32(static_cast<quint32>(data.size()));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(header + data);
}

// Records every change of a file's size, with the time it was seen.
class SizeWatcher {
public:
    struct Sample {
        SteadyClock::time_point at;
        long long size;
    };
    explicit SizeWatcher(QByteArray path)
        : m_path(std::move(path))
        , m_thread([this] { run(); })
    {
    }
    ~SizeWatcher()
    {
        m_stop = true;
        m_thread.join();
    }
    std::vector<Sample> samples()
    {
        std::lock_guard lock(m_mutex);
        return m_samples;
    }

private:
    void run()
    {
        long long last = -1;
        while (!m_stop) {
            struct stat info {};
            const long long size = ::stat(m_path.constData(), &info) == 0 ? static_cast<long long>(info.st_size) : -1;
            if (size != last) {
                std::lock_guard lock(m_mutex);
                m_samples.push_back({SteadyClock::now(), size});
                last = size;
            }
            std::this_thread::sleep_for(50us);
        }
    }

    QByteArray m_path;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::vector<Sample> m_samples;
    std::thread m_thread;
};

QCoro::Task<> playFirst(MpvAudioDeck& deck, QString song)
{
    QCoro::Task<> opening = deck.openFile(song, std::nullopt);
    co_await std::move(opening);
    QCoro::Task<> playing = deck.play();
    co_await std::move(playing);
}

// What the controller does for the next item on the same deck.
QCoro::Task<> loadNext(MpvAudioDeck& deck, QString song)
{
    QCoro::Task<> opening = deck.openFile(song, std::nullopt);
    co_await std::move(opening);
    QCoro::Task<> volume = deck.setVolume(1.0);
    co_await std::move(volume);
    QCoro::Task<> rate = deck.setSpeed(1.0);
    co_await std::move(rate);
    QCoro::Task<> playing = deck.play();
    co_await std::move(playing);
}

struct Transition {
    double gapMs = 0;        // A's last audible sample written → B's first audible sample written, plus
                             // the quiet samples between them
    double afterEventMs = 0; // the deck's end event → B's first audible sample written
    bool measured = false;
};

Transition measure(const QString& songA, const QString& songB, const QString& rendered, bool queued)
{
    QFile::remove(rendered);
    MpvAudioDeck deck({.audioOutput = "pcm",
                       .options = {{"ao-pcm-file", QFile::encodeName(rendered)},
                                   {"ao-pcm-append", "yes"},
                                   {"ao-pcm-waveheader", "no"},
                                   {"audio-format", "s16"},
                                   {"audio-channels", "mono"}},
                       .loadLimit = 15'000ms});
    SizeWatcher watcher(QFile::encodeName(rendered));
    QEventLoop loop;
    SteadyClock::time_point ended{};
    int completions = 0;
    QObject::connect(&deck, &AudioDeck::processingStateChanged, [&](AudioDeck::ProcessingState state) {
        if (state != AudioDeck::ProcessingState::completed)
            return;
        if (++completions == 2 || queued) {
            loop.quit();
            return;
        }
        ended = SteadyClock::now();
        startDetached(loadNext(deck, songB), QStringLiteral("next song"));
    });
    QObject::connect(&deck, &AudioDeck::nextStarted, [&] { ended = SteadyClock::now(); });
    startDetached(
        [](MpvAudioDeck& d, QString a, QString b, bool queue) -> QCoro::Task<> {
            QCoro::Task<> first = playFirst(d, a);
            co_await std::move(first);
            if (queue)
                d.queueNext(b, true);
        }(deck, songA, songB, queued),
        QStringLiteral("first song"));
    // A transition that never ends counts as not measured.
    bool timedOut = false;
    QTimer::singleShot(10'000, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    loop.exec();
    if (timedOut) {
        std::fprintf(stderr, "%s transition did not finish (%d completions)\n", queued ? "queued" : "reopened", completions);
        return {};
    }
    const std::vector<SizeWatcher::Sample> samples = watcher.samples();

    // A's last sample is its 44,100th (1 s, mono); B's first audible one follows after any quiet the
    // switch wrote.
    QFile file(rendered);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    const auto frames = static_cast<long long>(bytes.size() / 2);
    const long long lastA = 44'099;
    long long firstB = -1;
    for (long long i = lastA + 1; i < frames && firstB < 0; ++i) {
        if (std::abs(qFromLittleEndian<qint16>(bytes.constData() + 2 * i)) > 300)
            firstB = i;
    }
    const long long quiet = firstB - lastA - 1;
    // When each reached the output file.
    const auto writtenAt = [&](long long frame) -> std::optional<SteadyClock::time_point> {
        for (const auto& sample : samples) {
            if (sample.size >= 2 * (frame + 1))
                return sample.at;
        }
        return std::nullopt;
    };
    const auto endA = writtenAt(lastA), startB = writtenAt(firstB);
    if (firstB < 0 || !endA || !startB)
        return {};
    const auto ms = [](SteadyClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    return {ms(*startB - *endA) + 1000.0 * static_cast<double>(quiet) / 44'100, ms(*startB - ended), true};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString songA = dir.filePath("a.wav"), songB = dir.filePath("b.wav"), rendered = dir.filePath("out.wav");
    writeTone(songA, 1.0, 440.0);
    writeTone(songB, 1.0, 660.0);
    measure(songA, songB, rendered, false); // loads libmpv
    for (const bool queued : {true, false}) {
        std::vector<double> gaps;
        for (int i = 0; i < 20; ++i) {
            const Transition run = measure(songA, songB, rendered, queued);
            if (run.measured)
                gaps.push_back(run.gapMs);
        }
        const char* way = queued ? "queued on the deck (the engine's way)" : "reopened after the end (reference)";
        if (gaps.empty()) {
            std::printf("%s: no transition could be measured\n", way);
            continue;
        }
        std::sort(gaps.begin(), gaps.end());
        std::printf("%s, end of song -> first written sample of the next (ao=pcm, %zu runs): median %.2f ms, worst %.2f ms\n",
                    way, gaps.size(), gaps[gaps.size() / 2], gaps.back());
    }
    return 0;
}
