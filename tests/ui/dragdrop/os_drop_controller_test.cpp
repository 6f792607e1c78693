// The desktop drop controller: capture of dragged items, hover, and the pending drop's generations.
#include "ui/dragdrop/os_drop_controller.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace fc::ui;

namespace {

// The folder flag comes first and the name second. Expected items are built through these two
// helpers, so a wrong type fails a comparison just as a wrong name does.
OsDropItem file(const QString& name) { return {false, name}; }
OsDropItem dir(const QString& name) { return {true, name}; }

// Names count from 1, so files(3).mid(1) is f2 and f3: what is left of a drop of three once its
// first item has arrived.
OsDropItems files(int n)
{
    OsDropItems items;
    for (int i = 1; i <= n; ++i)
        items.append(file(QStringLiteral("f%1").arg(i)));
    return items;
}

} // namespace

TEST(OsDropCaptureTest, FoldersAreLookedUpOnlyAmongTheFirstTwelve)
{
    QStringList paths;
    for (int i = 1; i <= 20; ++i)
        paths << QStringLiteral("/music/%1.mp3").arg(i);
    paths[1] = QStringLiteral("/music/Album.v2/");  // a folder among the first 12 keeps its full name
    paths[14] = QStringLiteral("/music/Late.folder"); // the 15th is a folder, but is never looked up
    QStringList asked;
    // The predicate notes each path it is asked about. The test can then compare which lookups
    // were made and in what order, not just their results.
    const auto isDir = [&](const QString& path) {
        asked << path;
        return path.contains(QStringLiteral("Album")) || path.contains(QStringLiteral("Late"));
    };
    const OsDropItems items = captureOsDropHoverItems(paths, isDir);
    ASSERT_EQ(items.size(), 20);
    EXPECT_EQ(items[0], file(QStringLiteral("1")));
    EXPECT_EQ(items[1], dir(QStringLiteral("Album.v2")));
    // The predicate would call this path a folder, but index 14 lies past the lookups. It is taken
    // for a file and loses its last suffix, so Late.folder becomes Late.
    EXPECT_EQ(items[14], file(QStringLiteral("Late")));
    // One lookup for each of the leading paths, in their order and with the text untouched: the
    // trailing slash of the album is still there when the predicate sees it.
    EXPECT_EQ(asked, paths.mid(0, kOsDropTypeLookups));
    EXPECT_TRUE(captureOsDropHoverItems({}).isEmpty());
}

TEST(OsDropCaptureTest, RealFileSystemFollowsLinksAndTreatsFailuresAsFiles)
{
    QTemporaryDir root;
    QDir(root.path()).mkpath(QStringLiteral("Waltzes.2024"));
    QFile::link(root.filePath(QStringLiteral("Waltzes.2024")), root.filePath(QStringLiteral("link.d")));
    // Without a predicate the disk is asked. The link resolves to a folder and so keeps its ".d",
    // while gone.flac was not created, so its failed lookup makes it a file and the suffix is cut.
    const OsDropItems items = captureOsDropHoverItems(
        {root.filePath(QStringLiteral("Waltzes.2024")), root.filePath(QStringLiteral("link.d")), root.filePath(QStringLiteral("gone.flac"))});
    EXPECT_EQ(items, (OsDropItems{dir(QStringLiteral("Waltzes.2024")), dir(QStringLiteral("link.d")), file(QStringLiteral("gone"))}));
}

