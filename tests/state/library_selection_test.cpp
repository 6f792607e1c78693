// The library screen's selection: mode, toggling, resolving against a library, settling after a bulk action.
#include "state/library_bulk_result.h"
#include "state/library_selection.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace fc::protocol;
using fc::LibrarySelection;
using Ids = std::vector<std::string>;

namespace {

// Checks how a LibrarySelection keeps song ids apart from the library they come from. Toggles edit
// the set of ids, resolve looks them up in whatever library it is handed, and settle takes a
// LibraryBulkResult and reduces the set to the songs that failed. Mode and ids share one changed
// signal, so the tests count its emissions as closely as the state. The small builders make tracks
// and libraries that differ only in id and title.
Ptr<Track> song(const char* id, const char* title = "Song")
{
    return std::make_shared<const UploadTrack>(UploadTrack::Fields{.id = id, .userId = "u", .blobSha = "0", .title = title});
}

Library library(PtrList<Track> tracks)
{
    return Library({.userId = "u", .tracks = std::move(tracks)});
}

Ids idsOf(const PtrList<Track>& tracks)
{
    Ids ids;
    for (const auto& t : tracks)
        ids.push_back(t->id());
    return ids;
}

} // namespace

TEST(LibrarySelection, EnterAndExitNotifyAsTheModeChanges)
{
    LibrarySelection selection;
    QSignalSpy changed(&selection, &LibrarySelection::changed);

    selection.enter();
    EXPECT_TRUE(selection.active());
    EXPECT_EQ(changed.count(), 1);
    selection.enter(); // already on: silent
    EXPECT_EQ(changed.count(), 1);

    selection.toggle("a");
    selection.exit();
    EXPECT_FALSE(selection.active());
    EXPECT_EQ(selection.count(), 0);
    // Enter, toggle and exit make three: exit clears the ids and leaves the mode under a single
    // signal.
    EXPECT_EQ(changed.count(), 3);
    selection.exit(); // already off: still notifies
    EXPECT_EQ(changed.count(), 4);
}

TEST(LibrarySelection, ToggleAndToggleAll)
{
    LibrarySelection selection;
    QSignalSpy changed(&selection, &LibrarySelection::changed);

    selection.toggle("a");
    selection.toggle("x");
    selection.toggle("x");
    EXPECT_EQ(selection.selectedIds(), Ids{"a"});
    EXPECT_FALSE(selection.active()); // toggling never enters the mode

    // The steps run on one selection, so each row starts from the result of the row before, the
    // first from {"a"}. A list whose ids are all selected is removed, otherwise the missing ones
    // are added. In the second row the repeated b must not flip back on.
    const struct {
        Ids toggled;
        Ids selectedAfter;
    } steps[] = {
        {{"a", "b"}, {"a", "b"}}, // a already selected: both selected
        {{"b", "a", "b"}, {}}, // all selected: all removed
        {{"a", "b"}, {"a", "b"}},
        {{}, {"a", "b"}}, // empty list: nothing changes
        {{"c"}, {"a", "b", "c"}},
        {{"a", "c"}, {"b"}}, // other selected songs stay
    };
    // Starts at the 3 signals of the single toggles above, so the first step expects 4.
    int notifications = changed.count();
    for (const auto& step : steps) {
        selection.toggleAll(step.toggled);
        EXPECT_EQ(selection.selectedIds(), step.selectedAfter);
        EXPECT_EQ(changed.count(), ++notifications); // every call notifies, also the empty one
    }
    EXPECT_TRUE(selection.contains("b"));
    EXPECT_FALSE(selection.contains("a"));
}

TEST(LibrarySelection, ResolveFollowsTheLibrary)
{
    LibrarySelection selection;
    EXPECT_TRUE(selection.resolve(nullptr).empty());

    selection.toggle("c");
    selection.toggle("gone");
    selection.toggle("a");
    const Library before = library({song("a"), song("b"), song("c")});
    EXPECT_EQ(idsOf(selection.resolve(&before)), (Ids{"a", "c"})); // library order, unknown ids skipped

    // A delta replaces a's record and drops c: a stays selected by id, c is simply not resolved.
    const Library after = library({song("b"), song("a", "Renamed")});
    const auto resolved = selection.resolve(&after);
    ASSERT_EQ(idsOf(resolved), Ids{"a"});
    EXPECT_EQ(resolved.front()->title(), "Renamed");
    // Still a, c and gone: resolving does not prune ids, so count can exceed the number of
    // resolved songs.
    EXPECT_EQ(selection.count(), 3);
    EXPECT_EQ(selection.resolve(nullptr).size(), 0u);
}

TEST(LibrarySelection, SettleKeepsExactlyTheFailedSongs)
{
    const PtrList<Track> songs{song("s1"), song("s2"), song("s3"), song("s4"), song("s5")};

    LibrarySelection selection;
    selection.enter();
    selection.toggleAll(idsOf(songs));
    // This id is not part of the bulk result, and it is gone after settling too: settle replaces
    // the selection instead of subtracting the successes.
    selection.toggle("elsewhere");
    // Attached after the setup, so that only the signals of settle are counted.
    QSignalSpy changed(&selection, &LibrarySelection::changed);

    selection.settle(fc::LibraryBulkResult(songs, {songs[1], songs[4]},
                                           std::make_exception_ptr(std::runtime_error("HTTP 500"))));
    EXPECT_EQ(selection.selectedIds(), (Ids{"s2", "s5"}));
    EXPECT_TRUE(selection.active());
    EXPECT_EQ(changed.count(), 1);

    // With no failures nothing is left to retry, so the same call also ends the mode, again with
    // one signal.
    selection.settle(fc::LibraryBulkResult(songs, {}));
    EXPECT_EQ(selection.count(), 0);
    EXPECT_FALSE(selection.active());
    EXPECT_EQ(changed.count(), 2);
}

TEST(LibraryBulkResult, Counts)
{
    const PtrList<Track> songs{song("s1"), song("s2"), song("s3")};
    const fc::LibraryBulkResult result(songs, {songs[2]}, std::make_exception_ptr(std::runtime_error("x")));
    EXPECT_EQ(result.total(), 3);
    // Derived from the other two: 3 songs less 1 failed.
    EXPECT_EQ(result.succeeded(), 2);
    EXPECT_TRUE(result.lastError());
}
