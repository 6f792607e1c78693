// A keychain behind a session bus that accepts connections and never answers: start-up must not
// wait for the bus's own reply time-out. Its own binary, because the bus address is read once per
// process, before anything else touches D-Bus.
#include "util/store/in_memory_secure_store.h"
#include "util/store/keychain_secure_store.h"
#include "util/log.h"
#include "virtual_time.h"

#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

namespace fc {
namespace {

using namespace std::chrono_literals;

// Accepts every connection and never says a word, like a bus whose daemon hangs.
class SilentBus {
public:
    SilentBus()
    {
        m_server.setSocketOptions(QLocalServer::UserAccessOption);
        const bool listening = m_server.listen(m_dir.filePath(QStringLiteral("bus")));
        EXPECT_TRUE(listening) << m_server.errorString().toStdString();
        QObject::connect(&m_server, &QLocalServer::newConnection, [this] {
            while (QLocalSocket* socket = m_server.nextPendingConnection())
                ++m_accepted, socket->setParent(&m_server);
        });
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + m_server.fullServerName().toLocal8Bit());
    }
    int accepted() const { return m_accepted; }

private:
    QTemporaryDir m_dir;
    QLocalServer m_server;
    int m_accepted = 0;
};

// Runs the event loop until `done`, within a generous real-time bound: the keychain library works
// on threads of its own and through the loop, while virtual time stands still.
template <class Done>
bool spinUntil(Done done)
{
    return QTest::qWaitFor(done, 10'000);
}

TEST(KeychainStall, StartUpFallsBackToMemoryAtTheLimitAndLaterCallsStayInMemory)
{
    SilentBus bus;
    test::VirtualTime time;
    log::LogCapture logs;

    std::unique_ptr<SecureStore> store;
    auto opening = [&]() -> QCoro::Task<void> { store = co_await openSecureStore(time, QStringLiteral("floorcast-stall-test")); };
    auto task = opening();

    // The keychain library reaches the bus, then waits for an answer that never comes.
    ASSERT_TRUE(spinUntil([&] { return bus.accepted() > 0; })) << "the keychain never tried the bus";
    time.advance(KeychainSecureStore::kCallLimit - 1ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(store, nullptr) << "gave up before the limit";

    time.advance(1ms);
    ASSERT_TRUE(spinUntil([&] { return store != nullptr; }));
    EXPECT_NE(dynamic_cast<InMemorySecureStore*>(store.get()), nullptr);
    EXPECT_EQ(logs.withTag(QStringLiteral("[store]")).size(), 1);
}

TEST(KeychainStall, ACallPastItsLimitKeepsTheValueInMemoryForTheRun)
{
    SilentBus bus;
    test::VirtualTime time;
    log::LogCapture logs;
    KeychainSecureStore store(time, QStringLiteral("floorcast-stall-test"));

    std::optional<bool> written;
    auto writing = [&]() -> QCoro::Task<void> { written = co_await store.write(QStringLiteral("k"), QStringLiteral("v")); };
    auto task = writing();
    ASSERT_FALSE(written);
    time.advance(KeychainSecureStore::kCallLimit);
    ASSERT_TRUE(spinUntil([&] { return written.has_value(); }));
    EXPECT_TRUE(*written);
    EXPECT_TRUE(store.keptInMemory());

    // Later calls answer at once, from memory.
    EXPECT_EQ(QCoro::waitFor(store.read(QStringLiteral("k"))), QStringLiteral("v"));
    EXPECT_TRUE(QCoro::waitFor(store.remove(QStringLiteral("k"))));
    EXPECT_EQ(QCoro::waitFor(store.read(QStringLiteral("k"))), std::nullopt);
    EXPECT_EQ(logs.withTag(QStringLiteral("[store]")).size(), 1);
}

} // namespace
} // namespace fc
