// The waveform scrub: bar layout and played bars, tap and drag with real mouse events (a drag let
// go outside seeks to the last fraction it saw). The row around it is tested with the now-playing
// bar.
#include "ui/playback/waveform_scrub.h"

#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace fc::ui {
namespace {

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

} // namespace
} // namespace fc::ui
