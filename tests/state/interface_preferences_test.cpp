// Persisted interface preferences: loading stored text, writing changes, debounce, late loads and
// store failures.
#include "recording_secure_store.h"
#include "state/interface_preferences.h"
#include "virtual_time.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace fc {

// Checks the holders of interface preferences, which load their value from a string store when
// constructed and write changes back as text. A typical test presets the store, builds a holder,
// changes it, then compares its value and the recorded writes. Reads can be held back to imitate a
// late load, and the pane width, which saves after a delay, runs on virtual time. PrintTo is
// GoogleTest's hook for readable failure output; it is found by argument-dependent lookup, so it
// sits in the namespace of RecentFolder.
void PrintTo(const RecentFolder& folder, std::ostream* out)
{
    *out << folder.debugText().toStdString();
}

namespace {

using test::RecordingSecureStore;
using test::VirtualTime;
using Writes = std::vector<std::pair<QString, QString>>;

class PreferencesTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so nothing stored or scheduled carries over.
    // Holders made in a test body are destroyed before these members.
    RecordingSecureStore store;
    VirtualTime time;
};

// ---- tile size -------------------------------------------------------------------------------

TEST_F(PreferencesTest, StoredTileSizeIsClampedAndUnreadableTextIgnored)
{
    struct Case {
        std::optional<QString> stored;
        double expected;
    };
    // Numbers are clamped to 96 to 320, so 500 becomes 320 and 12 becomes 96. Text that gives no
    // usable number falls back to 168. Qt parses "nan" as a double, so it needs rejecting
    // separately from "abc".
    const Case cases[] = {{"500", 320}, {"12", 96}, {"200.5", 200.5}, {"abc", 168}, {"nan", 168}, {"", 168}, {std::nullopt, 168}};
    for (const Case& c : cases) {
        // A store of its own for each case, so the absent case does not see an earlier preset.
        RecordingSecureStore local;
        if (c.stored)
            local.preset(prefkey::libraryTileSize, *c.stored);
        EXPECT_DOUBLE_EQ(LibraryTileSizeNotifier(local).value(), c.expected) << c.stored.value_or("(absent)").toStdString();
    }
}

TEST_F(PreferencesTest, TileCommitSnapsToAStopWhilePersistKeepsTheSize)
{
    LibraryTileSizeNotifier tile(store);
    tile.setContinuous(150);
    EXPECT_DOUBLE_EQ(tile.value(), 150);
    EXPECT_TRUE(store.writes.empty()) << "a live change stores nothing";
    tile.persist();
    // persist() stores 150 as it is, while commit() first moves to the nearest stop: 168 is 18
    // away and 120 is 30 away.
    tile.commit();
    EXPECT_DOUBLE_EQ(tile.value(), 168);
    EXPECT_EQ(store.writes, (Writes{{prefkey::libraryTileSize, "150.0"}, {prefkey::libraryTileSize, "168.0"}}));
    // Live sizes may go past the largest stop, 280, but are still held to 320.
    tile.setContinuous(1000);
    EXPECT_DOUBLE_EQ(tile.value(), 320);
}

TEST_F(PreferencesTest, TileStepMovesBetweenStopsAndStores)
{
    struct Case {
        double from;
        int delta;
        double expected;
    };
    // The results fit stops at 120, 168, 220 and 280, with a step counted from the nearest stop
    // and ties going to the lower one. So 250 counts as 220 and one step down gives 168, while 230
    // counts as 220 and five steps up end at 280.
    for (const Case& c : {Case{230, 1, 280}, Case{230, 5, 280}, Case{120, -1, 120}, Case{194, 1, 220}, Case{144, 1, 168}, Case{250, -1, 168}}) {
        store.writes.clear();
        LibraryTileSizeNotifier tile(store);
        tile.setContinuous(c.from);
        tile.step(c.delta);
        EXPECT_DOUBLE_EQ(tile.value(), c.expected) << c.from << " step " << c.delta;
        // Holds for the step down from 120 as well: the size does not move, yet it is stored.
        ASSERT_FALSE(store.writes.empty());
        EXPECT_EQ(store.writes.back().second, QString::number(c.expected, 'f', 1));
    }
}

// ---- recent folders --------------------------------------------------------------------------

std::vector<RecentFolder> folders(std::initializer_list<const char*> folderIds)
{
    std::vector<RecentFolder> out;
    // RecentFolder lists the owner first, whereas record() takes the folder id first.
    for (const char* id : folderIds)
        out.push_back({"u1", id});
    return out;
}

