// The folder tree as the pickers read it: folders below a folder, song counts and lists,
// breadcrumbs and the paths over recent folders, on trees that loop and run deep.
#include "util/library/library_tree.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>

namespace library_tree_test { // a batched build compiles this file with others

using namespace fc::protocol;
using fc::PickerCrumb;

namespace {

using Id = std::optional<std::string>;

// One value for each track class that song() can build. Only upload makes an UploadTrack, the kind
// that the uploadsOnly cases keep; the other three stand for streaming songs.
enum class Kind { upload, youtube, spotify, appleMusic };

// Fields no test looks at get fixed placeholders. Without a folderId the song is unfiled, and
// without an artist the field stays absent rather than empty, which the picker's filter has to
// cope with.
Ptr<Track> song(const char* id, Kind kind, const char* title, Id folderId = std::nullopt,
                std::optional<std::string> artist = std::nullopt)
{
    switch (kind) {
    case Kind::upload:
        return std::make_shared<const UploadTrack>(UploadTrack::Fields{
            .id = id, .userId = "u", .folderId = folderId, .blobSha = "0", .title = title, .artist = artist});
    case Kind::youtube:
        return std::make_shared<const YouTubeTrack>(YouTubeTrack::Fields{
            .id = id, .userId = "u", .folderId = folderId, .youtubeVideoId = "v", .title = title, .artist = artist});
    case Kind::spotify:
        return std::make_shared<const SpotifyTrack>(SpotifyTrack::Fields{
            .id = id, .userId = "u", .folderId = folderId, .spotifyUri = "s", .title = title, .artist = artist});
    case Kind::appleMusic:
        // The last kind leaves the switch and is built below it, so every path through the
        // function ends in a return.
        break;
    }
    return std::make_shared<const AppleMusicTrack>(AppleMusicTrack::Fields{.id = id,
                                                                           .userId = "u",
                                                                           .folderId = folderId,
                                                                           .appleMusicSongId = "a",
                                                                           .storefront = "us",
                                                                           .title = title,
                                                                           .artist = artist});
}

// The parent id is taken as given, with no check that such a folder exists. That is what lets
// tree() build loops, a folder that is its own parent and one with a missing parent.
Ptr<Folder> folder(const std::string& id, const std::string& name, Id parentId = std::nullopt)
{
    return std::make_shared<const Folder>(Folder::Fields{.id = id, .userId = "u", .parentId = parentId, .name = name});
}

// Takes both lists by value and moves them on, so a caller that moves its own lists in must not
// use them afterwards. The order of the tracks is kept, and the picker test relies on it.
Library library(PtrList<Folder> folders, PtrList<Track> tracks)
{
    return Library({.userId = "u", .folders = std::move(folders), .tracks = std::move(tracks)});
}

// d1 at the top, d2 inside it, …, d<depth> at the bottom.
PtrList<Folder> chain(int depth)
{
    PtrList<Folder> folders;
    // Only d1 gets no parent; each later folder names the one before it, so chain(3) gives d1, d2
    // under d1 and d3 under d2. A depth of 0 gives an empty list.
    for (int i = 1; i <= depth; ++i)
        folders.push_back(folder("d" + std::to_string(i), "d" + std::to_string(i),
                                 i == 1 ? Id() : Id("d" + std::to_string(i - 1))));
    return folders;
}

// A tree with the shapes the server can send: nesting, a folder of streaming songs, a parent loop,
// a folder that is its own parent and a folder whose parent is gone.
Library tree()
{
    // The expected numbers in the tests below are counted by hand from these lists: 14 songs in
    // all, 8 of them uploads (i1, i2, i3, m1, la, sf, o1, u1). Adding a folder or song here
    // changes the whole-library counts and may change the sets of folders below the top level.
    return library(
        {
            folder("outer", "Outer"),
            folder("inner", "Inner", "outer"),
            folder("streams", "Streams"),
            folder("mixed", "Mixed"),
            folder("loopA", "Loop A", "loopB"),
            folder("loopB", "Loop B", "loopA"),
            folder("self", "Self", "self"),
            folder("orphan", "Orphan", "gone"),
        },
        {
            song("i1", Kind::upload, "One", "inner"),
            song("i2", Kind::upload, "Two", "inner"),
            song("i3", Kind::upload, "Three", "inner"),
            song("s1", Kind::youtube, "Video", "streams"),
            song("s2", Kind::spotify, "Stream", "streams"),
            song("s3", Kind::appleMusic, "Apple", "streams"),
            song("m1", Kind::upload, "File", "mixed"),
            song("m2", Kind::appleMusic, "Apple", "mixed"),
            song("la", Kind::upload, "A", "loopA"),
            song("lb", Kind::spotify, "B", "loopB"),
            song("sf", Kind::upload, "Self", "self"),
            song("o1", Kind::upload, "Orphaned", "orphan"),
            song("u1", Kind::upload, "Unfiled"),
            song("u2", Kind::youtube, "Unfiled video"),
        });
}

// Keeps the order of the tracks, so comparing the result with a list of ids checks the sorting as
// well as the selection.
std::vector<std::string> idsOf(const PtrList<Track>& tracks)
{
    std::vector<std::string> ids;
    for (const auto& track : tracks)
        ids.push_back(track->id());
    return ids;
}

} // namespace

// Every row is put to four functions: the direct count, the counter's count, and the yes-or-no
// form of each. A change to one of them that the others don't share fails here.
TEST(LibraryTree, CountsSongsOfTheWholeSubtree)
{
    const Library lib = tree();
    // A row without a folder id asks about the whole library. That is more than the folders
    // reachable from the top level, because loopA, loopB, self and orphan hold songs too but hang
    // from no top-level folder.
    const struct {
        Id folderId;
        bool uploadsOnly;
        int count;
    } cases[] = {
        {"outer", false, 3}, // only a subfolder holds songs
        {"outer", true, 3},
        {"inner", false, 3},
        {"streams", false, 3},
        {"streams", true, 0}, // streaming songs only
        {"mixed", true, 1},
        {"mixed", false, 2},
        {"loopA", false, 2}, // the loop ends; each folder counts once
        {"loopA", true, 1},
        {"loopB", true, 1}, // the upload lies below it only through the loop
        {"self", false, 1},
        {"orphan", false, 1},
        {"unknown", false, 0},
        {std::nullopt, false, 14}, // the whole library, unfiled songs and unreachable folders too
        {std::nullopt, true, 8},
    };
    // The redraw's counter answers the same from its one pass.
    const auto shared = std::make_shared<const Library>(lib);
    // The uploads-only choice is fixed when a counter is built, so the table needs one counter for
    // each setting. Both share the same library.
    const fc::FolderSongCounter all(shared, false), uploads(shared, true);
    for (const auto& c : cases) {
        EXPECT_EQ(fc::countTracksInFolder(lib, c.folderId, c.uploadsOnly), c.count)
            << c.folderId.value_or("<none>") << (c.uploadsOnly ? " uploads only" : "");
        // Picks the counter built with the row's own setting; asking the other one would compare a
        // count of all songs with a count of uploads.
        EXPECT_EQ((c.uploadsOnly ? uploads : all).count(c.folderId), c.count) << c.folderId.value_or("<none>");
        // The yes-or-no questions stop early but must agree with the counts.
        EXPECT_EQ(fc::folderHoldsTracks(lib, c.folderId, c.uploadsOnly), c.count > 0) << c.folderId.value_or("<none>");
        EXPECT_EQ((c.uploadsOnly ? uploads : all).hasAny(c.folderId), c.count > 0) << c.folderId.value_or("<none>");
    }
}

// The chain has a single folder on each level, so its depth equals its folder count. A walk that
// recursed once per level would need 20000 nested calls for d1.
TEST(LibraryTree, CountsThroughWideAndDeepTrees)
{
    // More folders below than the short comparison list holds, and a chain far deeper than a
    // recursive walk could take.
    PtrList<Folder> folders = chain(20000);
    PtrList<Track> tracks;
    // Puts one song in each of d1, d1001, d2001 and so on up to d19001, which makes 20. The
    // temporary string behind c_str() lives until the whole statement ends, long enough for song()
    // to copy it into the track.
    for (int i = 1; i <= 20000; i += 1000)
        tracks.push_back(song(("t" + std::to_string(i)).c_str(), Kind::upload, "x", "d" + std::to_string(i)));
    const Library lib = library(std::move(folders), std::move(tracks));
    EXPECT_EQ(fc::countTracksInFolder(lib, "d1", false), 20);
    // The subtree here is d19996 to d20000, five folders past the last song in d19001, so the
    // answer must be zero.
    EXPECT_EQ(fc::countTracksInFolder(lib, "d19996", false), 0);
    // The nearest song above sits in d18001, outside this subtree, which leaves just the one in
    // d19001 itself.
    EXPECT_EQ(fc::countTracksInFolder(lib, "d19001", false), 1);
    EXPECT_EQ(fc::FolderSongCounter(std::make_shared<const Library>(lib), false).count("d1"), 20);
    EXPECT_TRUE(fc::folderHoldsTracks(lib, "d19001", false)); // found only through the children index
    EXPECT_FALSE(fc::folderHoldsTracks(lib, "d19996", false));
    EXPECT_FALSE(fc::FolderSongCounter(std::make_shared<const Library>(lib), false).hasAny("d19996"));
    // The set includes the starting folder, hence 20000 ids and not 19999.
    EXPECT_EQ(fc::descendantFolderIds(lib, "d1").size(), 20000u);
}

// The result holds the starting id itself, even when no folder has it. For the top level that id
// is nullopt, so the first expected set contains nullopt next to the folder ids.
TEST(LibraryTree, FoldersBelowAFolder)
{
    const Library lib = tree();
    using Set = std::unordered_set<Id>;
    const struct {
        Id folderId;
        Set ids;
    } cases[] = {
        // Folders in a loop or under a missing parent are not below the top level.
        {std::nullopt, {std::nullopt, "outer", "inner", "streams", "mixed"}},
        {"outer", {"outer", "inner"}},
        {"inner", {"inner"}},
        {"loopA", {"loopA", "loopB"}},
        {"self", {"self"}},
        {"gone", {"gone", "orphan"}}, // the id needs no folder of its own
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fc::descendantFolderIds(lib, c.folderId), c.ids) << c.folderId.value_or("<none>");
        // subtreeIds takes a plain string and has no form for the top level, so the nullopt row is
        // checked through descendantFolderIds alone.
        if (c.folderId) {
            std::unordered_set<std::string> plain;
            // Dereferencing is fine because nullopt appears only in the set of the row skipped
            // above.
            for (const auto& id : c.ids)
                plain.insert(*id);
            EXPECT_EQ(fc::subtreeIds(lib, *c.folderId), plain) << *c.folderId;
        }
    }
}

