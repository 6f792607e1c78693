// Playback display figures, run by hand (never a test): ./build/tools/bench_playback_display [seconds]
//  - CPU share of one core of a now-playing display at rest on screen while the beat pulse runs at
//    120 BPM: the pulsing cover, the tempo readout and the waveform, with the position
//    arriving every 250 ms as a member's mirror delivers it (offscreen platform, real time);
//  - paint time of one waveform row (Google Benchmark), at a phone and a desktop width: a repaint
//    for new progress, and the first paint after the song or the width changed.
#include "l10n/app_localizations.h"
#include "ui/components/theme_scope.h"
#include "ui/playback/beat_pulse.h"
#include "ui/playback/tempo_readout.h"
#include "ui/playback/waveform_scrub.h"
#include "util/time/clock.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <ctime>

using namespace fc;
using namespace std::chrono_literals;

namespace {

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

WaveformPeaksPtr songPeaks()
{
    std::vector<double> values(1200);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = 0.35 + 0.3 * std::sin(double(i) / 17) * std::sin(double(i) / 170) + 0.2 * double(i % 7) / 7;
    return std::make_shared<const WaveformPeaks>(std::move(values));
}

QPixmap cover(int size)
{
    QPixmap pixmap(size, size);
    QPainter p(&pixmap);
    QLinearGradient gradient(0, 0, size, size);
    gradient.setColorAt(0, QColor(0xE0, 0x7A, 0x5F));
    gradient.setColorAt(1, QColor(0x3D, 0x40, 0x5B));
    p.fillRect(pixmap.rect(), gradient);
    return pixmap;
}

void measureDisplay(double seconds)
{
    SystemScheduler scheduler;
    ui::AnimationDriver driver(scheduler);

    QWidget window;
    window.setProperty("reduceMotion", false);
    window.resize(900, 420);
    auto* column = new QVBoxLayout(&window);
    auto* art = new QLabel; // a cover picture scaled to its box, as artwork is shown
    art->setPixmap(cover(240));
    art->setScaledContents(true);
    auto* pulse = new ui::BeatPulse(driver, art);
    pulse->setFixedSize(240 + 2 * ui::BeatPulse::glowMargin(), 240 + 2 * ui::BeatPulse::glowMargin());
    pulse->setPeakScale(1.035);
    pulse->setGlowColor(ui::themeOf(&window).colors.primary);
    column->addWidget(pulse, 0, Qt::AlignHCenter);
    auto* tempo = new ui::TempoReadout;
    ui::TempoReadout::Fields fields;
    fields.speed = 1.0;
    fields.text = QStringLiteral("120 BPM \u00B7 1.00\u00D7");
    fields.textStyle = ui::themeOf(&window).text.headlineMedium;
    fields.label = l10n::AppLocalizations::tempoTempoLabel();
    tempo->setFields(fields);
    column->addWidget(tempo);
    auto* row = new ui::WaveformScrub;
    row->setPeaks(songPeaks());
    column->addWidget(row);
    window.show();

    Millis position = 30'000ms;
    const Millis duration = 210'000ms;
    auto deliver = [&] {
        row->setProgress(double(position.count()) / double(duration.count()));
        pulse->setPosition(position);
        position += 250ms;
    };
    pulse->setBpm(120);
    pulse->setSpeed(1.0);
    pulse->setActive(true);
    QTimer mirror;
    QObject::connect(&mirror, &QTimer::timeout, deliver);
    mirror.start(250);
    int frames = 0;
    QObject::connect(pulse, &ui::BeatPulse::pulseChanged, [&] { ++frames; });

    // Settle first paints, then measure.
    QEventLoop settle;
    QTimer::singleShot(1000, &settle, &QEventLoop::quit);
    settle.exec();
    frames = 0;
    const double cpu0 = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
    const double cpu = cpuSeconds() - cpu0;
    const double elapsed = double(wall.elapsed()) / 1000;
    std::printf("now-playing display, pulse at 120 BPM, %.1f s: CPU %.3f s = %.2f %% of one core (%d pulse frames, %.1f/s)\n",
                elapsed, cpu, 100 * cpu / elapsed, frames, frames / elapsed);

    // The frame clock alone: the same pulse with nothing painted (window hidden).
    window.hide();
    const double hiddenCpu0 = cpuSeconds();
    wall.restart();
    QEventLoop hidden;
    QTimer::singleShot(int(seconds * 1000), &hidden, &QEventLoop::quit);
    hidden.exec();
    std::printf("same pulse with the window hidden (frame clock and phase only): %.2f %% of one core\n",
                100 * (cpuSeconds() - hiddenCpu0) / (double(wall.elapsed()) / 1000));
    window.show();

    pulse->setActive(false);
    const double idleCpu0 = cpuSeconds();
    wall.restart();
    QEventLoop idle;
    QTimer::singleShot(int(seconds * 1000), &idle, &QEventLoop::quit);
    idle.exec();
    const double idleCpu = cpuSeconds() - idleCpu0;
    std::printf("same display, paused pulse (position still arriving): %.2f %% of one core\n",
                100 * idleCpu / (double(wall.elapsed()) / 1000));
}

void paintWaveformRow(benchmark::State& state)
{
    ui::WaveformScrub scrub;
    scrub.setPeaks(songPeaks());
    scrub.resize(int(state.range(0)), 40);
    QImage image(scrub.size(), QImage::Format_ARGB32_Premultiplied);
    double progress = 0.1;
    for (auto _ : state) {
        scrub.setProgress(progress);
        progress = progress > 0.9 ? 0.1 : progress + 0.003;
        image.fill(Qt::black);
        scrub.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(paintWaveformRow)->Arg(360)->Arg(900)->Unit(benchmark::kMicrosecond);

// The first paint of a song or a new width: both colour layers drawn from the bars.
void paintWaveformRowAfterResize(benchmark::State& state)
{
    ui::WaveformScrub scrub;
    scrub.setPeaks(songPeaks());
    scrub.setProgress(0.4);
    const int width = int(state.range(0));
    QImage image(width + 1, 40, QImage::Format_ARGB32_Premultiplied);
    int step = 0;
    for (auto _ : state) {
        scrub.resize(width + (step++ & 1), 40);
        image.fill(Qt::black);
        scrub.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(paintWaveformRowAfterResize)->Arg(360)->Arg(900)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    double seconds = 10;
    if (argc > 1 && argv[1][0] != '-')
        seconds = std::atof(argv[1]);
    measureDisplay(seconds);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
