// Proposals for filing unfiled songs into the folder of the dance their title marks.
#include "util/dance/dance_sort.h"

#include <gtest/gtest.h>

#include <memory>

namespace dance_sort_test { // a batched build compiles this file with others

using namespace fc::protocol;

namespace {

std::optional<QString> text(const char* value)
{
    if (!value)
        return std::nullopt;
    return QString::fromUtf8(value);
}

Ptr<Track> upload(const char* id, const char* title, std::optional<std::string> folderId = std::nullopt)
{
    return std::make_shared<const UploadTrack>(
        UploadTrack::Fields{.id = id, .userId = "u", .folderId = std::move(folderId), .blobSha = "0", .title = title});
}

Ptr<Track> youtube(const char* id, const char* title, std::optional<std::string> folderId)
{
    return std::make_shared<const YouTubeTrack>(YouTubeTrack::Fields{
        .id = id, .userId = "u", .folderId = std::move(folderId), .youtubeVideoId = "v", .title = title});
}

Ptr<Folder> folder(const char* id, const char* name, std::optional<std::string> parentId = std::nullopt,
                   std::optional<FolderLockedSource> locked = std::nullopt)
{
    return std::make_shared<const Folder>(
        Folder::Fields{.id = id, .userId = "u", .parentId = std::move(parentId), .name = name, .lockedSource = locked});
}

Library library(PtrList<Folder> folders, PtrList<Track> tracks)
{
    return Library({.userId = "u", .folders = std::move(folders), .tracks = std::move(tracks)});
}

struct Expected {
    const char* trackId;
    const char* folderId;
    const char* folderPath;
};

void expectSuggestions(const QList<fc::DanceSortSuggestion>& actual, const std::vector<Expected>& expected)
{
    ASSERT_EQ(actual.size(), qsizetype(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[qsizetype(i)].track->id(), expected[i].trackId);
        EXPECT_EQ(actual[qsizetype(i)].folderId, QString::fromUtf8(expected[i].folderId));
        EXPECT_EQ(actual[qsizetype(i)].folderPath, QString::fromUtf8(expected[i].folderPath));
    }
}

} // namespace

TEST(DanceMarkedInTitle, BracketsAndSeparatedPieces)
{
    const struct {
        const char* title;
        const char* dance;
    } cases[] = {
        {"Moon River (Waltz 30 BPM)", "waltz"},
        {"Por Una Cabeza - Argentine Tango", "argentine tango"},
        {"Sway [Cha Cha 32 MPM] - Artist", "cha cha"},
        {"Title (Waltz)", "waltz"},
        {"Waltz - Artist", "waltz"},
        {"Song (120 BPM) - Rumba", "rumba"}, // a tempo-only bracket is passed over
        {"Song (Tempo 28,5) [Samba]", "samba"},
        {"Artist \u2013 Slow Fox", "foxtrot"},
        {"Artist \u2014 Quickstep", "quickstep"},
        {"Jive | Live | Band", "jive"}, // the first segment
        {"Band | Live | Jive", "jive"}, // the last segment
        {"Band | Jive | Live", nullptr}, // middle segments are not read
        {"Salsa 96bpm - X", "salsa"},
        {"Tango 2020 Remix", nullptr},
        {"Cha-Cha", nullptr},
        {"Waltz", nullptr},
        {"Bolero (96.5 bpm)", nullptr},
        {"Best of (Cha Cha Mix)", nullptr}, // the whole candidate must be an alias
        {"", nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fc::danceMarkedInTitle(QString::fromUtf8(c.title)), text(c.dance)) << c.title;
}

TEST(DanceSortSuggestions, ProposesFoldersForUnfiledSongs)
{
    const Library lib = library(
        {folder("std", "Standard"), folder("sw", "Slow Waltz", "std"), folder("w", "Waltz"),
         folder("t", "Tango", std::nullopt, FolderLockedSource::spotify), folder("r", "Rumba")},
        {
            upload("a", "Moon River (Waltz 30 BPM)"),
            upload("b", "Argentina - Tango"), // its folder mirrors a streaming playlist
            upload("c", "Band - Waltz"),
            upload("d", "Waltz"), // the title as a whole is never a candidate
            upload("e", "Evening (Rumba)"), // an empty folder is proposed too
            upload("f", "Filed (Waltz)", "std"),
            upload("g", "Tango Song (Tango)", "t"),
            youtube("y", "Stream", "sw"),
            upload("h", "Nothing (Polka)"), // no polka folder
        });
    // Slow Waltz holds only a streaming song; counted, it scores 1689 against the empty top-level
    // Waltz (1195). Counting uploads only would have picked the empty one.
    expectSuggestions(fc::danceSortSuggestions(lib), {
                                                         {"a", "sw", "Standard / Slow Waltz"},
                                                         {"c", "sw", "Standard / Slow Waltz"},
                                                         {"e", "r", "Rumba"},
                                                     });
}

TEST(DanceSortSuggestions, NothingToPropose)
{
    const PtrList<Folder> folders{folder("w", "Waltz")};
    EXPECT_TRUE(fc::danceSortSuggestions(library(folders, {upload("a", "Title (Waltz)", "w")})).isEmpty());
    EXPECT_TRUE(fc::danceSortSuggestions(library(folders, {upload("a", "Just a song")})).isEmpty());
    EXPECT_TRUE(fc::danceSortSuggestions(library({}, {upload("a", "Title (Waltz)")})).isEmpty());
    EXPECT_TRUE(fc::danceSortSuggestions(library({}, {})).isEmpty());
}

TEST(DanceSortSuggestions, LoopingFolderTreeGivesFiniteCounts)
{
    // b is a's parent and a is b's: counting songs below either must end, counting each song once.
    const Library lib = library({folder("a", "Cha Cha", "b"), folder("b", "Latin", "a"), folder("c", "Cha Cha")},
                                {upload("x", "Sway (Cha Cha)"), upload("s1", "In Latin", "b"),
                                 upload("s2", "In Cha Cha", "a")});
    // a: 1500 + 200 - 7 - 1 = 1692 (holds songs through the loop); c: 1000 + 200 - 7 = 1193
    expectSuggestions(fc::danceSortSuggestions(lib), {{"x", "a", "Latin / Cha Cha"}});
}
} // namespace dance_sort_test
