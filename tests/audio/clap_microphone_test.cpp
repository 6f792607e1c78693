// The system microphone through Qt Multimedia: opened at 16 kHz mono, it delivers samples to the
// clap detector without an error. Runs against the test command's PulseAudio null source; skipped
// where no audio input exists, except on CI.
#include "audio/breaks/clap_listener.h"
#include "test_support.h"
#include "util/time/clock.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QTest>

#include <gtest/gtest.h>

namespace fc {
namespace {

TEST(ClapMicrophoneTest, TheSystemMicrophoneFeedsTheDetector)
{
    test::endWithoutLibraryExitHandlers();
    // CI runs the test command, whose PulseAudio always offers the null source.
    if (QMediaDevices::audioInputs().isEmpty() && qEnvironmentVariable("CI") != QLatin1String("true"))
        GTEST_SKIP() << "no audio input on this machine";
    SystemScheduler scheduler;
    int claps = 0;
    QStringList unavailable;
    audio::ClapListener listener([&] { ++claps; }, [&](const QString& reason) { unavailable << reason; }, scheduler);
    ASSERT_TRUE(listener.start()) << unavailable.join(';').toStdString();
    // Half a second of audio: 8,000 samples, more than 31 frames.
    EXPECT_TRUE(QTest::qWaitFor([&] { return listener.detector().framesAnalysed() >= 31; }, 10'000));
    EXPECT_GT(listener.chunksReceived(), 0);
    EXPECT_EQ(claps, 0);
    EXPECT_TRUE(unavailable.isEmpty()) << unavailable.join(';').toStdString();
    listener.stop();
    EXPECT_FALSE(listener.isRunning());
}

} // namespace
} // namespace fc
