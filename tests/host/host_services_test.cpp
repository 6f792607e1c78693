// The host's platform services as the library sees them: exceptions caught while delivering events
// reach the one handler the library registered, and window requests fail once the window is gone.
#include "host_application.h"
#include "platform_services.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMainWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

using fc::host::HostApplication;
using fc::host::HostPlatformServices;

namespace {

// Throws from its event handler what the test gives it.
class ThrowingReceiver : public QObject {
public:
    std::function<void()> raise;

protected:
    bool event(QEvent* event) override
    {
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
    return *static_cast<HostApplication*>(QCoreApplication::instance());
}

// Delivers a user event that throws; returns whether the event counted as handled.
bool deliverThrowing(ThrowingReceiver& receiver, std::function<void()> raise)
{
    receiver.raise = std::move(raise);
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
    const Case cases[] = {
        {"standard exception", [] { throw std::runtime_error("boom"); }, QStringLiteral("boom")},
        {"anything else", [] { throw 42; }, QStringLiteral("unknown exception")},
    };
    HostPlatformServices services(hostApplication(), nullptr);
    ThrowingReceiver receiver;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Announcement> seen;
        services.setUncaughtExceptionHandler(
            [&seen](const QString& error, const QString& context) { seen.push_back({error, context}); });

        EXPECT_FALSE(deliverThrowing(receiver, c.raise));

        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].error, c.error);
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

        services.setUncaughtExceptionHandler({});
        deliverThrowing(receiver, boom);
        EXPECT_EQ(second, 1);

        services.setUncaughtExceptionHandler([&second](const QString&, const QString&) { ++second; });
    }
    // The application outlives the services; nothing may call the handler they held.
    deliverThrowing(receiver, boom);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

TEST(HostWindowManager, RequestsReachTheWindowWhileItExistsAndFailAfterwards)
{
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
    EXPECT_FALSE(manager.setMinimumSize(800, 600));
    EXPECT_FALSE(manager.setFullScreen(true));
    EXPECT_FALSE(manager.isFullScreen());
}
