// Links from outside, the mounted-library count, join QR addresses and the last import folder.
#include "recording_secure_store.h"
#include "state/last_import_folder.h"
#include "state/pending_links.h"

#include <gtest/gtest.h>

namespace fc {
namespace {

// Checks three small pieces of state: a count of mounted library screens seen as a flag, the
// address put into a join QR code, and the last import folder kept per user in the secure store.
// The folder calls are coroutines, so each test waits for a call to finish before it looks at the
// store.
TEST(LibraryMounted, StaysTrueUntilTheLastScreenIsGone)
{
    LibraryMountedNotifier mounted;
    mounted.registerScreen();
    mounted.registerScreen();
    mounted.unregisterScreen();
    EXPECT_TRUE(mounted.value());
    mounted.unregisterScreen();
    EXPECT_FALSE(mounted.value());
}

TEST(JoinQrBase, LoopbackServersAreShownUnderTheirLanOrigin)
{
    const QString lan = QStringLiteral("http://192.168.1.20:8080");
    struct Case {
        const char* base;
        std::optional<QString> lanOrigin;
        QString expected;
    };
    const Case cases[] = {
        {"http://localhost:8080", QString(), "http://localhost:8080"},
        {"http://localhost:8080", std::nullopt, "http://localhost:8080"},
        {"http://[::1]:8080", lan, lan},
        {"http://127.0.0.1", lan, lan},
        {"https://floor.example.org", lan, "https://floor.example.org"},
        {"http://[::1", lan, "http://[::1"},
        {"not a url at all", lan, "not a url at all"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(joinQrBase(QString::fromLatin1(c.base), c.lanOrigin), c.expected) << c.base;
}

TEST(LastImportFolder, EachUserGetsTheirOwnFolderBack)
{
    test::RecordingSecureStore store;
    LastImportFolder last(store);
    EXPECT_TRUE(QCoro::waitFor(last.set("alice", "f-a")));
    EXPECT_TRUE(QCoro::waitFor(last.set("bob", "f-b")));
    EXPECT_EQ(QCoro::waitFor(last.get("alice")), "f-a");
    EXPECT_EQ(QCoro::waitFor(last.get("bob")), "f-b");
    // The user id is part of the key, which is what keeps alice and bob apart.
    EXPECT_EQ(store.stored(QStringLiteral("last_import_folder_id:alice")), QStringLiteral("f-a"));

    // Setting no folder removes the key instead of storing an empty text.
    QCoro::waitFor(last.set("alice", std::nullopt));
    EXPECT_EQ(store.removals, std::vector<QString>{QStringLiteral("last_import_folder_id:alice")});
    EXPECT_EQ(QCoro::waitFor(last.get("alice")), std::nullopt);
    EXPECT_EQ(QCoro::waitFor(last.get("bob")), "f-b");

    store.preset(LastImportFolder::keyFor("carol"), QString());
    EXPECT_EQ(QCoro::waitFor(last.get("carol")), std::nullopt) << "an empty stored text counts as none";
}

TEST(LastImportFolder, AFailedWriteIsReported)
{
    test::RecordingSecureStore store;
    store.setAllFailing(true);
    // The temporary lives until the end of the full expression, so it outlasts the awaited write.
    EXPECT_FALSE(QCoro::waitFor(LastImportFolder(store).set("alice", "f-a")));
}

} // namespace
} // namespace fc
