// The playlist and streaming tabs' rules without widgets: which folders the Synced tab lists and
// in what order, the Apple Music playlists with the hidden ones last, the open playlist that went
// away, and the notice an explicit sync ends with.
#include "screens/library/tabs/library_tabs_rules.h"

#include <gtest/gtest.h>

namespace fc::screens {
namespace library_tabs_rules_test { // a batched build compiles this file with others
namespace {

using protocol::Folder;
using protocol::FolderLockedSource;
using protocol::Ptr;

// Builds a folder whose parent and sort order are the same for all callers, so a list of them can
// be ordered by name alone. Passing nullopt for the lock gives an ordinary folder of the user's
// own.
Ptr<Folder> folder(std::string id, std::string name, std::optional<FolderLockedSource> locked)
{
    return std::make_shared<const Folder>(Folder::Fields{
        .id = id, .userId = "u", .parentId = std::nullopt, .name = std::move(name), .sortOrder = 1, .lockedSource = locked});
}

// Reduces the folders to their names in list order, so one comparison checks both which folders
// were kept and how they were sorted.
std::vector<std::string> names(const protocol::PtrList<Folder>& folders)
{
    std::vector<std::string> out;
    for (const auto& f : folders)
        out.push_back(f->name());
    return out;
}

TEST(LibraryTabsRules, TheSyncedTabListsTheSpotifyFoldersByNameIgnoringCase)
{
    const auto spotify = FolderLockedSource::spotify;
    // The two folders without a lock drop out. The rest arrive as waltz mix, Rumba, Bachata, the
    // reverse of the expected order, so a result that merely kept the input order would fail.
    const protocol::Library library(protocol::Library::Fields{
        .userId = "u",
        .folders = {folder("1", "waltz mix", spotify), folder("2", "Tango", std::nullopt), folder("3", "Rumba", spotify),
                    folder("4", "Bachata", spotify), folder("5", "apple", std::nullopt)},
        .tracks = {}});
    EXPECT_EQ(names(syncedSpotifyFolders(library)), (std::vector<std::string>{"Bachata", "Rumba", "waltz mix"}));
    // A library that has folders, but none locked to Spotify, must give an empty list.
    const protocol::Library none(protocol::Library::Fields{.userId = "u", .folders = {folder("2", "Tango", std::nullopt)}, .tracks = {}});
    EXPECT_TRUE(syncedSpotifyFolders(none).empty());
}

TEST(LibraryTabsRules, HiddenAppleMusicPlaylistsGoLastInTheOrderReceived)
{
    const std::vector<AppleMusicPlaylistSummary> received{{"a", "A", std::nullopt}, {"b", "B", std::nullopt}, {"c", "C", std::nullopt},
                                                          {"d", "D", std::nullopt}};
    // The ids are single letters, so a whole listing fits in one string, and the flag at a
    // position belongs to the id at that position. In the third case c is hidden before a, yet the
    // result is "bdac" with "..hh": the received order decides, not the order of hiding.
    const struct Case {
        const char* what;
        std::vector<std::string> hidden;
        std::string order;  // ids as listed
        std::string hiddenFlags;
    } cases[] = {
        {"nothing hidden", {}, "abcd", "...."},
        {"the first hidden", {"a"}, "bcda", "...h"},
        {"two hidden keep their received order", {"c", "a"}, "bdac", "..hh"},
        {"an unknown id changes nothing", {"gone"}, "abcd", "...."},
        {"every one hidden", {"d", "c", "b", "a"}, "abcd", "hhhh"},
    };
    for (const Case& c : cases) {
        std::string order, flags;
        // One character is added to each string per entry, so a lost or doubled playlist shows up
        // as a wrong length.
        for (const AppleMusicPlaylistEntry& entry : orderAppleMusicPlaylists(received, c.hidden)) {
            order += entry.summary.id;
            flags += entry.hidden ? 'h' : '.';
        }
        EXPECT_EQ(order, c.order) << c.what;
        EXPECT_EQ(flags, c.hiddenFlags) << c.what;
    }
}

TEST(LibraryTabsRules, AnOpenPlaylistIsFoundOnlyWhileItExists)
{
    auto playlist = [](std::string id) {
        return std::make_shared<const protocol::Playlist>(
            protocol::Playlist::Fields{.id = std::move(id), .userId = "u", .name = "P", .sortOrder = 1, .items = {}});
    };
    const PlaylistList playlists{playlist("p1"), playlist("p2")};
    // This compares shared pointers, so the result must be the very object in the list, not an
    // equal copy.
    EXPECT_EQ(playlistWithId(playlists, std::string("p2")), playlists[1]);
    // An id that is not in the list and no id at all both give null, so the caller need not tell
    // them apart.
    EXPECT_EQ(playlistWithId(playlists, std::string("deleted")), nullptr);
    EXPECT_EQ(playlistWithId(playlists, std::nullopt), nullptr);
}

TEST(LibraryTabsRules, OnlyAnUnavailableOrFailedSyncIsTold)
{
    const QString name = QStringLiteral("Friday");
    // The unavailable text does not mention the name, while the failed one quotes it. For ok and
    // skipped the result is nullopt, which is not the same as an empty string.
    EXPECT_EQ(syncOutcomeNotice(FolderSyncOutcome::unavailable, name),
              QStringLiteral("This playlist is no longer available on Spotify \u2014 kept the last synced songs."));
    EXPECT_EQ(syncOutcomeNotice(FolderSyncOutcome::failed, name), QStringLiteral("Couldn't sync \"Friday\" with Spotify."));
    EXPECT_EQ(syncOutcomeNotice(FolderSyncOutcome::ok, name), std::nullopt);
    EXPECT_EQ(syncOutcomeNotice(FolderSyncOutcome::skipped, name), std::nullopt);
}

} // namespace
} // namespace library_tabs_rules_test
} // namespace fc::screens
