// The library search without widgets: the matching rules over one library (source words, tempos,
// paths, a folder's name), the order and the 30/80 cut, close matches only when nothing matched, the
// folder paths and the result subtitles, the texts prepared on a worker per library value (the
// latest asked for wins), and the prepared search held to the plain reference scan.
#include "screens/library/search/library_search_rules.h"
#include "screens/library/search/search_texts_preparer.h"

#include <QSignalSpy>
#include <QThreadPool>
#include <QTest>

#include <gtest/gtest.h>

namespace fc::screens::search {
namespace library_search_rules_test { // a batched build compiles this file with others
namespace {

using protocol::Folder;
using protocol::Library;
using protocol::Ptr;
using protocol::PtrList;
using protocol::Track;

struct SongSpec {
    std::string title;
    std::string source = "upload";
    std::optional<std::string> folderId = std::nullopt;
    std::optional<std::string> artist = std::nullopt;
    std::optional<double> detected = std::nullopt;
    std::optional<double> manual = std::nullopt;
    std::optional<double> target = std::nullopt;
};

Ptr<Track> makeSong(const SongSpec& spec, int n)
{
    protocol::Json json{{"source", spec.source}, {"id", "s" + std::to_string(n)}, {"userId", "u"},
                        {"sortOrder", n},          {"title", spec.title},           {"createdAt", 0}};
    if (spec.source == "upload")
        json["blobSha"] = "0";
    else if (spec.source == "spotify")
        json["spotifyUri"] = "spotify:track:x";
    else if (spec.source == "youtube")
        json["youtubeVideoId"] = "x";
    else {
        json["appleMusicSongId"] = "1";
        json["storefront"] = "us";
    }
    if (spec.folderId)
        json["folderId"] = *spec.folderId;
    if (spec.artist)
        json["artist"] = *spec.artist;
    if (spec.detected)
        json["detectedBpm"] = *spec.detected;
    if (spec.manual)
        json["manualBpm"] = *spec.manual;
    if (spec.target)
        json["targetBpm"] = *spec.target;
    return Track::fromJson(json);
}

Ptr<Folder> makeFolder(const std::string& id, const std::string& name, std::optional<std::string> parent = std::nullopt)
{
    return std::make_shared<const Folder>(
        Folder::Fields{.id = id, .userId = "u", .parentId = std::move(parent), .name = name, .sortOrder = 1, .createdAt = 0});
}

Ptr<Library> makeLibrary(PtrList<Folder> folders, const std::vector<SongSpec>& songs)
{
    PtrList<Track> tracks;
    for (std::size_t i = 0; i < songs.size(); ++i)
        tracks.push_back(makeSong(songs[i], int(i)));
    return std::make_shared<const Library>(Library::Fields{.userId = "u", .folders = std::move(folders), .tracks = std::move(tracks)});
}

// Waltz ⊃ Slow waltz ⊃ Night, Tango, and the empty Rumba; songs of every source, tempos around 12x.
Ptr<Library> danceLibrary()
{
    return makeLibrary({makeFolder("w1", "Waltz"), makeFolder("w2", "Slow waltz", "w1"), makeFolder("w3", "Night", "w2"),
                        makeFolder("t1", "Tango"), makeFolder("r1", "Rumba")},
                       {{.title = "Moon River", .folderId = "w1", .artist = "Andy", .detected = 84.4},
                        {.title = "Kiss Me", .source = "spotify", .folderId = "w2", .artist = "Ed", .detected = 90, .manual = 112.4},
                        {.title = "Por una cabeza", .source = "youtube", .folderId = "t1", .detected = 120.0},
                        {.title = "Libertango", .source = "appleMusic", .folderId = "t1", .detected = 129.49},
                        {.title = "Hernando's hideaway", .detected = 130, .target = 212},
                        {.title = "Top song"},
                        {.title = "Night train", .source = "appleMusic", .folderId = "w3", .detected = 119.5},
                        {.title = "Quiet", .folderId = "w3", .detected = 101},
                        {.title = "Swing", .folderId = "t1", .detected = 125, .manual = 90}});
}

std::vector<std::string> folderNames(const SearchResults& results)
{
    std::vector<std::string> names;
    for (const auto& r : results.folders)
        names.push_back(r.folder->name());
    return names;
}

std::vector<std::string> songTitles(const SearchResults& results)
{
    std::vector<std::string> titles;
    for (const auto& r : results.songs)
        titles.push_back(r.song->title());
    return titles;
}

using Names = std::vector<std::string>;

TEST(LibrarySearchRules, TheTableOfQueriesOverOneLibrary)
{
    const Ptr<Library> library = danceLibrary();
    const SearchTexts texts(library);
    const struct Case {
        const char* query;
        Names folders;
        Names songs;
        bool close;
    } cases[] = {
        {"", {}, {}, false},
        // A source word lists every song of that source; the first word of "apple music" too.
        {"spotify", {}, {"Kiss Me"}, false},
        {"apple", {}, {"Libertango", "Night train"}, false},
        // Digits match rounded source or target tempos (the manual tempo before the detected one).
        {"12", {}, {"Hernando's hideaway", "Kiss Me", "Libertango", "Night train", "Por una cabeza"}, false},
        // The top level's path is "Library root".
        {"root", {}, {"Hernando's hideaway", "Top song"}, false},
        // A folder's name finds it, the folders below it and every song in or below it.
        {"WALTZ", {"Night", "Slow waltz", "Waltz"}, {"Kiss Me", "Moon River", "Night train", "Quiet"}, false},
        {"Andy", {}, {"Moon River"}, false},
        // One folder and no song match: no close songs are added.
        {"rumba", {"Rumba"}, {}, false},
        // Nothing exact: close matches over names, titles, artists and paths, best first.
        {"tnago", {"Tango"}, {"Libertango", "Por una cabeza", "Swing"}, true},
        {"zzqxv", {}, {}, false},
    };
    for (const Case& c : cases) {
        const SearchResults results = searchLibrary(texts, QString::fromUtf8(c.query));
        EXPECT_EQ(folderNames(results), c.folders) << c.query;
        EXPECT_EQ(songTitles(results), c.songs) << c.query;
        EXPECT_EQ(results.close, c.close) << c.query;
        // The plain scan of the same rules agrees, order included.
        const SearchResults naive = searchLibraryNaive(*library, QString::fromUtf8(c.query));
        EXPECT_EQ(folderNames(naive), c.folders) << c.query;
        EXPECT_EQ(songTitles(naive), c.songs) << c.query;
        EXPECT_EQ(naive.close, c.close) << c.query;
    }
}

TEST(LibrarySearchRules, ResultsAreCutAtThirtyFoldersAndEightySongsByNameAndTitle)
{
    PtrList<Folder> folders;
    std::vector<SongSpec> songs;
    for (int i = 200; i >= 1; --i) {
        char name[16];
        std::snprintf(name, sizeof name, "%03d", i);
        songs.push_back({.title = std::string("Song ") + name});
        if (i <= 40)
            folders.push_back(makeFolder("f" + std::to_string(i), std::string("Song box ") + name));
    }
    const Ptr<Library> library = makeLibrary(folders, songs);
    for (const QString& query : {QStringLiteral("song"), QStringLiteral("snog")}) {
        const SearchResults results = searchLibrary(SearchTexts(library), query);
        ASSERT_EQ(results.folders.size(), kShownFolders) << query.toStdString();
        ASSERT_EQ(results.songs.size(), kShownSongs) << query.toStdString();
        EXPECT_EQ(results.folders.front().folder->name(), "Song box 001");
        EXPECT_EQ(results.folders.back().folder->name(), "Song box 030");
        EXPECT_EQ(results.songs.front().song->title(), "Song 001");
        EXPECT_EQ(results.songs.back().song->title(), "Song 080");
        EXPECT_EQ(songTitles(searchLibraryNaive(*library, query)), songTitles(results));
    }
}

TEST(LibrarySearchRules, FolderPathsAndSubtitles)
{
    const Ptr<Library> library = danceLibrary();
    const auto& folders = library->folders();
    EXPECT_EQ(folderPathById(folders, std::nullopt), "Library root");
    EXPECT_EQ(folderPathById(folders, std::string("nowhere")), "Library root");
    EXPECT_EQ(folderPathById(folders, std::string("w3")), "Waltz / Slow waltz / Night");
    EXPECT_EQ(folderPathById(folders, std::nullopt, QStringLiteral("New")), "New");
    EXPECT_EQ(folderPathById(folders, std::string("w1"), QStringLiteral("New")), "Waltz / New");
    EXPECT_EQ(folderPath(folders, *folders[1]), "Waltz / Slow waltz");
    // Folders on a loop of parents stand at the top level, as the library shows them; so does a
    // folder that is its own parent, and the folders below either keep their place.
    const PtrList<Folder> loop{makeFolder("a", "A", "b"), makeFolder("b", "B", "a"), makeFolder("c", "C", "b"), makeFolder("s", "S", "s")};
    EXPECT_EQ(folderPathById(loop, std::string("a")), "A");
    EXPECT_EQ(folderPathById(loop, std::string("c")), "B / C");
    EXPECT_EQ(folderPathById(loop, std::string("s")), "S");

    const auto& songs = library->tracks();
    const QString isolated84 = QString(QChar(0x2068)) + QStringLiteral("84 BPM") + QChar(0x2069);
    EXPECT_EQ(trackSubtitle(*songs[0], QStringLiteral("Waltz")), QStringLiteral("Andy · upload · ") + isolated84 + QStringLiteral(" · Waltz"));
    EXPECT_EQ(trackSubtitle(*songs[5], QStringLiteral("Library root")), "upload · Library root");
    EXPECT_EQ(trackSubtitle(*makeSong({.title = "T", .source = "appleMusic", .artist = "   "}, 1), QStringLiteral("Tango")),
              "apple music · Tango");
    EXPECT_EQ(trackSourceLabel(*songs[2]), "youtube");
}

// The texts of a library value are made off the UI thread, once per value. Only the value asked
// for last is ever given out: a newer value stops the run for an older one, and the older value's
// texts are gone from the moment the newer one is asked for.
TEST(LibrarySearchRules, TextsArePreparedOnAWorkerOnlyForTheValueAskedForLast)
{
    const Ptr<Library> first = danceLibrary();
    SearchTextsPreparer preparer;
    QSignalSpy prepared(&preparer, &SearchTextsPreparer::prepared);
    preparer.prepare(first);
    EXPECT_TRUE(preparer.busy());
    EXPECT_EQ(preparer.textsFor(first), nullptr) << "not before the worker is done";
    ASSERT_TRUE(prepared.wait(5000));
    const std::shared_ptr<const SearchTexts> made = preparer.textsFor(first);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->library(), first);
    const SearchResults found = searchLibrary(*made, QStringLiteral("waltz"));
    const SearchResults plain = searchLibraryNaive(*first, QStringLiteral("waltz"));
    EXPECT_EQ(found.songs.size(), plain.songs.size());
    EXPECT_FALSE(found.empty());

