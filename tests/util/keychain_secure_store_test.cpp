// Round trip through the real system keychain. Skipped where no Secret Service answers, unless
// REQUIRE_KEYCHAIN=1 says this run must have one (CI).
#include "util/store/in_memory_secure_store.h"
#include "util/store/keychain_secure_store.h"
#include "util/log.h"

#include <QUuid>

#include <gtest/gtest.h>

namespace fc {
namespace {

bool keychainRequired()
{
    return qEnvironmentVariable("REQUIRE_KEYCHAIN") == QLatin1String("1");
}

TEST(KeychainSecureStore, RoundTripsAndRemovesAValue)
{
    // A service of its own, so a run never touches the client's real entries.
    SystemScheduler scheduler;
    KeychainSecureStore store(scheduler, QStringLiteral("floorcast-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
    if (!QCoro::waitFor(store.answers())) {
        if (keychainRequired())
            FAIL() << "REQUIRE_KEYCHAIN=1 but no Secret Service answers on this D-Bus session";
        GTEST_SKIP() << "no Secret Service reachable (run inside scripts/test.sh, or set REQUIRE_KEYCHAIN=1 to insist)";
    }

    const QString key = QStringLiteral("round_trip");
    EXPECT_EQ(QCoro::waitFor(store.read(key)), std::nullopt);
    ASSERT_TRUE(QCoro::waitFor(store.write(key, QStringLiteral("värde ✓"))));
    EXPECT_EQ(QCoro::waitFor(store.read(key)), QStringLiteral("värde ✓"));
    ASSERT_TRUE(QCoro::waitFor(store.write(key, QStringLiteral("second"))));
    EXPECT_EQ(QCoro::waitFor(store.read(key)), QStringLiteral("second"));
    EXPECT_TRUE(QCoro::waitFor(store.remove(key)));
    EXPECT_EQ(QCoro::waitFor(store.read(key)), std::nullopt);
    EXPECT_TRUE(QCoro::waitFor(store.remove(key))) << "removing a missing key counts as done";
}

// The start-up choice follows whether the keychain answers here: the keychain itself, or the
// in-memory store with one log line.
TEST(KeychainSecureStore, StartUpChoiceFallsBackToMemoryOnlyWithoutAKeychain)
{
    SystemScheduler scheduler;
    const bool answers = QCoro::waitFor(KeychainSecureStore(scheduler).answers());
    log::LogCapture capture;
    auto store = QCoro::waitFor(openSecureStore(scheduler));
    ASSERT_NE(store, nullptr);
    if (answers) {
        EXPECT_NE(dynamic_cast<KeychainSecureStore*>(store.get()), nullptr);
        EXPECT_TRUE(capture.withTag(QStringLiteral("[store]")).isEmpty());
    } else {
        EXPECT_NE(dynamic_cast<InMemorySecureStore*>(store.get()), nullptr);
        EXPECT_EQ(capture.withTag(QStringLiteral("[store]")).size(), 1);
    }
}

} // namespace
} // namespace fc