TEST(OsDropControllerTest, HoverNotifiesOnlyOnChangeAndReleaseOutlivesExit)
{
    OsDropController c;
    QSignalSpy spy(&c, &OsDropController::changed);
    c.enter(files(2), {2, {}});
    // Entering may notify more than once, so only a lower bound is checked. The spy is then
    // cleared so that the exact count after the next moves starts from zero.
    EXPECT_GE(spy.size(), 1);
    spy.clear();
    c.update({2, {}}); // the same insert position: nothing to redraw
    EXPECT_TRUE(spy.isEmpty());
    c.update({3, {}});
    EXPECT_EQ(spy.size(), 1);
    // The gap's fields are its items, whether it is pending and whether it is visible. A hover
    // gives a visible gap that is not pending.
    EXPECT_EQ(c.gapAt(3), (OsDropGap{files(2), false, true}));
    EXPECT_EQ(c.phantomIndex(2), 2); // clamped to the list

    // Leaving ends the hover but keeps the last position and items, because the release may be
    // handled after the exit. Clearing them here would lose the drop.
    c.exit();
    EXPECT_TRUE(c.hover().isEmpty());
    EXPECT_FALSE(c.gapAt(3).visible);
    const OsDropRelease release = c.release();
    EXPECT_EQ(release.insertIndex, 3);
    EXPECT_EQ(release.items, files(2));
    // A release hands the stored drop over once: the items are gone afterwards, and a second
    // release has no insert index.
    EXPECT_TRUE(c.lastItems().isEmpty());
    EXPECT_FALSE(c.release().insertIndex);

    c.update({std::nullopt, QStringLiteral("folder-1")}); // over a folder: no hover phantom
    EXPECT_FALSE(c.phantomIndex(5));
}

TEST(OsDropControllerTest, PendingDropLifecycle)
{
    OsDropController c;
    // Each step acts on the controller and then checks (insert index + consumed, remaining items),
    // or no pending drop.
    struct Step {
        const char* what;
        std::function<void()> act;
        std::optional<std::pair<int, OsDropItems>> expected;
    };
    // The steps capture these by reference, so that a later step can name the generation an
    // earlier one was given.
    int gen1 = 0, gen2 = 0;
    // The steps share one controller, and each starts from what the one before left, so their
    // order matters. After a begin at 0 with four files, one arrival consumes f1 and one failure
    // removes f2 without moving the gap, which leaves f3 and f4 at place 1.
    const Step steps[] = {
        {"begin with three", [&] { gen1 = c.beginPending(4, files(3)); }, std::pair{4, files(3)}},
        {"one arrives: the gap moves down", [&] { c.consumeArrivals(1); }, std::pair{5, files(3).mid(1)}},
        {"zero and negative counts are ignored", [&] { c.consumeArrivals(0); c.consumeArrivals(-2); }, std::pair{5, files(3).mid(1)}},
        {"two more end it", [&] { c.consumeArrivals(2); }, std::nullopt},
        {"a second begin replaces", [&] { gen1 = c.beginPending(1, files(2)); gen2 = c.beginPending(0, files(4)); }, std::pair{0, files(4)}},
        {"a stale clean-up leaves it", [&] { c.clearPending(gen1); c.dropOnePending(gen1); }, std::pair{0, files(4)}},
        {"first arrived, then one fails", [&] { c.consumeArrivals(1); c.dropOnePending(gen2); },
         std::pair{1, OsDropItems{file("f3"), file("f4")}}},
        {"reshape keeps the generation", [&] { c.reshapePending(2, files(1)); }, std::pair{2, files(1)}},
        {"dropping the last one ends it", [&] { c.dropOnePending(gen2); }, std::nullopt},
        {"empty drop still shows a gap", [&] { c.beginPending(6, {}); }, std::pair{6, OsDropItems{}}},
        {"the current generation clears", [&] { c.clearPending(c.generation()); }, std::nullopt},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        if (!step.expected) {
            EXPECT_EQ(c.pending(), nullptr);
            continue;
        }
        // Stops the test here when there is no pending drop, since the next checks dereference the
        // pointer.
        ASSERT_NE(c.pending(), nullptr);
        // The insert index stays where the drop was made and the consumed count grows with the
        // arrivals, so their sum is where the gap is now: 4 + 1 = 5 after the first arrival.
        EXPECT_EQ(c.pending()->insertIndex() + c.pending()->consumed(), step.expected->first);
        EXPECT_EQ(c.pending()->remainingItems(), step.expected->second);
        const OsDropGap gap = c.gapAt(step.expected->first);
        EXPECT_TRUE(gap.visible && gap.pending);
    }
    // The first begin is generation 1 and the two in the replacing step are 2 and 3. Ending a drop
    // does not restart the count; if it did, a late clean-up could match a newer drop.
    EXPECT_EQ(gen2, 3);
}

