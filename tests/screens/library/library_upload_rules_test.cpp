// Files brought into the library, without widgets: where a desktop drop lands among song rows and
// tiles, the notice about what was queued, and what the upload and busy chips show.
#include "screens/library/library_upload_rules.h"

#include <gtest/gtest.h>

#include <functional>

namespace fc::screens {
namespace library_upload_rules_test { // a batched build compiles this file with others
namespace {

// A row without a rectangle takes no part in the comparison, but its index still counts. A pointer
// below the last middle gives the row count, which means an append.
TEST(LibraryUploadRules, RowsTakeTheDropBeforeTheFirstRowWhoseMiddleIsBelowThePointer)
{
    // Three rows 50 high at 100, 150 and 200 (middles 125, 175, 225); the second is not laid out.
    const std::vector<std::optional<QRectF>> rows{QRectF(0, 100, 300, 50), std::nullopt, QRectF(0, 200, 300, 50)};
    struct Case {
        double y;
        int index;
    };
    // 126 has passed the first middle at 125. Row 1 has no rectangle to compare with, so the next
    // middle is 225 and the answer is 2, not 1. 224 and 226 lie on either side of that last middle
    // and give 2 and 3.
    for (const Case c : {Case{10, 0}, Case{124, 0}, Case{126, 2}, Case{180, 2}, Case{224, 2}, Case{226, 3}, Case{900, 3}})
        EXPECT_EQ(trackInsertIndexInRows(rows, c.y), c.index) << "y " << c.y;
    EXPECT_EQ(trackInsertIndexInRows({}, 50), 0);
}

TEST(LibraryUploadRules, TheGridRoundsToTheNearerEdgeOfATileAndSkipsThePlaceholder)
{
    // Four columns of 160: a column every 168, a row every 160 + 60 + 8 = 228.
    const LibraryGridGeometry grid{4, 160};
    // Tile 1 spans 168 to 328, so its middle is 248. The answer flips at one and a half strides,
    // 1.5 * 168 = 252, which is 4 px further right because half the gap belongs to each neighbour.
    // Hence the probes at 3 px (251, before) and 5 px (253, after).
    const double middleOf1 = 168 + 80;
    struct Case {
        const char* what;
        QPointF point;
        std::optional<int> phantom;
        int count;
        int index;
    };
    // The raw index is row * 4 + the rounded column. At y 230 the row is 230 / 228 = 1, so column
    // 0 gives 4, the same index as the end of the first row. Placeholder 1 lies before raw index 2
    // and brings it down to 1, while placeholder 3 leaves it at 2. At y 1140 the row is 5, and the
    // raw 20 is cut to the 6 songs.
    const Case cases[] = {
        {"5 px right of tile 1's middle: after it", {middleOf1 + 5, 10}, std::nullopt, 10, 2},
        {"3 px right of it: before it", {middleOf1 + 3, 10}, std::nullopt, 10, 1},
        {"beyond the last column: the row's end", {4 * 168 + 60, 10}, std::nullopt, 10, 4},
        {"second row, first column", {20, 230}, std::nullopt, 10, 4},
        {"above and left of the grid", {-30, -5}, std::nullopt, 10, 0},
        {"the placeholder before the point counts one less", {middleOf1 + 5, 10}, 1, 10, 1},
        {"a placeholder after it changes nothing", {middleOf1 + 5, 10}, 3, 10, 2},
        {"clamped to the songs", {20, 5 * 228}, std::nullopt, 6, 6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(trackInsertIndexInGrid(c.point, grid, c.phantom, c.count), c.index) << c.what;
    // The geometry comes from the grid's own rule: both agree on the columns.
    const LibraryGridGeometry geometry = libraryGridGeometry(1000, 168);
    const double stride = geometry.tileWidth + 8;
    // Half a tile plus 5 px is just past half a stride (half a tile plus 4), so the point rounds
    // to the far edge of tile 1 whatever width the rule chose. With 50 songs the upper limit plays
    // no part.
    EXPECT_EQ(trackInsertIndexInGrid({stride + geometry.tileWidth / 2 + 5, 1}, geometry, std::nullopt, 50), 2);
}

TEST(LibraryUploadRules, TheQueuedNoticeNamesAnotherFolder)
{
    EXPECT_EQ(queuedUploadsText(1, std::nullopt), QStringLiteral("Queued 1 upload."));
    EXPECT_EQ(queuedUploadsText(2, QStringLiteral("Tango")), QStringLiteral("Queued 2 uploads into Tango."));
    // Extensions are listed without their dot.
    EXPECT_TRUE(libraryUploadExtensions().contains(QStringLiteral("flac")));
}

TEST(LibraryUploadRules, TheUploadChipFollowsTheQueue)
{
    const auto job = [](const char* name) { return std::make_shared<UploadJob>(UploadJob{.name = QString::fromLatin1(name)}); };
    using Look = UploadChipLook;
    using Mark = UploadChipMark;
    struct Case {
        const char* what;
        UploadQueueState state;
        UploadChipView view;
    };
    const auto make = [](const std::function<void(UploadQueueState&)>& fill) {
        UploadQueueState state;
        fill(state);
        return state;
    };
    // The running number is completed + failed + 1: 0 + 0 + 1 gives "1 / 3", 1 + 1 + 1 gives "3 /
    // 3". Duplicates are part of completed, so 3 completed with 1 duplicate still reads "3 of 3".
    // The error look follows lastError and not the failed count, and the first flag (retry) needs
    // both that error and a failed job.
    const Case cases[] = {
        {"nothing yet", {}, {}},
        {"the first of three", make([&](UploadQueueState& s) {
             s.pending = {job("b.mp3")};
             s.active = job("a.mp3");
             s.total = 3;
         }),
         {Look::surface, Mark::spinner, QStringLiteral("Uploading 1 / 3 · a.mp3"), false, false}},
        {"after one failed, a nameless file", make([&](UploadQueueState& s) {
             s.active = job("");
             s.completed = 1;
             s.failed = 1;
             s.total = 3;
         }),
         {Look::surface, Mark::spinner, QStringLiteral("Uploading 3 / 3"), false, false}},
        {"all done, one duplicate", make([](UploadQueueState& s) {
             s.completed = 3;
             s.duplicates = 1;
             s.total = 3;
         }),
         {Look::surface, Mark::check, QStringLiteral("Uploaded 3 of 3 · 1 already in library"), false, true}},
        {"one failed, its error dismissed", make([&](UploadQueueState& s) {
             s.failedJobs = {job("a.mp3")};
             s.completed = 2;
             s.failed = 1;
             s.total = 3;
         }),
         {Look::surface, Mark::check, QStringLiteral("Uploaded 2 of 3 · 1 failed"), false, true}},
        {"one failed twice", make([&](UploadQueueState& s) {
             s.failedJobs = {job("a.mp3")};
             s.completed = 2;
             s.failed = 1;
             s.total = 3;
             s.lastError = QStringLiteral("Failed to upload a.mp3: boom");
         }),
         {Look::error, Mark::error, QStringLiteral("Failed to upload a.mp3: boom"), true, true}},
        {"an error with nothing to retry", make([](UploadQueueState& s) { s.lastError = QStringLiteral("Sign in again"); }),
         {Look::error, Mark::error, QStringLiteral("Sign in again"), false, true}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(uploadChipView(c.state), c.view) << c.what << ": " << uploadChipView(c.state).text.toStdString();
}

TEST(LibraryUploadRules, TheBusyChipShowsWhileBusyWithItsProgressText)
{
    LibraryOpStatus status;
    EXPECT_EQ(busyChipView(status), BusyChipView{});
    status.busy = true;
    EXPECT_EQ(busyChipView(status), (BusyChipView{true, QString()}));
    status.progress = QStringLiteral("Syncing…");
    EXPECT_EQ(busyChipView(status), (BusyChipView{true, QStringLiteral("Syncing…")}));
    // The progress text is still set here. The chip must go by busy alone, or a finished operation
    // would leave its last text standing.
    status.busy = false;
    EXPECT_EQ(busyChipView(status), BusyChipView{});
}

} // namespace
} // namespace library_upload_rules_test
} // namespace fc::screens
