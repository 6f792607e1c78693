// The library screen's rules without widgets: which library shows (own value stale, member value
// reloading, a dropped cache entry), the placeholder, the open folder as shown (held orders and the
// hidden item), the breadcrumb's walk, the zoom's alignment and frames, the tab reducer and the
// member rail's place.
#include "screens/library/library_screen.h"
#include "screens/library/library_screen_rules.h"

#include <gtest/gtest.h>

namespace fc::screens {
namespace library_screen_rules_test { // a batched build compiles this file with others
namespace {

using protocol::Folder;
using protocol::Library;
using protocol::Ptr;
using protocol::PtrList;
using protocol::Track;
using protocol::UploadTrack;
using Id = std::optional<std::string>;

// Feeds small hand-built libraries to the screen's rule functions and compares plain results, with
// no widget, session or server. The builders reuse the id as the folder name or song title, so an
// expected list of ids describes a whole result. Folder tests go from a Library to a LibraryShape,
// which childFolders, folderTracks and breadcrumb then query. Most tests are tables whose rows
// vary the input around one rule, and a row's text or values are put in the failure message. No
// state is shared between tests.
Ptr<Folder> folder(const std::string& id, Id parent = std::nullopt, double order = 1)
{
    return std::make_shared<const Folder>(Folder::Fields{.id = id, .userId = "u", .parentId = parent, .name = id, .sortOrder = order});
}

// The order defaults to 1, so songs made without one tie; a test about sorting has to pass
// distinct orders. The title repeats the id, so two records with one id need another builder to be
// told apart.
Ptr<Track> song(const std::string& id, Id folderId = std::nullopt, double order = 1)
{
    return std::make_shared<const UploadTrack>(
        UploadTrack::Fields{.id = id, .userId = "u", .folderId = folderId, .sortOrder = order, .blobSha = "0", .title = id});
}

Ptr<Library> library(PtrList<Folder> folders, PtrList<Track> tracks = {}, const std::string& owner = "u")
{
    return std::make_shared<const Library>(Library({.userId = owner, .folders = std::move(folders), .tracks = std::move(tracks)}));
}

// Without a library it makes an empty one for the same owner, so the state's library and ownerId
// agree. Write access simply follows own: a member's state made here is read-only.
ViewedLibraryState state(const std::string& owner, bool own, Ptr<Library> lib = nullptr)
{
    return {.library = lib ? lib : library({}, {}, owner), .ownerId = owner, .ownerName = owner, .canWrite = own, .isOwn = own};
}

// Keeps the order of the items, so comparing two results checks sorting as well as membership. It
// calls id() on each item, so a list holding a null record must not be passed.
std::vector<std::string> ids(const auto& items)
{
    std::vector<std::string> out;
    for (const auto& item : items)
        out.push_back(item->id());
    return out;
}

TEST(LibraryScreenRules, TheViewStateFollowsTheWantedOwnerAndDropsStaleMembers)
{
    // Kept as one object so that a case can later check that the view state carries this very
    // library and not merely one of the same owner.
    const Ptr<Library> own = library({folder("mine")}, {}, "ada");
    const ViewedLibraryState cachedBea = state("bea", false);
    // shownOwner is what the holder last delivered, viewedOwner is what the user wants now. The
    // rows are mostly about the two disagreeing, where the wanted owner decides and the delivered
    // value may only be used if it fits.
    const struct Case {
        const char* what;
        const char* shownOwner; // the holder's last value: that owner's library (null: none)
        bool hasError, isLoading;
        Id viewedOwner;
        bool cacheHoldsBea;
        std::optional<std::string> expectOwner; // none: no view state
        bool expectOwnHolder = false;           // built from the own library holder
    } cases[] = {
        {"the own value", "ada", false, false, std::nullopt, true, "ada"},
        {"own wanted, a member's value stale: from the own holder", "bea", false, false, std::nullopt, true, "ada", true},
        {"a member's value reloading with its cache entry: kept", "bea", true, true, "bea", true, "bea"},
        {"a member's value that failed: the cached view", "bea", true, false, "bea", true, "bea"},
        {"cache entry dropped: nothing cached, nothing shown", "bea", true, false, "bea", false, std::nullopt},
        {"another member wanted: that member's cached view", "cy", false, false, "bea", true, "bea"},
        {"no value yet", nullptr, false, true, "bea", true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ViewedLibrarySource source;
        if (c.shownOwner)
            source.current = state(c.shownOwner, std::string(c.shownOwner) == "ada");
        source.hasError = c.hasError;
        source.isLoading = c.isLoading;
        // Both callbacks below answer from this one flag, so a row never has a cache that claims
        // to hold Bea's library but cannot hand it out, or the other way round.
        const bool holds = c.cacheHoldsBea;
        const ViewStateContext context{.viewedOwner = c.viewedOwner,
                                       .ownUserId = "ada",
                                       .cacheHolds = [holds](const std::string& owner) { return holds && owner == "bea"; },
                                       .peekCached = [holds, cachedBea](const std::string& owner) -> std::optional<ViewedLibraryState> {
                                           if (holds && owner == "bea")
                                               return cachedBea;
                                           return std::nullopt;
                                       },
                                       .ownLibrary = own,
                                       .ownDisplayName = "Ada"};
        const std::optional<ViewedLibraryState> shown = resolveViewState(source, context);
        // Stops here on a mismatch, since the lines below read both optionals. For a row that
        // expects nothing, the loop then goes on to the next row.
        ASSERT_EQ(shown.has_value(), c.expectOwner.has_value());
        if (!shown)
            continue;
        EXPECT_EQ(shown->ownerId, *c.expectOwner);
        // In the stale row the holder still has Bea's value, so these checks show the state was
        // rebuilt. The name tells it too: "Ada" comes from ownDisplayName, while state() would
        // have given the id "ada".
        if (c.expectOwnHolder) {
            EXPECT_EQ(shown->library, own);
            EXPECT_EQ(shown->ownerName, "Ada");
            EXPECT_TRUE(shown->isOwn && shown->canWrite);
        }
    }
    // Signed out: the value as it is. The own wanted, its holder empty: nothing.
    ViewedLibrarySource bea;
    bea.current = state("bea", false);
    // No viewed owner means the own library is wanted, and ownLibrary is left unset here. Bea's
    // value must not be shown in its place. Neither context sets the cache callbacks, so both
    // answers have to come without them.
    EXPECT_FALSE(resolveViewState(bea, {.ownUserId = "ada"}).has_value());
    const auto kept = resolveViewState(bea, {});
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->ownerId, "bea");
}

TEST(LibraryScreenRules, ThePlaceholderIsTheErrorTheSkeletonOrTheSignInLine)
{
    auto source = [](bool hasError, bool isLoading) {
        ViewedLibrarySource value;
        value.hasError = hasError;
        value.isLoading = isLoading;
        return value;
    };
    // An error counts only while nothing is loading: error alone gives the error, error with
    // loading gives the skeleton. With neither flag set the second argument decides, true for the
    // skeleton and false for the sign-in line.
    EXPECT_EQ(placeholderOf(source(true, false), true), LibraryPlaceholder::error);
    EXPECT_EQ(placeholderOf(source(true, true), true), LibraryPlaceholder::skeleton) << "loading again";
    EXPECT_EQ(placeholderOf(source(false, true), false), LibraryPlaceholder::skeleton);
    EXPECT_EQ(placeholderOf(source(false, false), true), LibraryPlaceholder::skeleton);
    EXPECT_EQ(placeholderOf(source(false, false), false), LibraryPlaceholder::signIn);
}

TEST(LibraryScreenRules, TheOpenFolderIsSortedAndAHeldOrderOrHiddenItemAppliesOnlyWhileItFits)
{
    // The folders are listed as b, a, c with orders 2, 1, 3 and the songs as s2, s1, so a result
    // in list order would fail. "loose" has no folder and must stay out of "top".
    const Ptr<Library> lib = library({folder("b", "top", 2), folder("a", "top", 1), folder("top"), folder("c", "top", 3)},
                                     {song("s2", "top", 2), song("s1", "top", 1), song("loose")});
    const LibraryShape shape(*lib);
    // The sorted contents before any held order or hidden item. All cases start from this one
    // value, so visibleContents must leave it as it is.
    const VisibleContents base{.folders = childFolders(shape, "top"), .tracks = folderTracks(shape, "top")};
    EXPECT_EQ(ids(base.folders), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(ids(base.tracks), (std::vector<std::string>{"s1", "s2"}));
    EXPECT_EQ(ids(childFolders(shape, std::nullopt)), (std::vector<std::string>{"top"}));

    // otherLibrary carries the same folder ids as the held folders row, so the library the order
    // was made for is the only difference between the two.
    enum class Held { none, folders, songs, otherLibrary };
    // heldKept and hiddenKept tell ignoring from clearing. An order with a wrong count or an
    // unknown id is not applied but stays held, while one made for another library is dropped. A
    // hidden id that matches nothing is dropped as well.
    const struct Case {
        const char* what;
        Held held;
        std::vector<std::string> heldIds;
        const char* hidden; // null: none
        std::vector<std::string> folders, tracks;
        bool heldKept, hiddenKept;
    } cases[] = {
        {"nothing held", Held::none, {}, nullptr, {"a", "b", "c"}, {"s1", "s2"}, false, false},
        {"held folders", Held::folders, {"c", "a", "b"}, nullptr, {"c", "a", "b"}, {"s1", "s2"}, true, false},
        {"held songs", Held::songs, {"s2", "s1"}, nullptr, {"a", "b", "c"}, {"s2", "s1"}, true, false},
        {"held of another count: ignored", Held::folders, {"c", "a"}, nullptr, {"a", "b", "c"}, {"s1", "s2"}, true, false},
        {"held with a missing id: ignored", Held::folders, {"c", "a", "x"}, nullptr, {"a", "b", "c"}, {"s1", "s2"}, true, false},
        {"held for another library: cleared", Held::otherLibrary, {"c", "a", "b"}, nullptr, {"a", "b", "c"}, {"s1", "s2"}, false, false},
        {"hidden folder", Held::none, {}, "b", {"a", "c"}, {"s1", "s2"}, false, true},
        {"hidden song", Held::none, {}, "s2", {"a", "b", "c"}, {"s1"}, false, true},
        {"hidden id no longer present: cleared", Held::none, {}, "gone", {"a", "b", "c"}, {"s1", "s2"}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, because visibleContents may reset the held order and the hidden
        // id it is given; a shared one would carry the clearing into the next row.
        std::optional<HeldOrder> held;
        // The other library is a new empty one, a different object from lib. The folders flag is
        // true for it too, so its ids would fit the folders if the library were not checked.
        if (c.held != Held::none)
            held = HeldOrder{.library = c.held == Held::otherLibrary ? library({}) : lib, .folders = c.held != Held::songs, .ids = c.heldIds};
        Id hidden;
        if (c.hidden)
            hidden = c.hidden;
        // Applies the held order and the hidden id to the base, and empties either optional when
        // it no longer belongs. The last two expectations read that side effect.
        const VisibleContents shown = visibleContents(lib, base, held, hidden);
        EXPECT_EQ(ids(shown.folders), c.folders);
        EXPECT_EQ(ids(shown.tracks), c.tracks);
        EXPECT_EQ(held.has_value(), c.heldKept);
        EXPECT_EQ(hidden.has_value(), c.hiddenKept);
    }
}

TEST(LibraryScreenRules, TheBreadcrumbWalksUpUntilTheChainEnds)
{
    // "slow" is three levels deep: slow, rumba, latin, and the path is returned from the top down.
    // "deep" hangs below a folder whose own parent id is not in the list.
    const Ptr<Library> lib = library({folder("latin"), folder("rumba", "latin"), folder("slow", "rumba"), folder("orphan", "missing"),
                                      folder("deep", "orphan")});
    const struct Case {
        const char* folderId; // null: the top level
        std::vector<std::string> path;
    } cases[] = {
        {nullptr, {}},
        {"latin", {"latin"}},
        {"slow", {"latin", "rumba", "slow"}},
        {"deep", {"orphan", "deep"}}, // the parent of "orphan" is not there: it starts at the first folder found
        {"unknown", {}},
    };
    const LibraryShape shape(*lib);
    for (const Case& c : cases)
        EXPECT_EQ(ids(breadcrumb(shape, c.folderId ? Id(c.folderId) : std::nullopt)), c.path) << (c.folderId ? c.folderId : "top");
}

TEST(LibraryScreenRules, BrokenParentsAndMissingFoldersShowAtTheTopAndTheLaterOfTwoRecordsWins)
{
    // Takes a name apart from the id, which folder() cannot do, so the two records of "dup" can be
    // told apart.
    const auto named = [](const std::string& id, Id parent, const std::string& name) {
        return std::make_shared<const Folder>(Folder::Fields{.id = id, .userId = "u", .parentId = parent, .name = name, .sortOrder = 1});
    };
    const auto titled = [](const std::string& id, Id folderId, const std::string& title) {
        return std::make_shared<const UploadTrack>(
            UploadTrack::Fields{.id = id, .userId = "u", .folderId = folderId, .sortOrder = 1, .blobSha = "0", .title = title});
    };
    // "dup" and "s" each come twice, first at the top level and later inside "a". "self" is its
    // own parent, "x" and "y" name each other, and "tail" hangs below that loop without being part
    // of it. All orders are 1, so the expected lists follow the order given here.
    const Ptr<Library> lib = library({folder("a"), named("dup", std::nullopt, "First"), folder("self", "self"), folder("x", "y"),
                                      folder("y", "x"), folder("tail", "x"), folder("orphan", "missing"), folder("kid", "orphan"),
                                      named("dup", "a", "Second")},
                                     {titled("s", std::nullopt, "Old"), song("lost", "nowhere"), song("inx", "x"), titled("s", "a", "New")});
    const LibraryShape shape(*lib);
    // The nine records give eight folders. "dup" stands last, at the place of its later record,
    // not between "a" and "self" where the first one was.
    EXPECT_EQ(ids(shape.folders()), (std::vector<std::string>{"a", "self", "x", "y", "tail", "orphan", "kid", "dup"}));
    EXPECT_EQ(shape.folder("dup")->name(), "Second");
    // Four records, but "s" counts once: "lost", "inx" and the later "s" remain.
    EXPECT_EQ(shape.tracks().size(), 3u);
    // folderById searches the library itself and not the shape, so it has to choose the same
    // record of a shared id as the shape does.
    EXPECT_EQ(LibraryScreen::folderById(lib.get(), "dup")->name(), "Second");

    // Each row asks for a folder's subfolders, songs and path together, since all three must agree
    // on where a folder stands. For the folders of a loop the path must end as well: "x" gives
    // only "x", and "tail" gives "x", "tail".
    const struct Case {
        const char* folderId; // null: the top level
        std::vector<std::string> folders, songs, crumbs;
    } cases[] = {
        // A missing parent, the folder itself and a loop of two all put the folder on top; a song
        // whose folder is missing is on top too.
        {nullptr, {"a", "self", "x", "y", "orphan"}, {"lost"}, {}},
        {"a", {"dup"}, {"s"}, {"a"}},
        {"x", {"tail"}, {"inx"}, {"x"}}, // "y" names "x" but is on the loop: on top, not here
        {"y", {}, {}, {"y"}},
        {"tail", {}, {}, {"x", "tail"}},
        {"self", {}, {}, {"self"}},
        {"kid", {}, {}, {"orphan", "kid"}},
        {"dup", {}, {}, {"a", "dup"}},
    };
    for (const Case& c : cases) {
        const Id id = c.folderId ? Id(c.folderId) : std::nullopt;
        SCOPED_TRACE(c.folderId ? c.folderId : "top");
        EXPECT_EQ(ids(childFolders(shape, id)), c.folders);
        EXPECT_EQ(ids(folderTracks(shape, id)), c.songs);
        EXPECT_EQ(ids(breadcrumb(shape, id)), c.crumbs);
    }
    // The ids alone would not show which record of "s" was kept, so the title is checked.
    EXPECT_EQ(folderTracks(shape, "a").front()->title(), "New");
}

TEST(LibraryScreenRules, AShapeMadeFromThePreviousOneEqualsAFreshShape)
{
    const auto titled = [](const std::string& id, Id folderId, const std::string& title) -> Ptr<Track> {
        return std::make_shared<const UploadTrack>(
            UploadTrack::Fields{.id = id, .userId = "u", .folderId = folderId, .sortOrder = 1, .blobSha = "0", .title = title});
    };
    const auto named = [](const std::string& id, Id parent, const std::string& name) -> Ptr<Folder> {
        return std::make_shared<const Folder>(Folder::Fields{.id = id, .userId = "u", .parentId = parent, .name = name, .sortOrder = 1});
    };
    // The cases below reuse these record objects for whatever they leave unchanged, as a list
    // changed in one place would, and make new ones only for the changed entries.
    const PtrList<Folder> folders{folder("a"), folder("b", "a"), folder("c")};
    const PtrList<Track> songs{titled("s1", "a", "One"), titled("s2", std::nullopt, "Two"), titled("s3", "b", "Three")};
    const LibraryShape previous(folders, songs);
    // samePlaces: the new shape takes over the previous one's tree and song list, so lists made
    // from the previous shape hold for it.
    const struct Case {
        const char* what;
        PtrList<Folder> folders;
        PtrList<Track> songs;
        bool samePlaces;
    } cases[] = {
        {"the same records", folders, songs, true},
        {"a folder renamed only", {folders[0], named("b", "a", "Bee"), folders[2]}, songs, true},
        {"a folder renamed and moved", {folders[0], named("b", "c", "Bee"), folders[2]}, songs, false},
        {"a folder moved into a loop", {folder("a", "b"), folders[1], folders[2]}, songs, false},
        {"a folder removed (its songs go to the top)", {folders[0], folders[2]}, songs, false},
        {"a folder added", {folders[0], folders[1], folders[2], folder("d", "c")}, songs, false},
        {"a song added", folders, {songs[0], songs[1], songs[2], titled("s4", "c", "Four")}, false},
        {"a song removed", folders, {songs[0], songs[2]}, false},
        {"a song edited in place", folders, {songs[0], titled("s2", "c", "Two edited"), songs[2]}, false},
        {"a song moved to another place", folders, {songs[1], songs[0], songs[2]}, false},
        {"a song replaced by a second record of another", folders, {songs[0], songs[1], titled("s1", "b", "One later")}, false},
        {"a song made null", folders, {songs[0], nullptr, songs[2]}, false},
        {"a song added with a shared id", folders, {songs[0], songs[1], songs[2], titled("s2", "a", "Two later")}, false},
        {"a folder renamed and one with a shared id", {folders[0], folder("b", "c"), folder("a", "c")}, songs, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The yardstick: built from the lists alone. Whatever the carried shape takes from the
        // previous one, its answers must equal these.
        const LibraryShape fresh(c.folders, c.songs);
        const LibraryShape carried(c.folders, c.songs, &previous);
        // Stops the case if the lists differ, as the comparisons by place below would then only
        // repeat the same failure.
        ASSERT_EQ(carried.folders(), fresh.folders());
        ASSERT_EQ(carried.tracks(), fresh.tracks());
        EXPECT_EQ(carried.sharesPlacesWith(previous), c.samePlaces);
        // Holds for the row with the same records too: places are shared because the previous
        // shape was passed in, not because the contents are equal.
        EXPECT_FALSE(fresh.sharesPlacesWith(previous));
        // The empty id asks for the top level. "d" exists only in the row that adds it, so in the
        // other rows it checks that both shapes answer alike for an unknown folder.
        for (const Id& at : {Id(), Id("a"), Id("b"), Id("c"), Id("d")}) {
            EXPECT_EQ(carried.folder(at), fresh.folder(at));
            EXPECT_EQ(childFolders(carried, at), childFolders(fresh, at));
            EXPECT_EQ(folderTracks(carried, at), folderTracks(fresh, at));
            EXPECT_EQ(breadcrumb(carried, at), breadcrumb(fresh, at));
            if (c.samePlaces) {
                EXPECT_EQ(folderTracks(carried, at), folderTracks(previous, at)) << "the open folder's songs are kept";
            }
        }
    }
}

TEST(LibraryScreenRules, TheZoomGrowsFromTheTappedTileOnlyWhenGoingDeeper)
{
    // Depth 0 to 1 is deeper, 2 to 1 is not. The third call starts with deeper false and stays at
    // depth 1, so false must come back.
    EXPECT_EQ(trackNavDepth({.depth = 0, .deeper = true}, 1).deeper, true);
    EXPECT_EQ(trackNavDepth({.depth = 2, .deeper = true}, 1).deeper, false);
    EXPECT_EQ(trackNavDepth({.depth = 1, .deeper = false}, 1).deeper, false) << "unchanged depth keeps the direction";

    // The region's centre is (300, 300) and its half size 200 by 100. The tile's centre is (480,
    // 300), so its alignment is 180 / 200 = 0.9 across and 0 down. The tile beyond has its centre
    // at (10, 510), which gives -1.45 and 2.1, clamped to -1 and 1.
    const QRectF region(100, 200, 400, 200);
    const QRectF tile(460, 280, 40, 40);
    const QRectF none;
    const struct Case {
        const char* what;
        bool deeper;
        QRectF origin, region; // null: none
        QPointF alignment;
    } cases[] = {
        {"deeper from a tile at the region's right end", true, tile, region, {0.9, 0}},
        {"a tile beyond the region is clamped", true, QRectF(0, 500, 20, 20), region, {-1, 1}},
        {"going up", false, tile, region, {0, 0}},
        {"a jump has no origin", true, none, region, {0, 0}},
        {"the region not laid out", true, tile, QRectF(0, 0, 0, 100), {0, 0}},
        {"no region", true, tile, none, {0, 0}},
    };
    for (const Case& c : cases) {
        const std::optional<QRectF> origin = c.origin.isNull() ? std::nullopt : std::optional(c.origin);
        // Compared with the empty rectangle so that the region of width 0 and height 100 is still
        // passed on. It reaches computeScaleAlignment as a region without width, which must give
        // the centre and not a division by zero.
        const std::optional<QRectF> area = c.region == none ? std::nullopt : std::optional(c.region);
        const QPointF at = computeScaleAlignment(c.deeper, origin, area);
        EXPECT_NEAR(at.x(), c.alignment.x(), 1e-9) << c.what;
        EXPECT_NEAR(at.y(), c.alignment.y(), 1e-9) << c.what;
    }

    // The frame is a function of the progress from 0 to 1. The fade is over long before the
    // growth: at 0.18 the opacity is already 1 while the scale is still below 1.
    EXPECT_DOUBLE_EQ(folderSwitchFrame(0).scale, 0.35);
    EXPECT_DOUBLE_EQ(folderSwitchFrame(0).opacity, 0);
    EXPECT_DOUBLE_EQ(folderSwitchFrame(0.18).opacity, 1) << "faded in after 18 %";
    EXPECT_LT(folderSwitchFrame(0.18).scale, 1);
    EXPECT_DOUBLE_EQ(folderSwitchFrame(1).scale, 1);
    // Scaled about the right edge's middle: that point stays put.
    const QRectF drawn = folderSwitchRect(QRectF(0, 0, 200, 100), {1, 0}, 0.5);
    // At scale 0.5 the size is 100 by 50. Alignment (1, 0) fixes the point (200, 50), so the left
    // edge is 200 - 100 = 100 and the top 50 - 25 = 25. With alignment (0, 0) the fixed point is
    // (100, 50) and the left edge is 50.
    EXPECT_EQ(drawn, QRectF(100, 25, 100, 50));
    EXPECT_EQ(folderSwitchRect(QRectF(0, 0, 200, 100), {0, 0}, 0.5), QRectF(50, 25, 100, 50));
}

TEST(LibraryScreenRules, ChoosingTheCurrentTabReturnsToItsTopAnotherTabKeepsEverything)
{
    using T = LibraryTab;
    // A clear flag is expected only where current and chosen are the same, and it is that tab's
    // own. Spotify chosen again sets none. The rows with two different tabs expect nothing but the
    // new tab.
    const struct Case {
        T current, chosen;
        TabChoice choice;
    } cases[] = {
        {T::library, T::library, {.tab = T::library, .clearFolder = true}},
        {T::myPlaylists, T::myPlaylists, {.tab = T::myPlaylists, .clearPlaylist = true}},
        {T::appleMusic, T::appleMusic, {.tab = T::appleMusic, .clearAppleMusicPlaylist = true}},
        {T::spotify, T::spotify, {.tab = T::spotify}},
        {T::library, T::myPlaylists, {.tab = T::myPlaylists}},
        {T::myPlaylists, T::library, {.tab = T::library}},
        {T::appleMusic, T::spotify, {.tab = T::spotify}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chooseTab(c.current, c.chosen), c.choice) << int(c.current) << "→" << int(c.chosen);
}

TEST(LibraryScreenRules, TheRailSitsBesideFrom900WideAboveBelowAndNowhereWhenEmbeddedOnALargerWindow)
{
    using W = ui::WindowClass;
    // The first two rows stand on either side of the width limit, 900 and 899. A width of 1200
    // gives no rail without a room or without a user. The embedded rows turn on the window class:
    // none for medium, a horizontal rail for phone.
    const struct Case {
        bool embedded, inRoom, hasUser;
        W windowClass;
        double width;
        RailPlacement placement;
    } cases[] = {
        {false, true, true, W::expanded, 900, RailPlacement::vertical},
        {false, true, true, W::medium, 899, RailPlacement::horizontal},
        {false, false, true, W::expanded, 1200, RailPlacement::none},
        {false, true, false, W::expanded, 1200, RailPlacement::none},
        {true, true, true, W::medium, 700, RailPlacement::none},
        {true, true, true, W::phone, 390, RailPlacement::horizontal},
    };
    for (const Case& c : cases)
        EXPECT_EQ(railPlacement(c.embedded, c.inRoom, c.hasUser, c.windowClass, c.width), c.placement)
            << c.embedded << c.inRoom << c.hasUser << int(c.windowClass) << " " << c.width;
}

} // namespace
} // namespace library_screen_rules_test
} // namespace fc::screens
