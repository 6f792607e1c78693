// The host's platform services as the library sees them: exceptions caught while delivering events
// reach the one handler the library registered, window requests fail once the window is gone, and
// the host's log lines wait for the library's log instead of going to stderr.
#include "host_application.h"
#include "host_log.h"
#include "platform_services.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QMainWindow>
#include <QStringList>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include <cstdio>
#include <unistd.h>

using fc::host::HostApplication;
using fc::host::HostPlatformServices;

namespace {

// Throws from its event handler what the test gives it.
class ThrowingReceiver : public QObject {
public:
    // Set this before a User event arrives; calling an empty std::function would throw
    // std::bad_function_call in place of the exception under test.
    std::function<void()> raise;

protected:
    bool event(QEvent* event) override
    {
        // Other events, such as those Qt sends on its own, go straight to QObject and never throw
        // here.
        if (event->type() == QEvent::User)
            raise();
        return QObject::event(event);
    }
};

struct Announcement {
    QString error;
    QString context;
};

HostApplication& hostApplication()
{
    // The cast is unchecked, so the running application object has to be a HostApplication, as
    // this test program's main() makes it.
    return *static_cast<HostApplication*>(QCoreApplication::instance());
}

// Delivers a user event that throws; returns whether the event counted as handled.
bool deliverThrowing(ThrowingReceiver& receiver, std::function<void()> raise)
{
    receiver.raise = std::move(raise);
    // sendEvent() is synchronous, so the event can live on the stack, and a registered handler has
    // already run when this returns.
    QEvent event(QEvent::User);
    return QCoreApplication::sendEvent(&receiver, &event);
}

} // namespace

TEST(HostExceptionHandler, ACaughtExceptionReachesTheRegisteredHandlerAndTheEventCountsAsUnhandled)
{
    struct Case {
        const char* name;
        std::function<void()> raise;
        QString error;
    };
    // The first case has a what() text that must come through unchanged; the second is a plain int
    // with no text to read, so a fixed wording is expected.
    const Case cases[] = {
        {"standard exception", [] { throw std::runtime_error("boom"); }, QStringLiteral("boom")},
        {"anything else", [] { throw 42; }, QStringLiteral("unknown exception")},
    };
    HostPlatformServices services(hostApplication(), nullptr);
    ThrowingReceiver receiver;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Announcement> seen;
        // The lambda refers to this round's vector. The next round registers a new handler before
        // it throws again, so the old reference is not used after its vector is gone.
        services.setUncaughtExceptionHandler(
            [&seen](const QString& error, const QString& context) { seen.push_back({error, context}); });

        EXPECT_FALSE(deliverThrowing(receiver, c.raise));

        // The assertion ends the test here on a wrong count, so that seen[0] is not read from an
        // empty vector.
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].error, c.error);
        // ThrowingReceiver has no Q_OBJECT macro, so its meta object reports the base class name,
        // QObject.
        EXPECT_EQ(seen[0].context, QStringLiteral("while delivering User to QObject"));
    }
}

