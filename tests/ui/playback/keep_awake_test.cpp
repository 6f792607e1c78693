// Keeping the display awake: the component's lease, and the screen-saver back end against a fake
// screen saver on a private session bus (one inhibit for any number of holders, silent under the
// test runner, failures logged).
#include "ui/playback/keep_awake.h"

#include "audio/keepawake/screen_saver_keep_awake.h"
#include "private_bus.h"
#include "services/task_probe.h"
#include "util/log.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace fc::ui {
namespace {

// The tests check a display hold at two levels. KeepAwake objects take and give back holds on a
// KeepAwakeController, which turns them into setAwake() calls on a back end, either a recording
// one or the D-Bus one. For the D-Bus one this object stands at the far end on a private bus, and
// its call list is what the tests read. Requests and answers cross the bus only while the event
// loop runs, so each bus test pumps until the awaited call, answer or log line is there.
class FakeScreenSaver final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    QStringList calls;

public slots:
    // The fixed cookie lets a test tell that the back end hands back the number it was given: 41
    // goes out here and "UnInhibit 41" must come in.
    uint Inhibit(const QString& application, const QString& reason)
    {
        // Only the presence of a reason is recorded, so its wording can change without touching
        // the expected lists.
        calls << "Inhibit " + application + (reason.isEmpty() ? "" : " (with a reason)");
        return 41;
    }
    void UnInhibit(uint cookie) { calls << "UnInhibit " + QString::number(cookie); }
};

// Keeps every value in order, repeats included, so {true, false} also proves that a second holder
// caused no extra call.
class RecordingBackend final : public audio::KeepAwakeBackend {
public:
    void setAwake(bool awake) override { calls.push_back(awake); }
    std::vector<bool> calls;
};

