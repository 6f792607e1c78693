// The shapes of large library values made on a worker: only the value asked for last is ever
// shared, whatever order the runs end in, and its folder-art index comes with it.
#include "screens/library/library_shape_preparer.h"
#include "ui/art/folder_art.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

using namespace fc;
using namespace fc::protocol;

namespace {

// `songs` unfiled songs and one empty folder, "w", named `folderName`.
Ptr<Library> shapedLibrary(int songs, const std::string& folderName)
{
    PtrList<Folder> folders{std::make_shared<const Folder>(Folder::Fields{.id = "w", .userId = "u", .name = folderName})};
    PtrList<Track> tracks;
    for (int i = 0; i < songs; ++i)
        tracks.push_back(std::make_shared<const UploadTrack>(
            UploadTrack::Fields{.id = "s" + std::to_string(i), .userId = "u", .blobSha = "0", .title = "Song " + std::to_string(i)}));
    return std::make_shared<const Library>(Library({.userId = "u", .folders = std::move(folders), .tracks = std::move(tracks)}));
}

} // namespace

TEST(LibraryShapePreparer, SharesOnlyTheShapeOfTheValueAskedForLastWithItsArtIndex)
{
    EXPECT_FALSE(screens::shapesOnWorker(*shapedLibrary(100, "Moon River"))) << "a small library is shaped at once";
    const Ptr<Library> first = shapedLibrary(6000, "Moon River");
    const Ptr<Library> renamed = shapedLibrary(6000, "Blue Notes");
    ASSERT_TRUE(screens::shapesOnWorker(*first));

    screens::LibraryShapePreparer preparer;
    QSignalSpy prepared(&preparer, &screens::LibraryShapePreparer::prepared);
    preparer.prepare(first);
    EXPECT_TRUE(preparer.busy());
    EXPECT_FALSE(screens::holdsLibraryShape(first)) << "not before the worker is done";
    preparer.prepare(renamed); // a newer value arrives while the first is shaped
    ASSERT_TRUE(QTest::qWaitFor([&] { return !preparer.busy(); }, 5000));
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(prepared.count(), 1) << "the older run's end is not announced";
    EXPECT_FALSE(screens::holdsLibraryShape(first));
    ASSERT_TRUE(screens::holdsLibraryShape(renamed));
    EXPECT_EQ(screens::sharedLibraryShape(renamed)->folder("w")->name(), "Blue Notes");
    EXPECT_EQ(screens::sharedLibraryShape(renamed)->tracks().size(), 6000u);
    const std::optional<ui::FolderArtSpec> art = ui::folderArtIndex(renamed)->autoSpecFor(QStringLiteral("w"));
    ASSERT_TRUE(art.has_value());
    EXPECT_EQ(art->glyph, QStringLiteral("BN")) << "the index is of the renamed value";

    // Asked again for a value already shared: nothing runs. Dropped while under way: nothing is kept.
    preparer.prepare(renamed);
    EXPECT_FALSE(preparer.busy());
    const Ptr<Library> dropped = shapedLibrary(5000, "Late Night");
    preparer.prepare(dropped);
    preparer.prepare(nullptr);
    EXPECT_FALSE(preparer.busy());
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(prepared.count(), 1);
    EXPECT_FALSE(screens::holdsLibraryShape(dropped));
    EXPECT_TRUE(screens::holdsLibraryShape(renamed));
}
