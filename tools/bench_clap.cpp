// Clap detector figures, run by hand (never a test): ./build/tools/bench_clap [live seconds]
//  - from a clap's onset in the input to the detection event: in audio time (what the detector has
//    to hear before it may decide) and in processing time (the chunk that completes the decision
//    arriving → the callback), over 10 minutes of room noise with a clap every 2 s, fed in 20 ms
//    chunks as the microphone delivers them;
//  - the detector's CPU time per second of audio, as a share of one core;
//  - with an audio input (e.g. the test command's PulseAudio null source): the whole listening
//    path (Qt Multimedia, the listener, the detector) for the given seconds, as a share of one core.
#include "audio/breaks/clap_detector.h"
#include "audio/breaks/clap_listener.h"
#include "util/time/clock.h"
#include "util/log.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMediaDevices>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <ctime>
#include <random>
#include <vector>

using namespace fc;

namespace {

constexpr int kRate = 16'000;

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(p * double(values.size() - 1))];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int liveSeconds = argc > 1 ? std::atoi(argv[1]) : 10;

    // Ten minutes of room noise with a clap every 2 s at a random point inside its frame.
    const int seconds = 600;
    std::vector<qint16> samples(static_cast<std::size_t>(seconds) * kRate);
    std::mt19937 random(11);
    std::uniform_real_distribution<double> noise(-0.004, 0.004), burst(-1.0, 1.0);
    std::uniform_int_distribution<int> jitter(0, 255);
    for (auto& s : samples)
        s = static_cast<qint16>(noise(random) * 32768);
    std::vector<std::size_t> onsets;
    for (std::size_t at = std::size_t(kRate); at + kRate < samples.size(); at += 2 * kRate) {
        const std::size_t onset = at + static_cast<std::size_t>(jitter(random));
        onsets.push_back(onset);
        for (int i = 0; i < kRate / 10; ++i) {
            const double v = samples[onset + i] / 32768.0 + 0.8 * std::exp(-i / (0.008 * kRate)) * burst(random);
            samples[onset + i] = static_cast<qint16>(std::clamp(v, -1.0, 0.99997) * 32768);
        }
    }
    QByteArray pcm(static_cast<qsizetype>(samples.size() * 2), Qt::Uninitialized);
    for (std::size_t i = 0; i < samples.size(); ++i)
        qToLittleEndian<qint16>(samples[i], pcm.data() + 2 * i);

    std::optional<log::LogCapture> quiet(std::in_place); // one "[clap]" line per detection otherwise
    std::size_t fed = 0;                 // samples handed to the detector so far
    std::vector<std::size_t> detectedAt; // samples fed when each detection came
    QElapsedTimer chunkClock;
    std::vector<double> processingMs;
    audio::ClapDetector detector([&] {
        detectedAt.push_back(fed);
        processingMs.push_back(double(chunkClock.nsecsElapsed()) / 1e6);
    });
    const qsizetype chunk = 640; // 20 ms
    const double cpuBefore = cpuSeconds();
    for (qsizetype at = 0; at < pcm.size(); at += chunk) {
        const qsizetype size = std::min(chunk, pcm.size() - at);
        fed += static_cast<std::size_t>(size / 2);
        chunkClock.start();
        detector.addPcm16(pcm.constData() + at, size);
    }
    const double cpu = cpuSeconds() - cpuBefore;
    quiet.reset();

    std::vector<double> audioMs;
    for (std::size_t k = 0, d = 0; k < onsets.size() && d < detectedAt.size(); ++k) {
        while (d < detectedAt.size() && detectedAt[d] < onsets[k])
            ++d;
        if (d < detectedAt.size() && (k + 1 == onsets.size() || detectedAt[d] < onsets[k + 1]))
            audioMs.push_back(double(detectedAt[d] - onsets[k]) * 1000.0 / kRate);
    }
    std::printf("claps: %zu in the input, %zu detected\n", onsets.size(), detectedAt.size());
    std::printf("onset -> detection, audio time (20 ms chunks): median %.1f ms, p95 %.1f ms, max %.1f ms\n",
                percentile(audioMs, 0.5), percentile(audioMs, 0.95), percentile(audioMs, 1.0));
    std::printf("deciding chunk -> detection event, processing: median %.4f ms, max %.4f ms\n",
                percentile(processingMs, 0.5), percentile(processingMs, 1.0));
    std::printf("detector CPU: %.3f s for %d s of audio = %.4f %% of one core\n", cpu, seconds, 100.0 * cpu / seconds);

    if (liveSeconds <= 0 || QMediaDevices::audioInputs().isEmpty()) {
        std::printf("live: skipped (no audio input)\n");
        return 0;
    }
    SystemScheduler scheduler;
    audio::ClapListener listener([] {}, [](const QString& reason) { std::printf("live: unavailable: %s\n", qPrintable(reason)); },
                                 scheduler);
    const double liveBefore = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    if (!listener.start())
        return 1;
    QTimer::singleShot(std::chrono::seconds(liveSeconds), &app, &QCoreApplication::quit);
    app.exec();
    const double liveCpu = cpuSeconds() - liveBefore;
    const double liveWall = double(wall.elapsed()) / 1000.0;
    std::printf("live listening: %d chunks, %lld frames in %.1f s; CPU %.3f s = %.3f %% of one core\n",
                listener.chunksReceived(), static_cast<long long>(listener.detector().framesAnalysed()), liveWall, liveCpu,
                100.0 * liveCpu / liveWall);
    listener.stop();
    return 0;
}