// The picker lists the songs directly in one folder, while the counts above cover whole subtrees.
// The song in "sub" is there to show up wrongly if the two are ever mixed.
TEST(LibraryTree, PickerSongsOfOneFolder)
{
    // The order of this list matters. The song "zed" is fifth, at index 4, where the last check
    // looks it up, and tie0 comes after the other ties although its title sorts first.
    const Library lib = library({folder("dance", "Dance"), folder("sub", "Sub", "dance"), folder("ties", "Ties")},
                                {
                                    song("waltz", Kind::upload, "Waltz B", "dance", "Anna"),
                                    song("apple", Kind::youtube, "apple", "dance", "ZED Band"),
                                    song("cherry", Kind::upload, "Cherry", "dance"),
                                    song("banana", Kind::upload, "banana", "dance", "x"),
                                    song("zed", Kind::upload, "Zed song", "sub", "Zed"),
                                    song("loose", Kind::upload, "Loose"),
                                    song("looseStream", Kind::spotify, "loose stream"),
                                    song("tie1", Kind::upload, "Tango", "ties"),
                                    song("tie2", Kind::upload, "tango", "ties"),
                                    song("tie3", Kind::upload, "TANGO", "ties"),
                                    song("tie0", Kind::upload, "Samba", "ties"),
                                });
    using Ids = std::vector<std::string>;
    // The filter is matched without regard to case against title, space, artist. "Waltz B" by
    // "Anna" becomes "waltz b anna", which contains "b anna". "Cherry" has no artist and becomes
    // "cherry " with the space kept, so a filter ending in a space still finds it. Sorting by the
    // raw titles would put "Cherry" and "Waltz B" ahead of "apple".
    const struct {
        const char* what;
        Id folderId;
        const char* filter;
        bool uploadsOnly;
        Ids ids;
    } cases[] = {
        {"sorted by lower-cased title", "dance", "", false, {"apple", "banana", "cherry", "waltz"}},
        {"uploads only", "dance", "", true, {"banana", "cherry", "waltz"}},
        {"artist in another case; not the songs of subfolders", "dance", "zed", false, {"apple"}},
        {"the artist's match is a streaming song", "dance", "zed", true, {}},
        {"title, one space, artist", "dance", "b anna", false, {"waltz"}},
        {"an absent artist counts as empty", "dance", "cherry ", false, {"cherry"}},
        {"nothing matches", "dance", "rumba", false, {}},
        {"unfiled songs for none", std::nullopt, "", false, {"loose", "looseStream"}},
        {"unfiled uploads for none", std::nullopt, "", true, {"loose"}},
        {"filtered unfiled songs", std::nullopt, "stream", false, {"looseStream"}},
        {"equal titles keep the library's order", "ties", "", false, {"tie0", "tie1", "tie2", "tie3"}},
        {"an unknown folder", "gone", "", false, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(idsOf(fc::pickerTracksAt(lib, c.folderId, QString::fromUtf8(c.filter), c.uploadsOnly)), c.ids)
            << c.what;

    // The records handed back are the library's own.
    EXPECT_EQ(fc::pickerTracksAt(lib, "sub", {}, false).front().get(), lib.tracks()[4].get());
}

// Crumbs run from the outermost inwards and start with one for the library itself, whose id is
// nullopt. That one is there even when the scope names no known folder.
TEST(LibraryTree, BreadcrumbWalksUpToTheScope)
{
    PtrList<Folder> folders = chain(40);
    const Library shapes = tree();
    // The chain and the shapes can share one library because their ids don't overlap. The songs
    // are left out, as breadcrumbs depend on folders alone.
    folders.insert(folders.end(), shapes.folders().begin(), shapes.folders().end());
    const Library lib = library(std::move(folders), {});

    // Reduces crumbs to their ids so the table stays short; names are compared once, in full, at
    // the end of the test.
    const auto crumbIds = [](const std::vector<PickerCrumb>& crumbs) {
        std::vector<Id> ids;
        for (const auto& crumb : crumbs)
            ids.push_back(crumb.id);
        return ids;
    };
    // Builds the expected ids for a stretch of the chain, both ends included, behind the library's
    // own crumb. crumbsOfChain(9, 40) gives 32 folders and so 33 entries.
    const auto crumbsOfChain = [](int from, int to) {
        std::vector<Id> ids{std::nullopt};
        for (int i = from; i <= to; ++i)
            ids.push_back("d" + std::to_string(i));
        return ids;
    };

    // The limit of 32 counts the scope folder but not the library crumb. From d40 the walk keeps
    // d40 up to d9 and drops d8 to d1, the far end. From loopA it goes to loopB, whose parent
    // loopA was already walked, so it stops with loopB outermost.
    const struct {
        const char* what;
        Id scope;
        std::vector<Id> ids;
    } cases[] = {
        {"the top level", std::nullopt, {std::nullopt}},
        {"nested", "inner", {std::nullopt, "outer", "inner"}},
        {"a folder the library lacks", "gone", {std::nullopt}},
        {"a parent loop stops at the folder walked before", "loopA", {std::nullopt, "loopB", "loopA"}},
        {"its own parent", "self", {std::nullopt, "self"}},
        {"a missing parent", "orphan", {std::nullopt, "orphan"}},
        {"32 deep, all of them", "d32", crumbsOfChain(1, 32)},
        {"deeper than 32 keeps the nearest 32", "d40", crumbsOfChain(9, 40)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(crumbIds(fc::pickerBreadcrumb(lib, c.scope)), c.ids) << c.what;

    EXPECT_EQ(fc::pickerBreadcrumb(lib, "inner"),
              (std::vector<PickerCrumb>{{std::nullopt, QStringLiteral("Library")},
                                        {"outer", QStringLiteral("Outer")},
                                        {"inner", QStringLiteral("Inner")}}));
}

// A folder with a parent that can be found gets its path as the tooltip, however short the names.
// Without one, the tooltip is the name alone, and only when it is longer than 20 UTF-16 units;
// otherwise there is none.
TEST(LibraryTree, TooltipOfARecentFolder)
{
    const std::string twenty(20, 'n');
    const std::string twentyOne(21, 'n');
    // 19 letters and one character outside the basic plane: 20 characters, 21 UTF-16 code units.
    const std::string wideTwentyOne = std::string(19, 'n') + "\U0001F483";
    // 18 letters and a surrogate pair make 20 units, just within the limit. Together with the
    // 21-unit name it shows that units are counted, not characters.
    const std::string wideTwenty = std::string(18, 'n') + "\U0001F483";

    PtrList<Folder> folders = chain(40);
    const Library shapes = tree();
    folders.insert(folders.end(), shapes.folders().begin(), shapes.folders().end());
    // These stay at the top level, so that only the length of the name decides. Putting "n" before
    // the name gives each an id of its own that the table can rebuild.
    for (const auto& name : {twenty, twentyOne, wideTwenty, wideTwentyOne})
        folders.push_back(folder("n" + name, name));
    folders.push_back(folder("longChild", twentyOne, "outer"));
    // Built after the last folder is added, since the table looks up longChild and the long names
    // through it.
    const fc::FoldersById index = fc::foldersById(folders);

    const QString sep = QStringLiteral(" \u203a ");
    // Both ends are included, so pathOfChain(8, 40) joins 33 names: 32 ancestors and the folder
    // itself. The breadcrumb's 32 includes the folder, so from d40 it begins one level lower, at
    // d9.
    const auto pathOfChain = [&](int from, int to) {
        QStringList names;
        for (int i = from; i <= to; ++i)
            names.append(QStringLiteral("d%1").arg(i));
        return names.join(sep);
    };
    // nullopt means no tooltip at all, which differs from an empty text. The loop row expects
    // "Loop A" once, at the end, because the walk up stops before it would add the starting folder
    // again.
    const struct {
        const char* what;
        std::string folderId;
        std::optional<QString> tooltip;
    } cases[] = {
        {"a folder inside a top-level folder", "inner", QStringLiteral("Outer") + sep + QStringLiteral("Inner")},
        {"a top-level name of 20", "n" + twenty, std::nullopt},
        {"a top-level name of 21", "n" + twentyOne, QString::fromStdString(twentyOne)},
        {"20 UTF-16 units", "n" + wideTwenty, std::nullopt},
        {"21 UTF-16 units", "n" + wideTwentyOne, QString::fromStdString(wideTwentyOne)},
        {"a long name inside a folder shows the path", "longChild",
         QStringLiteral("Outer") + sep + QString::fromStdString(twentyOne)},
        {"a parent missing from the folders", "orphan", std::nullopt},
        {"a parent loop ends before the folder repeats", "loopA", QStringLiteral("Loop B") + sep + QStringLiteral("Loop A")},
        {"its own parent", "self", std::nullopt},
        {"32 ancestors at most", "d40", pathOfChain(8, 40)},
        {"exactly 32 ancestors", "d33", pathOfChain(1, 33)},
    };
    // at() throws for an id the index lacks, so a mistyped row fails the test instead of
    // dereferencing nothing.
    for (const auto& c : cases)
        EXPECT_EQ(fc::tooltipFor(*index.at(c.folderId), index), c.tooltip) << c.what;
}
} // namespace library_tree_test
