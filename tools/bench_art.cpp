// Paint and tint figures of the generated artwork (run by hand: ./build/tools/bench_art):
//   FolderTile168        one 168 px folder tile from the tile cache: what every repaint of a tile
//                        that was drawn before costs;
//   FolderTile168Painted the same tile painted anew (gradient, highlight, shade, tempo bars, glyph
//                        over its cached shadow), the tile cache emptied each time;
//   FolderScreen60       a screen of 60 different 168 px tiles, drawn before (the goal: one 16 ms frame);
//   FolderScreen60Painted the same screen painted anew, glyph shadows known;
//   FolderScreen60Cold   the same with glyphs never seen before, so every glyph's shadow is made anew
//                        too (the first frame of a new library);
//   MonogramTile88       one 88 px song tile without a picture;
//   TintScan512          the dominant-colour scan over a 512 px cover's 262,144 pixels;
//   TintScan80           the scan over the 80 px decode the tint really reads (6,400 pixels);
//   TintDecodeAndScan512 a 512 px PNG decoded to fit 80 px, converted and scanned (the worker's decode
//                        and the UI thread's scan together).
#include "ui/art/ambient_tint.h"
#include "ui/art/art_tile_cache.h"
#include "ui/art/cover_image.h"
#include "ui/art/folder_art.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>

#include <benchmark/benchmark.h>

using namespace fc::ui;

namespace {

const char* const kNames[] = {"Slow Waltz", "Viennese Waltz", "Tango", "Argentine Tango", "Foxtrot", "Quickstep",
                              "Cha Cha", "Samba", "Rumba", "Paso Doble", "Jive", "East Coast Swing",
                              "West Coast Swing", "Bolero", "Mambo", "Salsa", "Merengue", "Bachata",
                              "Hustle", "Nightclub Two Step", "Polka", "Lindy Hop", "Peabody", "Party Mix"};

FolderArtSpec tileSpec(int i)
{
    FolderArtSpec spec = FolderArtSpec::fromName(QString::fromLatin1(kNames[i % 24]) + QStringLiteral(" %1").arg(i / 24));
    spec.trackCount = 10 + i;
    spec.bpm = 60 + (i * 13) % 160;
    return spec;
}

void FolderTile168(benchmark::State& state)
{
    QImage image(168, 168, QImage::Format_ARGB32_Premultiplied);
    const FolderArtSpec spec = tileSpec(3);
    for (auto _ : state) {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        paintFolderArt(p, QRectF(0, 0, 168, 168), spec);
    }
}
BENCHMARK(FolderTile168)->Unit(benchmark::kMicrosecond);

void FolderTile168Painted(benchmark::State& state)
{
    QImage image(168, 168, QImage::Format_ARGB32_Premultiplied);
    const FolderArtSpec spec = tileSpec(3);
    for (auto _ : state) {
        state.PauseTiming();
        clearArtTileCache();
        state.ResumeTiming();
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        paintFolderArt(p, QRectF(0, 0, 168, 168), spec);
    }
}
BENCHMARK(FolderTile168Painted)->Unit(benchmark::kMicrosecond);

void paintScreen(QImage& screen, const std::vector<FolderArtSpec>& specs)
{
    QPainter p(&screen);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < int(specs.size()); ++i)
        paintFolderArt(p, QRectF((i % 10) * 176.0, (i / 10) * 176.0, 168, 168), specs[std::size_t(i)]);
}

void FolderScreen60(benchmark::State& state)
{
    QImage screen(1760, 1056, QImage::Format_ARGB32_Premultiplied);
    std::vector<FolderArtSpec> specs;
    for (int i = 0; i < 60; ++i)
        specs.push_back(tileSpec(i));
    for (auto _ : state)
        paintScreen(screen, specs);
}
BENCHMARK(FolderScreen60)->Unit(benchmark::kMillisecond);

void FolderScreen60Painted(benchmark::State& state)
{
    QImage screen(1760, 1056, QImage::Format_ARGB32_Premultiplied);
    std::vector<FolderArtSpec> specs;
    for (int i = 0; i < 60; ++i)
        specs.push_back(tileSpec(i));
    for (auto _ : state) {
        state.PauseTiming();
        clearArtTileCache();
        state.ResumeTiming();
        paintScreen(screen, specs);
    }
}
BENCHMARK(FolderScreen60Painted)->Unit(benchmark::kMillisecond);

void FolderScreen60Cold(benchmark::State& state)
{
    QImage screen(1760, 1056, QImage::Format_ARGB32_Premultiplied);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<FolderArtSpec> specs;
        for (int i = 0; i < 60; ++i) {
            FolderArtSpec spec = tileSpec(i);
            spec.glyph = QStringLiteral("%1").arg(round * 60 + i, 0, 36).toUpper(); // never drawn before
            specs.push_back(spec);
        }
        ++round;
        state.ResumeTiming();
        paintScreen(screen, specs);
    }
}
BENCHMARK(FolderScreen60Cold)->Unit(benchmark::kMillisecond);

void MonogramTile88(benchmark::State& state)
{
    QImage image(88, 88, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        paintMonogram(p, QRectF(0, 0, 88, 88), QStringLiteral("Moon River"), QStringLiteral("Waltz"));
    }
}
BENCHMARK(MonogramTile88)->Unit(benchmark::kMicrosecond);

QImage cover(int side)
{
    QImage image(side, side, QImage::Format_ARGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, side, side);
    g.setColorAt(0, QColor(20, 60, 140));
    g.setColorAt(0.6, QColor(220, 120, 40));
    g.setColorAt(1, QColor(10, 20, 40));
    p.fillRect(image.rect(), g);
    p.setBrush(QColor(250, 240, 220));
    p.drawEllipse(QPointF(side * 0.7, side * 0.3), side * 0.14, side * 0.14);
    return image;
}

void scan(benchmark::State& state, int side)
{
    const QImage rgba = cover(side).convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    for (auto _ : state)
        benchmark::DoNotOptimize(dominantColorfulColor(rgba.constBits(), rgba.sizeInBytes()));
}
void TintScan512(benchmark::State& state) { scan(state, 512); }
void TintScan80(benchmark::State& state) { scan(state, 80); }
BENCHMARK(TintScan512)->Unit(benchmark::kMicrosecond);
BENCHMARK(TintScan80)->Unit(benchmark::kMicrosecond);

void TintDecodeAndScan512(benchmark::State& state)
{
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    cover(512).save(&out, "PNG");
    for (auto _ : state) {
        QBuffer in(&png);
        in.open(QIODevice::ReadOnly);
        QImageReader reader(&in);
        reader.setScaledSize(reader.size().scaled(80, 80, Qt::KeepAspectRatio));
        const QImage rgba = reader.read().convertToFormat(QImage::Format_RGBA8888_Premultiplied);
        benchmark::DoNotOptimize(dominantColorfulColor(rgba.constBits(), rgba.sizeInBytes()));
    }
}
BENCHMARK(TintDecodeAndScan512)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