TEST(HostExceptionHandler, ANewHandlerReplacesTheLastAndAnEmptyOneOrTheServicesEndingStopsTheReports)
{
    ThrowingReceiver receiver;
    const auto boom = [] { throw std::runtime_error("boom"); };
    int first = 0;
    int second = 0;
    {
        HostPlatformServices services(hostApplication(), nullptr);
        services.setUncaughtExceptionHandler([&first](const QString&, const QString&) { ++first; });
        deliverThrowing(receiver, boom);
        services.setUncaughtExceptionHandler([&second](const QString&, const QString&) { ++second; });
        deliverThrowing(receiver, boom);
        EXPECT_EQ(first, 1);
        EXPECT_EQ(second, 1);

        // An empty function unregisters the handler: the exception is still caught, but second
        // stays at 1.
        services.setUncaughtExceptionHandler({});
        deliverThrowing(receiver, boom);
        EXPECT_EQ(second, 1);

        // A live handler is put back so that the last delivery is silenced by the services ending,
        // and not by the empty handler set above.
        services.setUncaughtExceptionHandler([&second](const QString&, const QString&) { ++second; });
    }
    // The application outlives the services; nothing may call the handler they held.
    deliverThrowing(receiver, boom);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

TEST(HostWindowManager, RequestsReachTheWindowWhileItExistsAndFailAfterwards)
{
    // Held by pointer so that the window can be destroyed while the services, and the manager
    // reference taken from them, live on.
    auto window = std::make_unique<QMainWindow>();
    HostPlatformServices services(hostApplication(), window.get());
    fc::platform::WindowManagerService& manager = services.windowManager();

    EXPECT_TRUE(manager.setMinimumSize(640, 480));
    EXPECT_EQ(window->minimumSize(), QSize(640, 480));
    EXPECT_TRUE(manager.setFullScreen(true));
    EXPECT_TRUE(manager.isFullScreen());
    EXPECT_TRUE(manager.setFullScreen(false));
    EXPECT_FALSE(manager.isFullScreen());

    window.reset();
    // With the window gone each request must return false instead of touching the destroyed
    // object.
    EXPECT_FALSE(manager.setMinimumSize(800, 600));
    EXPECT_FALSE(manager.setFullScreen(true));
    EXPECT_FALSE(manager.isFullScreen());
}

namespace {

// What the process writes to stderr while it lives.
class StderrCapture {
public:
    // Redirects the descriptor and not a stream, so output is caught whichever way the process
    // writes to stderr. The file is opened first because a QTemporaryFile has no handle before
    // that.
    StderrCapture()
    {
        m_file.open();
        // Text buffered earlier belongs to the real stderr, so it is pushed out before the
        // descriptor changes.
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        ::dup2(m_file.handle(), STDERR_FILENO);
    }
    ~StderrCapture() { restore(); }

    // Ends the capture, so anything written later goes to the real stderr. The file is read
    // through a second QFile that starts at offset zero, since the handle shared with stderr
    // stands after the last write.
    QString text()
    {
        restore();
        QFile file(m_file.fileName());
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll());
    }

private:
    void restore()
    {
        // Both text() and the destructor come here; -1 marks the descriptor as already put back
        // and makes the second call do nothing.
        if (m_saved < 0)
            return;
        // Flushed while stderr still points at the file, so the last buffered lines are part of
        // the capture.
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }

    QTemporaryFile m_file;
    int m_saved = -1;
};

} // namespace

TEST(HostLog, LinesWaitForTheLibrarysWriterThenGoThereInOrderAndStderrStaysQuiet)
{
    fc::host::installQtMessageLog();
    // Starts before the services are made, so that a registration line leaking to stderr would be
    // caught too.
    StderrCapture stderrCapture;
    QStringList written;
    {
        HostPlatformServices services(hostApplication(), nullptr);
        // No writer is set yet, so this line has to be kept and handed over by setLogWriter()
        // below.
        qWarning("a warning of %s", "Qt");
        services.setLogWriter([&written](const QString& line) { written.append(line); });
        fc::host::logLine(QStringLiteral("[host] after the hand-over"));
        services.setLogWriter({});
    }
    EXPECT_EQ(stderrCapture.text(), QString());

    QStringList expected;
    // The table's order is the expected registration order; audio codecs have a different line
    // from the other services.
    for (const fc::platform::ServiceEntry& entry : fc::platform::kServices) {
        const QString key = QString::fromLatin1(entry.key.data(), qsizetype(entry.key.size()));
        expected.append(entry.service == fc::platform::Service::AudioCodecs ? "[host] " + key + ": provided by the audio player"
                                                                            : "[host] registered " + key);
    }
    expected.append("[qt] a warning of Qt");
    expected.append("[host] after the hand-over");
    // Run with the other tests in one process, the lines of their services come first.
    ASSERT_GE(written.size(), expected.size());
    // Only the tail is compared: with 40 lines written and 18 expected, mid(22) yields the last
    // 18.
    EXPECT_EQ(written.mid(written.size() - expected.size()), expected);

    // Once the library has taken its writer back, nothing is kept for a log that will not come.
    const qsizetype handedOver = written.size();
    // text() has already restored stderr, so this second capture saves the real descriptor and not
    // the first file.
    StderrCapture afterwards;
    fc::host::logLine(QStringLiteral("[host] after the library"));
    EXPECT_EQ(afterwards.text(), QStringLiteral("[host] after the library\n"));
    EXPECT_EQ(written.size(), handedOver);
}

TEST(HostLog, QtMessagesLeaveTokenValuesOut)
{
    // A token value ends at "&", a space or "#", and the text after it is kept, as are harmless
    // parameters such as "v=2". A message without an address comes back unchanged.
    const struct {
        const char* message;
        const char* logged;
    } cases[] = {
        {"js: at http://127.0.0.1:8787/player/youtube?bt=abc123&v=2", "js: at http://127.0.0.1:8787/player/youtube?bt=…&v=2"},
        {"ws://h/ws?sessionToken=s3cr3t failed", "ws://h/ws?sessionToken=… failed"},
        {"GET https://h/a?x=1&access_token=zz#top", "GET https://h/a?x=1&access_token=…#top"},
        {"no address here", "no address here"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fc::host::withoutTokens(QString::fromUtf8(c.message)), QString::fromUtf8(c.logged)) << c.message;
}
