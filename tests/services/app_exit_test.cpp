// The shared HTTP client as the application object goes. This binary brings its own main(), with
// no application object, so that a test can make one and let it go.
#include "services/rest/api_client.h"
#include "services/rest/reply_deadline.h"
#include "virtual_time.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

namespace fc {
namespace {

// The manager's HTTP thread must be gone before the application object is torn down; a call still
// waiting then belongs to objects already gone and must not run on.
TEST(SharedNetworkAtExit, ClosesWhileTheApplicationStandsAndEndsNoWait)
{
    int argc = 1;
    char name[] = "services_exit_test";
    char* argv[] = {name, nullptr};
    bool closedWhileTheApplicationStood = false;
    bool destroyed = false;
    bool resumed = false;
    {
        QCoreApplication app(argc, argv);
        QTcpServer silent; // takes the request and never answers
        ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
        QNetworkAccessManager* network = ApiClient::sharedNetwork();
        ASSERT_NE(network, nullptr);
        QObject::connect(network, &QObject::destroyed, [&] {
            destroyed = true;
            closedWhileTheApplicationStood = QCoreApplication::instance() == &app;
        });
        test::VirtualTime time;
        const QUrl url(QStringLiteral("http://127.0.0.1:%1/slow").arg(silent.serverPort()));
        auto call = [&]() -> QCoro::Task<> {
            try {
                co_await detail::sendTimed(network, &time, QNetworkRequest(url), "GET", std::nullopt,
                                           std::chrono::seconds(30), QStringLiteral("GET /slow"));
            } catch (...) {
            }
            resumed = true;
        };
        QCoro::Task<> waiting = call();
        ASSERT_TRUE(QTest::qWaitFor([&] { return silent.hasPendingConnections(); }, 5000));
        ASSERT_FALSE(resumed);
    }
    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(closedWhileTheApplicationStood);
    EXPECT_FALSE(resumed);
    EXPECT_EQ(ApiClient::sharedNetwork(), nullptr);
}

} // namespace
} // namespace fc

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