    // The same value again: nothing to do.
    preparer.prepare(first);
    EXPECT_FALSE(preparer.busy());
    EXPECT_EQ(preparer.textsFor(first), made);

    // Three new values (equal, but other values) in a row: only the last one's texts come.
    const Ptr<Library> second = danceLibrary();
    const Ptr<Library> third = danceLibrary();
    const Ptr<Library> fourth = danceLibrary();
    prepared.clear();
    preparer.prepare(second);
    EXPECT_EQ(preparer.textsFor(first), nullptr) << "an earlier value's texts are not given out";
    preparer.prepare(third);
    preparer.prepare(fourth);
    ASSERT_TRUE(QTest::qWaitFor([&] { return preparer.textsFor(fourth) != nullptr; }, 5000));
    EXPECT_FALSE(preparer.busy());
    // Runs stopped for the second and third may still end after the fourth's: none is kept.
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(5000));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(prepared.count(), 1);
    for (const Ptr<Library>& other : {first, second, third})
        EXPECT_EQ(preparer.textsFor(other), nullptr);
    EXPECT_EQ(preparer.textsFor(fourth)->library(), fourth);

    // Back to an earlier value: made again.
    preparer.prepare(first);
    EXPECT_EQ(preparer.textsFor(fourth), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return preparer.textsFor(first) != nullptr; }, 5000));
}

