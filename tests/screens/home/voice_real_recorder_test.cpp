// The voice command dialog with the real recorder (Qt Multimedia) on the test command's PulseAudio
// null source: the recording lands in the dialog's private folder (0700), the peer gets one MPEG-4
// file ("ftyp" box), and nothing is left once it was sent or the dialog goes. Skipped where no
// sound server offers an audio input, except on CI, whose test command always starts one.
#include "app/floorcast_app.h"

#include "app/app_context.h"
#include "audio/breaks/qt_voice_recorder.h"
#include "peer/http/account_routes.h"
#include "peer/http/http_server.h"
#include "peer/http/one_port_front.h"
#include "peer/test_peer.h"
#include "screens/home/voice/home_voice.h"
#include "test_support.h"
#include "util/detached_task.h"
#include "util/store/in_memory_secure_store.h"
#include "util/time/clock.h"

#include <QAbstractButton>
#include <QAudioDevice>
#include <QDirIterator>
#include <QFileInfo>
#include <QLineEdit>
#include <QMediaDevices>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace fc;
using namespace fc::screens;

namespace {

QStringList filesUnder(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

} // namespace

TEST(VoiceRealRecorderTest, RecordsAnMpeg4FileInThePrivateFolderSendsItAndLeavesNothing)
{
    test::endWithoutLibraryExitHandlers();
    if (QMediaDevices::audioInputs().isEmpty() && qEnvironmentVariable("CI") != QLatin1String("true"))
        GTEST_SKIP() << "no sound server with an audio input on this machine";

    test::TestPeer peer;
    test::PeerHttpServer http;
    test::PeerAccountRoutes routes{http};
    test::OnePortFront front{peer.ws(), http};
    ASSERT_TRUE(front.listen());
    AppContext context{std::make_unique<SystemScheduler>(), std::make_unique<InMemorySecureStore>()};
    context.serverUrl().update(front.wsUrl().toString());
    app::FloorcastApp root(context);
    root.resize(800, 1000);
    root.show();
    QTest::mouseClick(root.findChild<QAbstractButton*>("devModeToggle"), Qt::LeftButton);
    auto* name = root.findChild<QLineEdit*>("displayNameField");
    name->setText(QStringLiteral("Ada"));
    QTest::keyClick(name, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return context.sessionValues().voiceApi().value() != nullptr; }, 10000));

    routes.setTranscript("play a rumba");
    SystemScheduler scheduler;
    QTemporaryDir recordings;
    const VoiceDialogInputs inputs{.voiceApi = context.sessionValues().voiceApi(),
                                   .room = context.room(),
                                   .connection = context.connection(),
                                   .player = context.player(),
                                   .scheduler = scheduler,
                                   .makeRecorder = [] { return std::make_unique<audio::QtVoiceRecorder>(); },
                                   .recordingRoot = recordings.path()};
    startDetached(showAiCommandDialog(&root, inputs), QStringLiteral("test"));
    QCoreApplication::processEvents();
    auto* dialog = root.findChild<AiCommandDialog*>();
    ASSERT_NE(dialog, nullptr);
    auto* talk = root.findChild<HoldToTalkButton*>("voiceHoldToTalk");

    QTest::mousePress(talk, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->isRecording() || !dialog->isStarting(); }, 10000));
    ASSERT_TRUE(dialog->isRecording()) << root.findChild<QWidget*>("voiceError")->property("text").toString().toStdString();
    const std::optional<QString> folder = dialog->recordingFolder();
    ASSERT_TRUE(folder);
    // Qt's permission flags: 0x7000 the owner's, 0x0070 the group's, 0x0007 everybody's.
    EXPECT_EQ(QFileInfo(*folder).permissions() & 0x7077, 0x7000) << "the folder is the user's alone";
    // The file created for the recorder, and the one it writes when it appends a suffix of its own.
    const QStringList during = filesUnder(*folder);
    ASSERT_FALSE(during.isEmpty());
    for (const QString& file : during) {
        EXPECT_TRUE(QFileInfo(file).fileName().startsWith("floorcast-voice-")) << file.toStdString();
    }

    // Real audio takes real time: half a second of the null source's silence.
    QTest::qWait(500);
    QTest::mouseRelease(talk, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !http.requestsTo("POST", "/api/voice/transcribe").isEmpty(); }, 10000));
    const auto parts = http.requestsTo("POST", "/api/voice/transcribe").first().parts;
    ASSERT_EQ(parts.size(), 1);
    EXPECT_GT(parts.first().data.size(), 8);
    EXPECT_EQ(parts.first().data.mid(4, 4), "ftyp") << "an MPEG-4 file";
    ASSERT_TRUE(QTest::qWaitFor([&] { return root.findChild<QWidget*>("voicePlanCard") != nullptr; }, 10000));
    EXPECT_TRUE(filesUnder(*folder).isEmpty()) << "sent and deleted";

    // Recording again and closing with Escape: the folder goes with the dialog.
    QTest::mousePress(talk, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->isRecording(); }, 10000));
    QTest::keyClick(root.findChild<QWidget*>("voiceTranscript"), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return root.findChild<AiCommandDialog*>() == nullptr;
    }, 10000));
    EXPECT_FALSE(QFileInfo::exists(*folder));
    EXPECT_TRUE(filesUnder(recordings.path()).isEmpty());
    EXPECT_EQ(http.requestsTo("POST", "/api/voice/transcribe").size(), 1);
}
