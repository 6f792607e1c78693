// The song and folder menus decided without widgets: entries and dividers from the flags, the
// folder's target tempo, the delete-folder question over what goes with the folder, the bulk and
// queue texts and the re-analysis notices.
#include "l10n/library_menu_texts.h"
#include "screens/library/browse/library_menu_rules.h"

#include <gtest/gtest.h>

namespace fc::screens {
namespace library_menu_rules_test { // a batched build compiles this file with others
namespace {

using l10n::LibraryMenuTexts;

// The labels of the entries, "—" for a divider; "!" marks a destructive and "*" an emphasized entry.
template <class Action>
QStringList shown(const std::vector<LibraryMenuEntry<Action>>& entries)
{
    // Menu order is kept, dividers included, so a comparison with an expected list fails on a
    // moved, doubled or missing entry as well as on a wrong label.
    QStringList out;
    // The mark goes in front of the label, and destructive is asked first: an entry that is both
    // destructive and emphasized would show "!" alone. A divider's label and flags are not looked
    // at.
    for (const auto& entry : entries)
        out << (entry.divider() ? QStringLiteral("—") : (entry.destructive ? QStringLiteral("!") : entry.emphasized ? QStringLiteral("*") : QString()) + entry.label);
    return out;
}

// Table of flag sets against the whole expected menu. "Add to playlist…" stands in every row, so a
// song's menu is not empty even when the other flags are off.
TEST(LibraryMenuRules, SongMenuFromTheFlags)
{
    struct Case {
        const char* what;
        // Rows name just the flags they care about; the rest keep their defaults, and rows such as
        // the one with playNext alone rely on those defaults adding no entry. Designated
        // initializers must follow the order in which the struct declares its fields.
        TrackMenuFlags flags;
        QStringList entries;
    };
    // Some entries need two flags together. The first row sets reanalyze but not write and gets no
    // "Re-analyze BPM"; "Move to…" needs write and ownLibrary. With write set, a divider opens the
    // editing group and another sets "Delete" apart, so a writable song shows two.
    const std::vector<Case> cases{
        {"in a room, a read-only member's song",
         {.playNext = true, .addToQueue = true, .write = false, .reanalyze = true},
         {"*Play next", "*Add to queue", "Add to playlist…"}},
        {"outside a room, an own uploaded song",
         {.playNext = false, .addToQueue = false, .write = true, .reanalyze = true, .ownLibrary = true},
         {"Add to playlist…", "—", "Rename", "Target BPM…", "Correct BPM…", "Re-analyze BPM", "Move to…", "—", "!Delete"}},
        {"a streaming song lacks the re-analysis",
         {.playNext = true, .addToQueue = true, .write = true, .reanalyze = false, .ownLibrary = true},
         {"*Play next", "*Add to queue", "Add to playlist…", "—", "Rename", "Target BPM…", "Correct BPM…", "Move to…", "—", "!Delete"}},
        {"a member's writable library: no move (its picker lists the own folders)",
         {.write = true, .reanalyze = true, .ownLibrary = false},
         {"Add to playlist…", "—", "Rename", "Target BPM…", "Correct BPM…", "Re-analyze BPM", "—", "!Delete"}},
        {"only play next given", {.playNext = true}, {"*Play next", "Add to playlist…"}},
        {"an avatar takes copies: the copy stands with the entries that leave the library as it is",
         {.addToQueue = true, .write = true, .ownLibrary = true, .copy = true},
         {"*Add to queue", "Add to playlist…", "Copy to…", "—", "Rename", "Target BPM…", "Correct BPM…", "Move to…", "—", "!Delete"}},
        {"a read-only member's song can be copied", {.copy = true}, {"Add to playlist…", "Copy to…"}},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the row's text
    // tells which one failed.
    for (const Case& c : cases)
        EXPECT_EQ(shown(trackMenuEntries(c.flags)), c.entries) << c.what;
}

// Unlike a song's menu, a folder's has no entry that is always there, so the divider between the
// groups depends on both having entries: edits alone start with "Rename", not with a divider.
TEST(LibraryMenuRules, FolderMenuFromTheFlags)
{
    struct Case {
        const char* what;
        FolderMenuFlags flags;
        QStringList entries;
    };
    // The full editing group of an own, unlocked folder with an art handler and no target tempo.
    // Rows share it, so a new editing entry has to be added here and in the rows that spell their
    // lists out.
    const QStringList edits{"Rename", "Move to…", "Set target BPM…", "Customize art…", "Re-analyze BPM", "Share folder…", "—", "!Delete"};
    // Write alone brings "Re-analyze BPM" here, with no flag of its own as songs have. Lock and
    // ownership combine: locked and own gives "Sync now" instead of "Rename", while locked and not
    // own gives neither, so that menu begins at "Set target BPM…".
    const std::vector<Case> cases{
        {"in a room, read-only", {.playRandomNext = true, .addAll = true}, {"*Play a random song next", "*Add all to queue"}},
        {"outside a room, writable", {.write = true, .ownLibrary = true, .art = true}, edits},
        {"in a room, writable: a divider between the groups",
         {.playRandomNext = true, .addAll = true, .write = true, .ownLibrary = true, .art = true},
         QStringList{"*Play a random song next", "*Add all to queue", "—"} + edits},
        {"locked: sync in rename's place",
         {.write = true, .locked = true, .ownLibrary = true, .art = true},
         {"Sync now", "Move to…", "Set target BPM…", "Customize art…", "Re-analyze BPM", "Share folder…", "—", "!Delete"}},
        {"a target of 127.6",
         {.write = true, .ownLibrary = true, .art = true, .targetBpm = 127.6},
         {"Rename", "Move to…", "Target BPM: 128…", "Customize art…", "Re-analyze BPM", "Share folder…", "—", "!Delete"}},
        {"a member's writable library: no move, no sharing (both reach the own library)",
         {.playRandomNext = true, .addAll = true, .write = true, .ownLibrary = false, .art = true},
         {"*Play a random song next", "*Add all to queue", "—", "Rename", "Set target BPM…", "Customize art…", "Re-analyze BPM", "—",
          "!Delete"}},
        {"a member's locked folder: no sync (it reaches the own library) and no rename",
         {.write = true, .locked = true, .ownLibrary = false, .art = true},
         {"Set target BPM…", "Customize art…", "Re-analyze BPM", "—", "!Delete"}},
        {"no art handler: no art entry",
         {.write = true, .ownLibrary = true, .art = false},
         {"Rename", "Move to…", "Set target BPM…", "Re-analyze BPM", "Share folder…", "—", "!Delete"}},
        {"nothing at all: an empty menu", {}, {}},
        {"an avatar takes copies, read-only, outside a room: the copy alone", {.copy = true}, {"Copy to…"}},
        {"in a room, writable, an avatar takes copies: the copy ends the first group",
         {.playRandomNext = true, .addAll = true, .write = true, .ownLibrary = true, .art = true, .copy = true},
         QStringList{"*Play a random song next", "*Add all to queue", "Copy to…", "—"} + edits},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shown(folderMenuEntries(c.flags)), c.entries) << c.what;
    // The label rounds to a whole number: 127.4 goes down to 127, and 127.6 in the table above
    // goes up to 128.
    EXPECT_EQ(LibraryMenuTexts::folderTargetBpm(127.4), "Target BPM: 127…");
    // The tie goes up. 84.5 is held exactly in a double, so this tells the rule apart from
    // rounding half to even, which would give 84.
    EXPECT_EQ(LibraryMenuTexts::folderTargetBpm(84.5), "Target BPM: 85…");
}

TEST(LibraryMenuRules, FlagsFollowTheCallbacksGiven)
{
    // The callbacks do nothing and are not called; what counts is whether each one is set.
    LibraryTrackActions song;
    song.playNext = [] {};
    song.reanalyzeBpm = [] {};
    // The flags are a value taken at this moment. Later changes to the actions do not reach
    // songFlags, so each later step builds new flags to see its change.
    const TrackMenuFlags songFlags = TrackMenuFlags::of(song, true);
    EXPECT_TRUE(songFlags.playNext);
    EXPECT_FALSE(songFlags.addToQueue);
    EXPECT_TRUE(songFlags.reanalyze);
    EXPECT_FALSE(songFlags.ownLibrary);
    song.ownLibrary = true;
    EXPECT_TRUE(TrackMenuFlags::of(song, true).ownLibrary);
    EXPECT_FALSE(songFlags.copy);
    song.copyTo = [](QWidget*, QRectF) {};
    EXPECT_TRUE(TrackMenuFlags::of(song, false).copy);
    LibraryFolderActions folder;
    // Giving a sync callback is what makes the folder count as locked below; no lock is set by
    // name.
    folder.syncNow = [] {};
    folder.addAllToQueue = [](const std::optional<QRectF>&) {};
    const FolderMenuFlags folderFlags = FolderMenuFlags::of(folder, false, 90.0);
    EXPECT_TRUE(folderFlags.locked);
    EXPECT_TRUE(folderFlags.addAll);
    EXPECT_FALSE(folderFlags.playRandomNext);
    EXPECT_FALSE(folderFlags.art) << "no art handler";
    EXPECT_FALSE(folderFlags.ownLibrary);
    // The target passes through unrounded; rounding belongs to the label.
    EXPECT_EQ(folderFlags.targetBpm, 90.0);
    folder.customizeArt = [] {};
    folder.ownLibrary = true;
    EXPECT_TRUE(FolderMenuFlags::of(folder, true, std::nullopt).art);
    EXPECT_TRUE(FolderMenuFlags::of(folder, true, std::nullopt).ownLibrary);
    // Still the flags built before customizeArt, ownLibrary and copyTo were set, so this is the
    // case without a copy handler.
    EXPECT_FALSE(folderFlags.copy);
    folder.copyTo = [](QWidget*, QRectF) {};
    EXPECT_TRUE(FolderMenuFlags::of(folder, false, std::nullopt).copy);
}

// A count of zero drops its part of the sentence and "and" joins the parts only when both remain:
// 3 and 2 give "3 songs and 2 subfolders", 0 and 4 give "4 subfolders" alone. Each noun takes its
// plural from its own count.
TEST(LibraryMenuRules, DeletingAFolderSaysWhatGoesWithIt)
{
    struct Case {
        int songs, subfolders;
        QString message;
        // False only when both counts are zero; a single empty subfolder is enough to make the
        // question destructive.
        bool destructive;
    };
    const std::vector<Case> cases{
        {0, 0, "This folder is empty.", false},
        {1, 0, "1 song will be permanently deleted. This cannot be undone.", true},
        {0, 1, "1 subfolder will be permanently deleted. This cannot be undone.", true},
        {3, 2, "3 songs and 2 subfolders will be permanently deleted. This cannot be undone.", true},
        {0, 4, "4 subfolders will be permanently deleted. This cannot be undone.", true},
    };
    for (const Case& c : cases) {
        const FolderDeleteQuestion question = folderDeleteQuestion(QStringLiteral("Tango"), c.songs, c.subfolders);
        EXPECT_EQ(question.title, "Delete \"Tango\"?");
        EXPECT_EQ(question.message, c.message);
        // These cases carry no description, so the expected message names the failing one.
        EXPECT_EQ(question.destructive, c.destructive) << c.message.toStdString();
    }
}

TEST(LibraryMenuRules, QueueBulkAndReanalysisTexts)
{
    EXPECT_EQ(LibraryMenuTexts::bulkDeleteTitle(1), "Delete 1 song?");
    EXPECT_EQ(LibraryMenuTexts::bulkDeleteTitle(5), "Delete 5 songs?");
    EXPECT_EQ(LibraryMenuTexts::addedFolder(QStringLiteral("Tango"), 3), "Added \"Tango\" — 3 songs to the queue");
    EXPECT_EQ(LibraryMenuTexts::addedFolder(QStringLiteral("Tango"), 1), "Added \"Tango\" — 1 song to the queue");
    EXPECT_EQ(LibraryMenuTexts::addedSongs(2), "Added 2 songs to the queue");
    // An empty folder has a sentence of its own instead of "0 songs".
    EXPECT_EQ(LibraryMenuTexts::noSongsToAdd(QStringLiteral("Tango")), "No songs in \"Tango\" to add.");

    // No value and zero mean different things: nullopt says a run is already under way, 0 says
    // there was nothing to analyze. Swapping them would tell the user the wrong reason.
    EXPECT_EQ(libraryReanalysisNotice(std::nullopt), "A BPM re-analysis is already running — BPMs are filling in.");
    EXPECT_EQ(libraryReanalysisNotice(0), "No uploaded songs to analyze.");
    EXPECT_EQ(libraryReanalysisNotice(1), "Cleared and re-analyzing 1 song. BPMs will fill back in as each one finishes.");
    EXPECT_EQ(libraryReanalysisNotice(12), "Cleared and re-analyzing 12 songs. BPMs will fill back in as each one finishes.");
    // The folder's notice shares the already-running text with the library's, but its other texts
    // differ: they name the folder and do not say "Cleared".
    EXPECT_EQ(folderReanalysisNotice(std::nullopt), "A BPM re-analysis is already running — BPMs are filling in.");
    EXPECT_EQ(folderReanalysisNotice(0), "No uploaded songs in this folder to analyze.");
    EXPECT_EQ(folderReanalysisNotice(1), "Re-analyzing 1 song — BPMs will fill back in as each one finishes.");
    EXPECT_EQ(folderReanalysisNotice(4), "Re-analyzing 4 songs — BPMs will fill back in as each one finishes.");
    // For a single song a bool takes the place of the count: true means the analysis started,
    // false that another run is in the way. The title appears only in the first text.
    EXPECT_EQ(songReanalysisNotice(true, QStringLiteral("Moon River")),
              "Re-analyzing \"Moon River\" — the BPM will fill back in shortly.");
    EXPECT_EQ(songReanalysisNotice(false, QStringLiteral("Moon River")),
              "A BPM re-analysis is already running — try again when it finishes.");
}

} // namespace
} // namespace library_menu_rules_test
} // namespace fc::screens