// Texts whose making was stopped are left incomplete; made to the end they search like the plain scan.
TEST(LibrarySearchRules, StoppedTextsEndEarly)
{
    const Ptr<Library> library = danceLibrary();
    std::stop_source stop;
    stop.request_stop();
    const SearchTexts stopped(library, stop.get_token());
    EXPECT_TRUE(searchLibrary(stopped, QStringLiteral("waltz")).empty());
    const SearchTexts whole(library, std::stop_source().get_token());
    EXPECT_FALSE(searchLibrary(whole, QStringLiteral("waltz")).empty());
}

TEST(LibrarySearchRules, TheNarrowBarShowsItsSearchFormOnlyWhenTheSearchIsInUse)
{
    EXPECT_TRUE(librarySearchActiveFor(true, false, true, QString()));
    EXPECT_TRUE(librarySearchActiveFor(true, false, false, QStringLiteral("tango")));
    EXPECT_FALSE(librarySearchActiveFor(true, false, false, QStringLiteral("   ")));
    EXPECT_FALSE(librarySearchActiveFor(true, true, true, QStringLiteral("tango")));
    EXPECT_FALSE(librarySearchActiveFor(false, false, true, QStringLiteral("tango")));
}

} // namespace
} // namespace library_search_rules_test
} // namespace fc::screens::search
