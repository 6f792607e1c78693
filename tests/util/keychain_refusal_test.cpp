// A keychain that answers but refuses to store: a Secret Service with no default collection and no
// prompt to make one (a fresh gnome-keyring nobody unlocked, on a bus of its own). What is written
// then is kept in memory for the run, and the store says it will not be remembered. The bus address
// is read once per process, before anything else touches D-Bus: each test runs in a process of its own.
#include "private_bus.h"
#include "util/log.h"
#include "util/store/keychain_secure_store.h"

#include <QStandardPaths>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

namespace fc {
namespace {

TEST(KeychainRefusal, ARefusedWriteKeepsTheValueInMemoryForTheRunAndSaysItIsNotRemembered)
{
    const bool required = qEnvironmentVariable("REQUIRE_KEYCHAIN") == QLatin1String("1");
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty()) {
        if (required)
            FAIL() << "REQUIRE_KEYCHAIN=1 but dbus-daemon or gnome-keyring-daemon is missing";
        GTEST_SKIP() << "no dbus-daemon or gnome-keyring-daemon here";
    }
    // The keyring the bus starts on demand keeps its files here: none exist, so there is no
    // collection to store into and nothing to prompt for one.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", home.path().toLocal8Bit());
    test::PrivateSessionBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toLocal8Bit());

    SystemScheduler scheduler;
    log::LogCapture logs;
    KeychainSecureStore store(scheduler, QStringLiteral("floorcast-refusal-test"));
    ASSERT_TRUE(QCoro::waitFor(store.answers())) << "the keyring answers reads";
    EXPECT_TRUE(store.remembersAcrossRuns());

    EXPECT_TRUE(QCoro::waitFor(store.write(QStringLiteral("dev_display_name"), QStringLiteral("Ada"))));
    EXPECT_TRUE(store.keptInMemory());
    EXPECT_FALSE(store.remembersAcrossRuns());
    EXPECT_EQ(QCoro::waitFor(store.read(QStringLiteral("dev_display_name"))), QStringLiteral("Ada"));
    EXPECT_TRUE(QCoro::waitFor(store.write(QStringLiteral("session_token"), QStringLiteral("secret-value"))));
    ASSERT_EQ(logs.withTag(QStringLiteral("[store]")).size(), 1);
    EXPECT_FALSE(logs.withTag(QStringLiteral("[store]")).first().contains(QStringLiteral("secret-value")));
}

} // namespace
} // namespace fc
