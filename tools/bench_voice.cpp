// Voice command latency, run by hand (never a test):
//   PULSE_SERVER=unix:/path/pulse.sock ./build/tools/bench_voice [runs]
// One run = holding the talk button of the voice command dialog for a second, then releasing it;
// measured is the time from the release to the test peer holding the whole transcribe request (the
// recording finalised, read and sent over loopback), and within it the recorder's own stop (the file
// finalised). The real recorder (Qt Multimedia) records the default input when a sound server offers
// one; otherwise a double that writes a small MPEG-4 header stands in, and only the client's own
// share is measured. Offscreen, signed in to the test peer as a developer. Goal: 300 ms.
#include "app/app_context.h"
#include "app/floorcast_app.h"
#include "audio/breaks/qt_voice_recorder.h"
#include "peer/http/account_routes.h"
#include "peer/http/http_server.h"
#include "peer/http/one_port_front.h"
#include "peer/test_peer.h"
#include "screens/home/voice/home_voice.h"
#include "util/detached_task.h"
#include "util/store/in_memory_secure_store.h"
#include "util/time/clock.h"

#include <QAbstractButton>
#include <QAudioDevice>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMediaDevices>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

using namespace fc;

namespace {

// Forwards to a recorder and times its stop: the file being finalised.
class TimedRecorder final : public audio::VoiceRecorder {
public:
    TimedRecorder(std::unique_ptr<audio::VoiceRecorder> inner, std::vector<double>& stops)
        : m_inner(std::move(inner))
        , m_stops(stops)
    {
    }
    bool mayUse() override { return m_inner->mayUse(); }
    QCoro::Task<> start(QString path) override { co_await m_inner->start(std::move(path)); }
    QCoro::Task<std::optional<QString>> stop() override
    {
        QElapsedTimer clock;
        clock.start();
        std::optional<QString> file = co_await m_inner->stop();
        m_stops.push_back(double(clock.nsecsElapsed()) / 1e6);
        co_return file;
    }
    bool isRecording() const override { return m_inner->isRecording(); }

private:
    std::unique_ptr<audio::VoiceRecorder> m_inner;
    std::vector<double>& m_stops;
};

// Writes an MPEG-4 file header into its path when stopped.
class HeaderRecorder final : public audio::VoiceRecorder {
public:
    bool mayUse() override { return true; }
    QCoro::Task<> start(QString path) override
    {
        m_path = std::move(path);
        m_recording = true;
        co_return;
    }
    QCoro::Task<std::optional<QString>> stop() override
    {
        if (!m_recording)
            co_return std::nullopt;
        m_recording = false;
        QFile file(m_path);
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray::fromHex("0000001c66747970") + "M4A isom" + QByteArray(8192, '\0'));
        co_return m_path;
    }
    bool isRecording() const override { return m_recording; }

private:
    QString m_path;
    bool m_recording = false;
};

bool waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

void report(const char* what, std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    std::printf("%-44s median %7.1f ms   worst %7.1f ms   (%zu runs)\n", what, times[times.size() / 2], times.back(),
                times.size());
}

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const bool real = !QMediaDevices::audioInputs().isEmpty();

    test::TestPeer peer;
    test::PeerHttpServer http;
    test::PeerAccountRoutes routes{http};
    test::OnePortFront front{peer.ws(), http};
    if (!front.listen())
        return 1;
    routes.setTranscript("play a rumba");
    AppContext context{std::make_unique<SystemScheduler>(), std::make_unique<InMemorySecureStore>()};
    context.serverUrl().update(front.wsUrl().toString());
    app::FloorcastApp root(context);
    root.resize(800, 1000);
    root.show();
    QTest::mouseClick(root.findChild<QAbstractButton*>("devModeToggle"), Qt::LeftButton);
    auto* name = root.findChild<QLineEdit*>("displayNameField");
    name->setText(QStringLiteral("Bench"));
    QTest::keyClick(name, Qt::Key_Return);
    if (!waitFor([&] { return context.sessionValues().voiceApi().value() != nullptr; }, 10000)) {
        std::fprintf(stderr, "could not sign in to the test peer\n");
        return 1;
    }

    std::vector<double> stops;
    SystemScheduler scheduler;
    QTemporaryDir recordings;
    const screens::VoiceDialogInputs inputs{
        .voiceApi = context.sessionValues().voiceApi(),
        .room = context.room(),
        .connection = context.connection(),
        .player = context.player(),
        .scheduler = scheduler,
        .makeRecorder =
            [&]() -> std::unique_ptr<audio::VoiceRecorder> {
                std::unique_ptr<audio::VoiceRecorder> inner;
                if (real)
                    inner = std::make_unique<audio::QtVoiceRecorder>();
                else
                    inner = std::make_unique<HeaderRecorder>();
                return std::make_unique<TimedRecorder>(std::move(inner), stops);
            },
        .recordingRoot = recordings.path()};
    startDetached(screens::showAiCommandDialog(&root, inputs), QStringLiteral("bench"));
    QCoreApplication::processEvents();
    auto* dialog = root.findChild<screens::AiCommandDialog*>();
    auto* talk = root.findChild<screens::HoldToTalkButton*>("voiceHoldToTalk");
    if (!dialog || !talk)
        return 1;

    std::printf("recorder: %s\n", real ? "Qt Multimedia on the default input" : "test double (no audio input found)");
    std::vector<double> sent;
    std::vector<qint64> sizes;
    for (int i = 0; i < runs + 1; ++i) { // the first run warms the pipeline up and is not counted
        QTest::mousePress(talk, Qt::LeftButton);
        if (!waitFor([&] { return dialog->isRecording() || !dialog->isStarting(); }, 10000) || !dialog->isRecording()) {
            std::fprintf(stderr, "the recording did not start\n");
            return 1;
        }
        waitFor([] { return false; }, 1000); // a second of speech
        const auto before = http.requestsTo("POST", "/api/voice/transcribe").size();
        QElapsedTimer clock;
        clock.start();
        QTest::mouseRelease(talk, Qt::LeftButton);
        if (!waitFor([&] { return http.requestsTo("POST", "/api/voice/transcribe").size() > before; }, 10000)) {
            std::fprintf(stderr, "no transcribe request\n");
            return 1;
        }
        const double elapsed = double(clock.nsecsElapsed()) / 1e6;
        const auto parts = http.requestsTo("POST", "/api/voice/transcribe").last().parts;
        if (i > 0) {
            sent.push_back(elapsed);
            sizes.push_back(parts.isEmpty() ? 0 : parts.first().data.size());
        }
        waitFor([&] { return !dialog->isBusy(); }, 10000);
    }
    stops.erase(stops.begin());
    report("release -> transcribe request at the peer", sent);
    report("  of which the recorder's stop (finalise)", stops);
    std::sort(sizes.begin(), sizes.end());
    std::printf("file size (1 s) %lld bytes median; goal: release -> request within 300 ms\n",
                static_cast<long long>(sizes[sizes.size() / 2]));
    return 0;
}
