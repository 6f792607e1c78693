// The dance-sort proposals made on a worker: only those of the library value asked for last are
// ever given out, whatever order the runs end in.
#include "screens/library/browse/dance_sort_preparer.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

using namespace fc;
using namespace fc::protocol;

namespace {

// A Waltz and a Tango folder at the top level and one unfiled song whose title marks `dance`.
Ptr<Library> danceSortLibrary(const char* title)
{
    PtrList<Folder> folders{
        std::make_shared<const Folder>(Folder::Fields{.id = "w", .userId = "u", .name = "Waltz"}),
        std::make_shared<const Folder>(Folder::Fields{.id = "t", .userId = "u", .name = "Tango"}),
    };
    PtrList<Track> tracks{std::make_shared<const UploadTrack>(
        UploadTrack::Fields{.id = title, .userId = "u", .blobSha = "0", .title = title})};
    return std::make_shared<const Library>(Library({.userId = "u", .folders = std::move(folders), .tracks = std::move(tracks)}));
}

} // namespace

TEST(DanceSortPreparer, GivesOutOnlyTheProposalsOfTheValueAskedForLast)
{
    screens::DanceSortPreparer preparer;
    QSignalSpy prepared(&preparer, &screens::DanceSortPreparer::prepared);
    const Ptr<Library> first = danceSortLibrary("Moon River (Waltz)");
    preparer.prepare(first);
    EXPECT_TRUE(preparer.busy());
    EXPECT_FALSE(preparer.suggestionsFor(first)) << "not before the worker is done";
    ASSERT_TRUE(prepared.wait(5000));
    ASSERT_TRUE(preparer.suggestionsFor(first));
    ASSERT_EQ(preparer.suggestionsFor(first)->size(), 1);
    EXPECT_EQ(preparer.suggestionsFor(first)->front().folderId, QStringLiteral("w"));

    // The same value again: nothing to do.
    preparer.prepare(first);
    EXPECT_FALSE(preparer.busy());

    // New values in a row: an earlier one's proposals are never given out, even when its run ends last.
    const Ptr<Library> second = danceSortLibrary("Por Una Cabeza (Tango)");
    const Ptr<Library> third = danceSortLibrary("Libertango - Tango");
    prepared.clear();
    preparer.prepare(second);
    EXPECT_FALSE(preparer.suggestionsFor(first)) << "the shown value changed";
    EXPECT_FALSE(preparer.suggestionsFor(second));
    preparer.prepare(third);
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(5000));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !preparer.busy(); }, 5000));
    EXPECT_EQ(prepared.count(), 1);
    for (const Ptr<Library>& other : {first, second})
        EXPECT_FALSE(preparer.suggestionsFor(other));
    ASSERT_TRUE(preparer.suggestionsFor(third));
    ASSERT_EQ(preparer.suggestionsFor(third)->size(), 1);
    EXPECT_EQ(preparer.suggestionsFor(third)->front().track->id(), "Libertango - Tango");
    EXPECT_EQ(preparer.suggestionsFor(third)->front().folderId, QStringLiteral("t"));
    EXPECT_FALSE(preparer.suggestionsFor(nullptr));
}
