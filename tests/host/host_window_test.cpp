// The host window: where it opens, that it remembers its frame, and that the real program starts the
// application library after registering its platform services in order.
#include "first_launch_frame.h"
#include "main_app_window.h"

#include <QApplication>
#include <QFile>
#include <QLibrary>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using fc::host::firstLaunchFrame;
using fc::host::MainAppWindow;

TEST(FirstLaunchFrame, NinetyTwoPercentCentredWithHalvesAwayFromZero)
{
    struct Case {
        // Empty when there is no screen to measure; the expected frame is then 800 by 600 at the
        // origin.
        std::optional<QRectF> visible;
        QRect expected;
    };
    // The size is rounded first and the rounded size is then centred. For 1512 wide, 92 percent is
    // 1391.04, so 1391, and (1512 - 1391) / 2 = 60.5 becomes 61; centring the unrounded width
    // would give 60.48 and so 60. The negative origin checks a screen left of the main one: -1280
    // + 51 = -1229.
    const Case cases[] = {
        {QRectF(0, 25, 1440, 875), QRect(58, 60, 1325, 805)},
        {QRectF(0, 38, 1512, 944), QRect(61, 76, 1391, 868)},
        {QRectF(-1280, 0, 1280, 777), QRect(-1229, 31, 1178, 715)},
        {QRectF(0, 0, 100, 100), QRect(4, 4, 92, 92)},
        {std::nullopt, QRect(0, 0, 800, 600)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.visible ? QString("%1,%2 %3x%4").arg(c.visible->x()).arg(c.visible->y()).arg(c.visible->width()).arg(c.visible->height()).toStdString()
                               : std::string("no screen"));
        EXPECT_EQ(firstLaunchFrame(c.visible), c.expected);
    }
}

namespace {

// Runs the real executable offscreen with a private settings folder; it closes itself after a moment.
struct RunResult {
    // The program's own code after a normal exit, or -1 when it crashed, did not start or ran too
    // long.
    int exitCode;
    QString log;
};

RunResult runProgram(const QString& configHome, int closeAfterMs = 400)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // Runs given the same folder share their saved settings, which is how the restart test finds
    // the first run's frame.
    env.insert("XDG_CONFIG_HOME", configHome);
    env.insert("FLOORCAST_CLOSE_AFTER_MS", QString::number(closeAfterMs));
    process.setProcessEnvironment(env);
    // Both streams go into one log, so one search can check messages from either.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(FLOORCAST_BIN_DIR "/floorcast"), {});
    // False both when the program failed to start and when it still runs after 30 seconds; the
    // output so far is returned for the failure message.
    if (!process.waitForFinished(30000)) {
        process.kill();
        return {-1, QString::fromUtf8(process.readAll())};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, QString::fromUtf8(process.readAll())};
}

} // namespace

TEST(HostProgram, StartsTheLibraryAfterTheServicesInOrderAndExitsCleanly)
{
    QTemporaryDir config;
    // Long enough for the library to finish starting (it first asks whether a keychain answers).
    const RunResult run = runProgram(config.path(), 5000);
    ASSERT_EQ(run.exitCode, 0) << run.log.toStdString();

    const QStringList expectedOrder = {
        "app_links", "audio_session", "drop_target", "file_picker", "web_view", "secure_storage", "google_sign_in",
        "audio_player", "audio_codecs", "app_version", "microphone", "screen_geometry", "apple_sign_in", "url_launcher",
        "keep_awake", "window_manager",
    };
    // Each search starts at the previous match, so a service logged before its predecessor is not
    // found and fails the test.
    qsizetype at = 0;
    for (const QString& key : expectedOrder) {
        // The empty alternative also accepts a line without "registered", as audio_codecs has. The
        // word boundary keeps a key from matching the start of a longer one.
        const qsizetype found = run.log.indexOf(QRegularExpression("\\[host\\] (registered |)" + key + "\\b"), at);
        ASSERT_GE(found, 0) << "service " << key.toStdString() << " missing or out of order\n" << run.log.toStdString();
        at = found;
    }
    const qsizetype started = run.log.indexOf("[host] starting the application library");
    // A missing line gives -1, which fails here as well because at is never negative.
    EXPECT_GT(started, at);
    EXPECT_TRUE(run.log.contains("[app] started")) << run.log.toStdString();
    EXPECT_TRUE(run.log.contains("[host] window frame first-launch")) << run.log.toStdString();
}

TEST(HostProgram, ARestartRestoresTheSavedFrame)
{
    // One folder serves both runs: the first has to save its frame before it exits, the second has
    // to find it.
    QTemporaryDir config;
    ASSERT_EQ(runProgram(config.path()).exitCode, 0);
    const RunResult second = runProgram(config.path());
    ASSERT_EQ(second.exitCode, 0);
    EXPECT_TRUE(second.log.contains("[host] window frame restored")) << second.log.toStdString();
}

class MainWindowFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_config.isValid());
        // The folder and both names have to be set before a QSettings is made, since a
        // default-constructed one derives its file from them. This keeps the test out of the
        // user's real settings.
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
        QCoreApplication::setOrganizationName("FloorcastTest");
        QCoreApplication::setApplicationName("HostWindowTest");
    }

    QTemporaryDir m_config;
};

TEST_F(MainWindowFrame, AResizeSurvivesARestartAndACorruptedFrameFallsBack)
{
    QRect firstFrame;
    {
        MainAppWindow window;
        EXPECT_FALSE(window.restoredSavedFrame());
        firstFrame = window.geometry();
        window.show();
        window.setGeometry(40, 50, 900, 700);
        // Lets pending resize events reach the window before the scope destroys it.
        QCoreApplication::processEvents();
    }
    {
        MainAppWindow window;
        EXPECT_TRUE(window.restoredSavedFrame());
        EXPECT_EQ(window.geometry().size(), QSize(900, 700));
    }
    // Settings objects for the same file in one process share their values, so the next window
    // reads these bytes at once. They must be refused and the first-launch frame used again.
    QSettings().setValue(MainAppWindow::kFrameKey, QByteArray("not a frame"));
    {
        MainAppWindow window;
        EXPECT_FALSE(window.restoredSavedFrame());
        EXPECT_EQ(window.geometry(), firstFrame);
    }
}

// Loading the application library must not bring libmpv in: it is loaded when the first deck needs
// it, so a device that never plays never maps it.
TEST(HostProgram, TheApplicationLibraryLoadsWithoutTheAudioBackEnd)
{
    // QLibrary adds the platform's prefix and suffix to the name.
    QLibrary library(QStringLiteral(FLOORCAST_BIN_DIR "/floorcast_app"));
    ASSERT_TRUE(library.load()) << library.errorString().toStdString();
    EXPECT_NE(library.resolve("floorcast_app_run"), nullptr);
    // Linux lists here the files mapped into this process. The check covers the whole process, so
    // the test program itself must not bring libmpv in either.
    QFile maps(QStringLiteral("/proc/self/maps"));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    EXPECT_FALSE(maps.readAll().contains("libmpv")) << "libmpv was mapped with the application library";
}