TEST(KeepAwakeLease, FollowsEnabledAndEndsWithTheComponent)
{
    RecordingBackend backend;
    audio::KeepAwakeController controller(backend);
    {
        KeepAwake quiet(controller, false, new QWidget);
    }
    EXPECT_TRUE(backend.calls.empty()) << "mounted disabled and disposed: the controller is never touched";

    // Holders go 0, 1, 2, 1, 0. The back end hears true on the first step up and false on the last
    // step down, and nothing in between.
    auto first = std::make_unique<KeepAwake>(controller, true, new QWidget);
    auto second = std::make_unique<KeepAwake>(controller, true, new QWidget);
    first.reset();
    EXPECT_EQ(backend.calls, std::vector<bool>{true}) << "the second holder keeps the display awake";
    second.reset();
    EXPECT_EQ(backend.calls, (std::vector<bool>{true, false}));
    backend.calls.clear();

    KeepAwake screen(controller, true, new QWidget);
    screen.setKeepAwakeEnabled(false);
    // Switching off twice must give back one hold only. The list has a single false for both
    // calls, and the last switch on brings the count to exactly 1.
    screen.setKeepAwakeEnabled(false);
    screen.setKeepAwakeEnabled(true);
    EXPECT_EQ(backend.calls, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(controller.holders(), 1);
}

class ScreenSaverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
        QDBusConnection service = QDBusConnection::connectToBus(bus.address(), "fake-screensaver");
        // The object is registered before the service name, so whoever finds the name on the bus
        // also finds something that answers.
        ASSERT_TRUE(service.registerObject("/org/freedesktop/ScreenSaver", &saver, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(service.registerService("org.freedesktop.ScreenSaver"));
    }
    // Qt keeps named connections for the whole process. Unless both names are dropped, the next
    // test's connectToBus() would get a connection to this test's bus.
    void TearDown() override
    {
        QDBusConnection::disconnectFromBus("fake-screensaver");
        QDBusConnection::disconnectFromBus("keep-awake");
    }
    // Asking again under the same name gives the connection already open, so back ends made within
    // one test share it and their messages keep their order.
    QDBusConnection client() { return QDBusConnection::connectToBus(bus.address(), "keep-awake"); }

    test::PrivateSessionBus bus;
    FakeScreenSaver saver;
};

TEST_F(ScreenSaverTest, TwoHoldersMakeOneInhibitAndOneUnInhibit)
{
    // The false turns off the silence under a test runner; without it no call would reach the
    // fake.
    audio::WakelockKeepAwakeBackend backend(client(), false);
    audio::KeepAwakeController controller(backend);
    auto first = std::make_unique<KeepAwake>(controller, true, new QWidget);
    auto second = std::make_unique<KeepAwake>(controller, true, new QWidget);
    ASSERT_TRUE(test::pumpUntil([&] { return !saver.calls.isEmpty(); }));
    first.reset();
    second.reset();
    ASSERT_TRUE(test::pumpUntil([&] { return saver.calls.size() >= 2; }));
    EXPECT_EQ(saver.calls, (QStringList{"Inhibit Floorcast (with a reason)", "UnInhibit 41"}));
}

TEST_F(ScreenSaverTest, ASwitchOffBeforeTheCookieArrivesReleasesItThen)
{
    // The event loop does not run between these four calls, so no cookie can be handled yet. On,
    // off, on, off must still end as one Inhibit, released once its cookie comes.
    audio::WakelockKeepAwakeBackend backend(client(), false);
    backend.setAwake(true);
    backend.setAwake(false);
    backend.setAwake(true);
    backend.setAwake(false);
    ASSERT_TRUE(test::pumpUntil([&] { return saver.calls.size() >= 2; }));
    EXPECT_EQ(saver.calls, (QStringList{"Inhibit Floorcast (with a reason)", "UnInhibit 41"}));
}

TEST_F(ScreenSaverTest, SilentUnderTheTestRunnerAndFailuresAreLogged)
{
    ASSERT_TRUE(audio::runningUnderTestRunner());
    {
        audio::WakelockKeepAwakeBackend silent(client());
        audio::KeepAwakeController controller(silent);
        controller.acquire();
        controller.release();
        // The block ends with a hold still open, so tearing down a silent back end must send
        // nothing either.
        controller.acquire();
    }
    // Messages of one connection arrive in order: once this later call is seen, nothing came before it.
    audio::WakelockKeepAwakeBackend loud(client(), false);
    loud.setAwake(true);
    ASSERT_TRUE(test::pumpUntil([&] { return !saver.calls.isEmpty(); }));
    EXPECT_EQ(saver.calls, QStringList{"Inhibit Floorcast (with a reason)"});

    log::LogCapture logs;
    QDBusConnection::disconnectFromBus("fake-screensaver"); // nobody answers now
    // The bus handles the disconnect in its own time. Waiting until the name is gone makes sure
    // the next Inhibit is answered with an error and not by the fake.
    ASSERT_TRUE(test::pumpUntil([&] {
        return !client().interface()->isServiceRegistered("org.freedesktop.ScreenSaver").value();
    }));
    // A new back end holds no cookie, so switching it on has to send a request.
    audio::WakelockKeepAwakeBackend failing(client(), false);
    failing.setAwake(true);
    ASSERT_TRUE(test::pumpUntil([&] { return !logs.withTag("[keep-awake]").isEmpty(); }));
    EXPECT_TRUE(logs.withTag("[keep-awake]").front().contains("ServiceUnknown"));
}

// A desktop without a screen saver on its bus: every hold fails alike, and the log says so once.
TEST_F(ScreenSaverTest, AMissingScreenSaverIsLoggedOnceHoweverOftenTheDisplayIsHeld)
{
    QDBusConnection::disconnectFromBus("fake-screensaver");
    ASSERT_TRUE(test::pumpUntil([&] {
        return !client().interface()->isServiceRegistered("org.freedesktop.ScreenSaver").value();
    }));
    log::LogCapture logs;
    audio::WakelockKeepAwakeBackend backend(client(), false);
    audio::KeepAwakeController controller(backend);
    int answered = 0;
    // The count returns to 0 at the end of each pass, so every acquire() is a first hold and asks
    // again: seven failed requests, one log line.
    for (int hold = 0; hold < 7; ++hold) {
        controller.acquire();
        // Each failed inhibit leaves no cookie; its answer has come once the next can be asked.
        ASSERT_TRUE(test::pumpUntil([&] { return !backend.inhibitPending(); }));
        ++answered;
        controller.release();
    }
    EXPECT_EQ(answered, 7);
    ASSERT_EQ(logs.withTag("[keep-awake]").size(), 1) << logs.withTag("[keep-awake]").join('\n').toStdString();
    EXPECT_TRUE(logs.withTag("[keep-awake]").front().contains("ServiceUnknown"));
}

} // namespace
} // namespace fc::ui

#include "keep_awake_test.moc"