TEST_F(PreferencesTest, RecentFoldersPutTheNewestFirstWithoutRepeatsAndCapAtEight)
{
    RecentFoldersNotifier recent(store);
    for (const char* id : {"f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9"})
        recent.record(id, "u1");
    // Nine folders were recorded, so the oldest, f1, has fallen off.
    EXPECT_EQ(recent.value(), folders({"f9", "f8", "f7", "f6", "f5", "f4", "f3", "f2"}));

    recent.record("f5", "u1");
    // Recording a known folder moves it to the front and pushes nothing out.
    EXPECT_EQ(recent.value(), folders({"f5", "f9", "f8", "f7", "f6", "f4", "f3", "f2"}));
    recent.record("f5", "u2"); // the same folder id in another user's library is another entry
    EXPECT_EQ(recent.value().front(), (RecentFolder{"u2", "f5"}));
    // The entry for u2 was a ninth one, so f2 is gone. The stored list has the same order, with
    // the owner under "o" and the folder under "f".
    EXPECT_EQ(store.stored(prefkey::libraryRecentFolders),
              QStringLiteral(R"([{"o":"u2","f":"f5"},{"o":"u1","f":"f5"},{"o":"u1","f":"f9"},{"o":"u1","f":"f8"},)"
                             R"({"o":"u1","f":"f7"},{"o":"u1","f":"f6"},{"o":"u1","f":"f4"},{"o":"u1","f":"f3"}])"));
}

TEST_F(PreferencesTest, RecordingTheFirstFolderAgainOrAnEmptyIdDoesNothing)
{
    RecentFoldersNotifier recent(store);
    recent.record("f1", "u1");
    // Cleared after the first record, with the spy attached afterwards, so only the three calls
    // that should do nothing are measured.
    store.writes.clear();
    QSignalSpy spy(&recent, &StateHolder::changed);
    recent.record("f1", "u1");
    recent.record("", "u1");
    recent.record("f2", "");
    EXPECT_EQ(spy.count(), 0);
    EXPECT_TRUE(store.writes.empty());
}