TEST(OsDropControllerTest, PhantomIndexFollowsScopeAndArrivals)
{
    OsDropController c;
    c.beginPending(7, files(3), {}, QStringLiteral("folder-a"));
    c.consumeArrivals(2);
    EXPECT_EQ(c.phantomIndex(5, QStringLiteral("folder-a")), 5);
    // Two of the three have arrived, so the gap is at 7 + 2 = 9. The list of 5 above clamps it to
    // 5, and another folder gets no phantom at all.
    EXPECT_EQ(c.phantomIndex(20, QStringLiteral("folder-a")), 9);
    EXPECT_FALSE(c.phantomIndex(20, QStringLiteral("folder-b")));
    EXPECT_EQ(c.phantomItems(), files(3).mid(2));
    c.enter({}, {1, {}}); // a hover wins over the pending drop
    EXPECT_EQ(c.phantomIndex(20), 1);
    EXPECT_EQ(c.gapAt(1), (OsDropGap{{}, false, true}));
}

TEST(OsDropControllerTest, SettleActsOnlyOnTheDropItMeasured)
{
    OsDropController c;
    c.beginPending(0, files(4), {QStringLiteral("old")});
    // Kept across the following calls, so that it can stand for a measurement made before the drop
    // changed.
    const auto measured = c.pending();
    // Ids known when the drop began are left out and repeated ones count once: of the four entries
    // only n1 and n2 are new.
    EXPECT_EQ(measured->arrivedAmong({QStringLiteral("old"), QStringLiteral("n1"), QStringLiteral("n1"), QStringLiteral("n2")}), 2);
    c.settleArrivals(2, measured);
    EXPECT_EQ(c.pending()->consumed(), 2);
    c.settleArrivals(3, measured); // measured on a drop that has since changed
    EXPECT_EQ(c.pending()->consumed(), 2);
    // The count is the total arrived, not an addition: -1 is held to 0 rather than making 2 into
    // 1. The 9 below covers all four items and so ends the drop.
    c.settleArrivals(-1, c.pending());
    EXPECT_EQ(c.pending()->consumed(), 0);
    c.settleArrivals(9, c.pending());
    EXPECT_EQ(c.pending(), nullptr);
}

TEST(OsDropGapRowsTest, ShowsThreeRowsAndCountsTheRest)
{
    EXPECT_EQ(osDropGapRows(files(5)).shown, files(3));
    EXPECT_EQ(osDropGapRows(files(5)).more, 2);
    EXPECT_EQ(osDropGapRows(files(3)).more, 0);
    // An empty drop still gets one row, a file without a name, so that the gap has a height to
    // show.
    EXPECT_EQ(osDropGapRows({}).shown, (OsDropItems{file({})}));
}

TEST(OsDropFolderAtTest, FirstContainingRectangleDecides)
{
    const QHash<QString, QRectF> rects{{QStringLiteral("a"), QRectF(0, 0, 100, 50)},
                                       {QStringLiteral("b"), QRectF(0, 50, 100, 50)},
                                       {QStringLiteral("c"), QRectF(0, 0, 300, 300)}};
    // An id without a rectangle gives none and is passed over; "gone" stands first in the list to
    // show that it does not stop the search.
    const auto rectFor = [&](const QString& id) -> std::optional<QRectF> {
        return rects.contains(id) ? std::optional(rects[id]) : std::nullopt;
    };
    // The order of this list decides, not that of the hash. The rectangle of c covers both a and
    // b, so it comes last and is reached only where neither of them contains the point. At (10,
    // 60) it would match, but the refusal of b has already ended the search.
    const QStringList ids{QStringLiteral("gone"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    const auto none = [](const QString&) { return false; };
    const auto refusesB = [](const QString& id) { return id == QLatin1String("b"); };
    struct Case {
        QPointF at;
        std::function<bool(const QString&)> excluded;
        std::optional<QString> expected;
    } cases[] = {
        {{0, 0}, none, QStringLiteral("a")},     // left and top edges belong to the rectangle
        {{100, 10}, none, QStringLiteral("c")},  // the right edge does not
        {{10, 50}, none, QStringLiteral("b")},   // the bottom edge of a is the top of b
        {{10, 60}, refusesB, std::nullopt},      // an excluded folder ends the search
        {{400, 10}, none, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(osDropFolderAt(ids, c.excluded, c.at, rectFor), c.expected) << c.at.x() << "," << c.at.y();
}
