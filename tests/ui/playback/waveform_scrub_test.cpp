// The waveform scrub: bar layout and played bars, tap and drag with real mouse events (a drag let
// go outside seeks to the last fraction it saw), and the scrub row: cached peaks at once, the
// plain slider until a fetch lands, stale answers dropped, positions and the clock toggle.
// Renders the row to PNG at two widths.
#include "ui/playback/waveform_scrub.h"

#include "audio/queue_fixture.h"
#include "peer/http_server.h"
#include "recording_secure_store.h"
#include "services/task_probe.h"
#include "test_support.h"
#include "ui/components/theme_scope.h"
#include "virtual_time.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace fc::ui {
namespace {

using namespace std::chrono_literals;
using test::PeerHttpAnswer;

TEST(WaveformLayout, BarsFitTheWidthAndProgressMarksPlayedBars)
{
    EXPECT_EQ(waveformBarCount(350), 100);
    EXPECT_EQ(waveformBarCount(3), 1);
    EXPECT_EQ(waveformBarCount(0), 1);
    struct Case {
        double progress;
        int played;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 100}, Case{0.001, 1}, Case{0.3, 30}, Case{0.305, 31}, Case{1.5, 100},
                          Case{-0.2, 0}, Case{std::nan(""), 0}})
        EXPECT_EQ(playedBarCount(c.progress, 100), c.played) << c.progress;
    EXPECT_EQ(waveformFraction(50, 200), 0.25);
    EXPECT_EQ(waveformFraction(-10, 200), 0);
    EXPECT_EQ(waveformFraction(900, 200), 1);
    EXPECT_EQ(waveformFraction(50, 0), 0);
}

class ScrubTest : public ::testing::Test {
protected:
    ScrubTest()
    {
        scrub->setPeaks(std::make_shared<const WaveformPeaks>(std::vector<double>{0.2, 0.9, 0.5, 0.0}));
        scrub->setOnScrub([this](double f) { scrubs << f; });
        scrub->setOnSeek([this](double f) { seeks << f; });
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(20, 20, 20, 20);
        column->addWidget(scrub);
        window.resize(440, 80); // the bar area is 400 wide
        window.show();
        QApplication::processEvents();
    }

    QWidget window;
    WaveformScrub* scrub = new WaveformScrub;
    QList<double> scrubs, seeks;
};

TEST_F(ScrubTest, TapSeeksAndADragLetGoOutsideSeeksToItsLastFraction)
{
    ASSERT_EQ(scrub->width(), 400);
    QTest::mouseClick(scrub, Qt::LeftButton, {}, QPoint(100, 20));
    EXPECT_EQ(seeks, QList<double>{0.25});
    EXPECT_TRUE(scrubs.isEmpty());

    seeks.clear();
    QTest::mousePress(scrub, Qt::LeftButton, {}, QPoint(40, 20));
    QTest::mouseMove(scrub, QPoint(200, 20));
    QTest::mouseMove(scrub, QPoint(300, 25));
    QTest::mouseRelease(scrub, Qt::LeftButton, {}, QPoint(-80, 90)); // let go outside, left of the row
    EXPECT_EQ(scrubs, (QList<double>{0.5, 0.75}));
    EXPECT_EQ(seeks, QList<double>{0.75});

    scrubs.clear();
    seeks.clear();
    scrub->setEnabled(false);
    QTest::mouseClick(scrub, Qt::LeftButton, {}, QPoint(100, 20));
    EXPECT_TRUE(seeks.isEmpty()) << "a disabled row takes no input";
}

TEST_F(ScrubTest, ADragThatLosesTheRowEndsAsIfLetGo)
{
    QTest::mousePress(scrub, Qt::LeftButton, {}, QPoint(40, 20));
    QTest::mouseMove(scrub, QPoint(120, 20));
    scrub->setEnabled(false);
    EXPECT_EQ(seeks, QList<double>{0.3});
}

class ScrubRowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(peer.listen());
        peer.addRouteFamily([](const test::PeerHttpRequest& request) -> std::optional<PeerHttpAnswer> {
            if (!request.rawPath.endsWith("/peaks"))
                return std::nullopt;
            QByteArray peaks;
            for (int i = 0; i < 600; ++i) // a song that builds up, with a quiet bridge
                peaks += (i ? "," : "") + QByteArray::number(i > 300 && i < 340 ? 0 : 20 + (i * 7) % 50 + i / 10);
            return PeerHttpAnswer::json(200, "{\"peaks\":[" + peaks + "]}");
        });
        row = new WaveformScrubRow(store, clockMode);
        row->setOnScrubTo([this](Millis p) { scrubbed << p.count(); });
        row->setOnSeek([this](Millis p) { sought << p.count(); });
        row->setPlayerState(audio::PlayerState({.item = test::song("q1"), .position = 83'000ms, .duration = 200'500ms}));
        auto* column = new QVBoxLayout(&window);
        column->addWidget(row);
        window.resize(480, 64);
        QPalette palette = window.palette(); // pictures on the theme's surface, as in the application
        palette.setColor(QPalette::Window, QColor::fromRgba(themeOf(&window).colors.surface));
        palette.setColor(QPalette::ButtonText, QColor::fromRgba(themeOf(&window).colors.onSurfaceVariant));
        window.setPalette(palette);
        window.setAutoFillBackground(true);
        window.show();
    }
    QString address(const char* hash) const { return waveformPeaksAddress(peer.baseUrl(), hash); }

    test::PeerHttpServer peer;
    QNetworkAccessManager network;
    test::VirtualTime time;
    WaveformPeaksStore store{time, &network};
    test::RecordingSecureStore secure;
    PlaybackClockModeNotifier clockMode{secure};
    QWidget window;
    WaveformScrubRow* row = nullptr;
    QList<qint64> scrubbed, sought;
};

TEST_F(ScrubRowTest, ShowsTheSliderUntilPeaksArriveThenTheWaveform)
{
    row->setPeaksAddress(address("cafe"));
    EXPECT_FALSE(row->showsWaveform());
    ASSERT_TRUE(test::pumpUntil([&] { return row->showsWaveform(); }));
    EXPECT_EQ(row->waveform()->peaks()->values().size(), 600u);

    // A second row on the same song takes the cached peaks at once.
    WaveformScrubRow second(store, clockMode);
    second.setPeaksAddress(address("cafe"));
    EXPECT_TRUE(second.showsWaveform());
    EXPECT_EQ(peer.requests().size(), 1);

    QDir().mkpath(test::outputDir());
    for (int width : {360, 900}) {
        window.resize(width, 64);
        QApplication::processEvents();
        EXPECT_TRUE(window.grab().save(QDir(test::outputDir()).filePath(QStringLiteral("scrub-row-%1.png").arg(width))));
    }

    // A tap at the middle of the bar area seeks to half of 200.5 s, rounded to whole milliseconds.
    WaveformScrub* bars = row->waveform();
    QTest::mouseClick(bars, Qt::LeftButton, {}, QPoint(bars->width() / 2, 20));
    ASSERT_EQ(sought.size(), 1);
    EXPECT_EQ(sought.front(), std::llround(double(bars->width() / 2) / bars->width() * 200'500));
}

TEST_F(ScrubRowTest, AStaleOrFailedFetchLeavesTheSlider)
{
    peer.setAnswer("GET", "/api/blobs/gone/peaks", PeerHttpAnswer::json(404, "{}"));
    row->setPeaksAddress(address("cafe"));
    row->setPeaksAddress(address("gone")); // the song changed while the first fetch was on its way
    ASSERT_TRUE(test::pumpUntil([&] { return store.waveformPeaksCached(address("cafe")) && store.waveformPeaksCached(address("gone")); }));
    QApplication::processEvents();
    EXPECT_FALSE(row->showsWaveform());
    EXPECT_EQ(row->waveform()->peaks(), nullptr);

    // The plain slider scrubs and seeks in the song's positions.
    QSlider* slider = row->slider();
    slider->setSliderDown(true);
    slider->setSliderPosition(250);
    slider->setSliderDown(false);
    EXPECT_EQ(scrubbed, QList<qint64>{50'125});
    EXPECT_EQ(sought, QList<qint64>{50'125});
}

TEST_F(ScrubRowTest, TheClockTogglesBetweenTimeLeftAndTimePlayed)
{
    QToolButton* clock = row->clock();
    EXPECT_EQ(clock->text(), QString::fromUtf8("\u22121:58"));
    EXPECT_EQ(clock->toolTip(), "Time left");
    QTest::mouseClick(clock, Qt::LeftButton);
    EXPECT_EQ(clockMode.value(), PlaybackClockMode::elapsed);
    EXPECT_EQ(clock->text(), "1:23");
    EXPECT_EQ(clock->toolTip(), "Time played");
    EXPECT_EQ(secure.stored(prefkey::nowPlayingClockMode), "elapsed");
}

} // namespace
} // namespace fc::ui