TEST_F(PreferencesTest, StoredRecentFoldersLoadOnlyTheUsableEntries)
{
    struct Case {
        QString stored;
        std::vector<RecentFolder> expected;
    };
    // In the first case the entries without a folder, with an empty owner, with a numeric owner or
    // that are not objects are skipped, and the repeated a is dropped. The order of keys within an
    // entry does not matter. A lone object instead of a list loads nothing.
    const Case cases[] = {
        {R"([{"o":"u1","f":"a"},{"o":"u1"},{"o":"","f":"b"},{"f":"c","o":"u2"},7,"x",{"o":1,"f":"d"},{"o":"u1","f":"a"}])",
         {{"u1", "a"}, {"u2", "c"}}},
        {R"({"o":"u1","f":"a"})", {}},
        {"not json", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        RecordingSecureStore local;
        local.preset(prefkey::libraryRecentFolders, c.stored);
        RecentFoldersNotifier recent(local);
        EXPECT_EQ(recent.value(), c.expected) << c.stored.toStdString();
    }
}

TEST_F(PreferencesTest, FoldersRecordedBeforeALateLoadStayInFront)
{
    store.preset(prefkey::libraryRecentFolders, R"([{"o":"u1","f":"old1"},{"o":"u1","f":"new"},{"o":"u1","f":"old2"}])");
    // Reads must be held before the holder is constructed, since construction starts the load.
    store.holdReads();
    RecentFoldersNotifier recent(store);
    recent.record("new", "u1");
    store.releaseReads();
    // The late list is appended behind what was recorded meanwhile, without its own copy of "new".
    EXPECT_EQ(recent.value(), folders({"new", "old1", "old2"}));
}

// ---- right pane width ------------------------------------------------------------------------

TEST_F(PreferencesTest, PaneWidthIsStoredOnce400MsAfterTheLastChange)
{
    RightPaneWidthNotifier pane(store, time);
    for (double width : {480.0, 490.0, 500.0, 510.0, 512.5}) {
        pane.set(width);
        // The last change is made at 240 ms and the loop ends at 300 ms. Advancing 339 ms gives
        // 639, which is 399 ms after that change, and one more millisecond completes the 400. Each
        // change restarts the delay, so only 512.5 is stored.
        time.advance(Millis(60)); // five changes within 300 ms
    }
    EXPECT_DOUBLE_EQ(pane.value(), 512.5);
    time.advance(Millis(339));
    EXPECT_TRUE(store.writes.empty());
    time.advance(Millis(1));
    EXPECT_EQ(store.writes, (Writes{{prefkey::rightPaneWidth, "512.5"}}));
}

TEST_F(PreferencesTest, PaneResetNotifiesEvenWhenUnchangedRemovesTheEntryAndDropsAPendingSave)
{
    store.preset(prefkey::rightPaneWidth, "600.0");
    RightPaneWidthNotifier pane(store, time);
    ASSERT_DOUBLE_EQ(pane.value(), 600);
    // 460 is also the width that reset() goes back to, so the reset changes no value while a save
    // is still pending.
    pane.set(460);
    QSignalSpy spy(&pane, &StateHolder::changed);
    pane.reset();
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(store.removals, std::vector<QString>{prefkey::rightPaneWidth});
    // Well past the 400 ms delay, so a save that was still scheduled would have been written by
    // now.
    time.advance(Millis(1000));
    EXPECT_TRUE(store.writes.empty()) << "the save pending before the reset is dropped";
    EXPECT_EQ(store.stored(prefkey::rightPaneWidth), std::nullopt);
}

TEST_F(PreferencesTest, PaneWidthLoadsUnclampedButNeverOverTheUsersOwnWidth)
{
    store.preset(prefkey::rightPaneWidth, "1234.5");
    {
        RightPaneWidthNotifier pane(store, time);
        // No clamping on load, unlike the tile size.
        EXPECT_DOUBLE_EQ(pane.value(), 1234.5);
    }
    store.holdReads();
    RightPaneWidthNotifier pane(store, time);
    pane.set(500);
    // The held read now delivers 1234.5, but a width set by the user in the meantime wins.
    store.releaseReads();
    EXPECT_DOUBLE_EQ(pane.value(), 500);

    store.preset(prefkey::rightPaneWidth, "wide");
    RightPaneWidthNotifier unreadable(store, time);
    // Text that is not a number leaves the default of 460.
    EXPECT_DOUBLE_EQ(unreadable.value(), 460);
}

// ---- hidden playlists, row density, dismissed hints ------------------------------------------

TEST_F(PreferencesTest, HiddenIdsDropEmptyEntriesAndStoreOnRealChangesOnly)
{
    const QString key = prefkey::hiddenAppleMusicPlaylists;
    store.preset(key, ",a,,b,a,");
    HiddenPlaylistIdsNotifier hidden(store, key);
    // Empty parts and the second a are dropped, and the order of first appearance is kept.
    EXPECT_EQ(hidden.value(), (std::vector<std::string>{"a", "b"}));

    hidden.hide("c");
    hidden.hide("a");
    hidden.show("zz");
    hidden.show("a");
    EXPECT_EQ(hidden.value(), (std::vector<std::string>{"b", "c"}));
    // Four calls but two writes: hiding a again and showing zz, which was not hidden, change
    // nothing.
    EXPECT_EQ(store.writes, (Writes{{key, "a,b,c"}, {key, "b,c"}}));
}

TEST_F(PreferencesTest, RowDensityLoadsOnlyItsTwoNames)
{
    struct Case {
        std::optional<QString> stored;
        std::optional<LibraryRowDensity> expected;
    };
    // Names are matched exactly, including case. An empty value means that no density has been
    // chosen, which differs from either of the two names.
    for (const Case& c : {Case{"compact", LibraryRowDensity::compact}, Case{"comfortable", LibraryRowDensity::comfortable},
                          Case{"Compact", std::nullopt}, Case{"", std::nullopt}, Case{std::nullopt, std::nullopt}}) {
        RecordingSecureStore local;
        if (c.stored)
            local.preset(prefkey::libraryRowDensity, *c.stored);
        LibraryRowDensityNotifier density(local);
        EXPECT_EQ(density.value(), c.expected) << c.stored.value_or("(absent)").toStdString();
    }
    LibraryRowDensityNotifier density(store);
    density.set(LibraryRowDensity::comfortable);
    EXPECT_EQ(store.stored(prefkey::libraryRowDensity), QStringLiteral("comfortable"));
}

TEST_F(PreferencesTest, DismissedFlagLoadsOnlyExactTrueAndStaysTrue)
{
    const QString key = prefkey::nowPlayingHintDismissed;
    for (const char* stored : {"TRUE", "1", "yes"}) {
        RecordingSecureStore local;
        local.preset(key, stored);
        EXPECT_FALSE(DismissedFlagNotifier(local, key).value()) << stored;
    }
    store.preset(key, "true");
    EXPECT_TRUE(DismissedFlagNotifier(store, key).value());

    // The shared store already holds "true", so dismissing is tested on an empty one.
    RecordingSecureStore fresh;
    DismissedFlagNotifier flag(fresh, key);
    flag.dismiss();
    EXPECT_TRUE(flag.value());
    EXPECT_EQ(fresh.stored(key), QStringLiteral("true"));
}

// A broken keychain: every holder keeps its initial value, and changes live on in memory.
TEST_F(PreferencesTest, StoreFailuresAreDropped)
{
    store.preset(prefkey::libraryTileSize, "200");
    // Switched on before the holders are built, so their initial loads fail too and the tile size
    // stays at 168 instead of the stored 200.
    store.setAllFailing(true);
    LibraryTileSizeNotifier tile(store);
    RecentFoldersNotifier recent(store);
    RightPaneWidthNotifier pane(store, time);
    EXPECT_DOUBLE_EQ(tile.value(), 168);

    // 280 is itself a stop, so commit() leaves it alone and the value checked below shows only
    // that the failed write did not undo it.
    tile.setContinuous(280);
    tile.commit();
    recent.record("f1", "u1");
    pane.set(500);
    pane.reset();
    // Runs past the pane's save delay, so that delayed work would also happen while the store is
    // failing.
    time.advance(Millis(1000));
    EXPECT_DOUBLE_EQ(tile.value(), 280);
    EXPECT_EQ(recent.value(), folders({"f1"}));
    EXPECT_DOUBLE_EQ(pane.value(), 460);
    // Reads work again from here, which lets the check see that the failed commit left the old
    // entry in place.
    store.setAllFailing(false);
    EXPECT_EQ(store.stored(prefkey::libraryTileSize), QStringLiteral("200"));
}

} // namespace
} // namespace fc
