// Numbered file names, sort orders for moves, direction isolation and operations on songs of any kind.
#include "protocol/json_fields.h"
#include "util/library/bidi.h"
#include "util/library/reorder_sort.h"
#include "util/library/track_ext.h"
#include "util/library/track_naming.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numeric>

using namespace fc::protocol;

// Splits a name into leading digits, a hyphen and a title, and expects the name back whole when
// any of these does not fit.
TEST(OrderedFilename, SplitsNumberedNames)
{
    // Only the first hyphen divides, so "2023-01-05 Tango.mp3" gives 2023 and "01-05 Tango.mp3".
    // Spaces around the title go, even those before the extension. The number has to fit a signed
    // 64-bit integer: 9223372036854775807 is taken, one more is not.
    const struct {
        const char* fileName;
        const char* displayName;
        std::optional<std::int64_t> order;
    } cases[] = {
        {"03 - Waltz.mp3", "Waltz.mp3", 3},
        {"7-Rumba.m4a", "Rumba.m4a", 7},
        {"2023-01-05 Tango.mp3", "01-05 Tango.mp3", 2023},
        {"03 - Waltz", "Waltz", 3},
        {"12  -   Slow Fox  .flac", "Slow Fox.flac", 12},
        {"0009 - a.b.ogg", "a.b.ogg", 9},
        {"9223372036854775807 - Max.mp3", "Max.mp3", std::numeric_limits<std::int64_t>::max()},
        // kept unchanged, without number
        {"Waltz.mp3", "Waltz.mp3", std::nullopt},
        {"12 - .mp3", "12 - .mp3", std::nullopt},
        {"9223372036854775808 - Too big.mp3", "9223372036854775808 - Too big.mp3", std::nullopt},
        {"03 Waltz.mp3", "03 Waltz.mp3", std::nullopt},
        {"A1 - Side.mp3", "A1 - Side.mp3", std::nullopt},
        {"\u0663 - Arabic digit.mp3", "\u0663 - Arabic digit.mp3", std::nullopt},
        {"03 - Waltz\n.mp3", "03 - Waltz\n.mp3", std::nullopt}, // the title may not hold a line break
        {".mp3", ".mp3", std::nullopt},
        {"", "", std::nullopt},
    };
    for (const auto& c : cases) {
        // The names hold non-ASCII text such as the Arabic digit, so they are read as UTF-8.
        const fc::ParsedTrackName parsed = fc::parseOrderedFilename(QString::fromUtf8(c.fileName));
        EXPECT_EQ(parsed.displayName, QString::fromUtf8(c.displayName)) << c.fileName;
        EXPECT_EQ(parsed.order, c.order) << c.fileName;
    }
}

TEST(ReorderSortOrder, MidpointsAndEnds)
{
    // The target index counts in the list with the moved item taken out: moving 0 to 2 in {1, 2,
    // 3, 4} leaves {2, 3, 4} and lands between 3 and 4, at 3.5. The ends take the first order
    // minus 1 or the last plus 1, and a lone item gets 1.0. At 1e17 adding or subtracting 1
    // changes nothing in a double, so there is no answer there.
    const struct {
        const char* what;
        int from;
        std::vector<double> orders;
        int to;
        std::optional<double> result;
    } cases[] = {
        {"down between 3 and 4", 0, {1, 2, 3, 4}, 2, 3.5},
        {"to the front", 3, {1, 2, 3, 4}, 0, 0.0},
        {"past the end is clamped", 1, {1, 2, 3, 4}, 9, 5.0},
        {"negative target is clamped", 2, {1, 2, 3, 4}, -3, 0.0},
        {"to the last place", 0, {1, 2, 3, 4}, 3, 5.0},
        {"alone in its list", 0, {7.5}, 1, 1.0},
        {"no move", 2, {1, 2, 3, 4}, 2, std::nullopt},
        {"from past the end", 4, {1, 2, 3, 4}, 0, std::nullopt},
        {"from before the start", -1, {1, 2, 3, 4}, 0, std::nullopt},
        {"empty list", 0, {}, 1, std::nullopt},
        {"tight but distinct neighbours", 0, {5, 1, 1.5}, 1, 1.25},
        // no number lies strictly between the neighbours: the caller has to renumber
        {"equal neighbours", 0, {9, 2, 2, 3}, 1, std::nullopt},
        {"out-of-order neighbours", 0, {9, 3, 2}, 1, std::nullopt},
        {"adjacent doubles", 0, {9, 1.0, std::nextafter(1.0, 2.0)}, 1, std::nullopt},
        {"front of a huge order", 1, {1e17, 0}, 0, std::nullopt},
        {"end of a huge order", 0, {0, 1e17}, 1, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fc::reorderSortOrder(c.from, c.orders, c.to), c.result) << c.what;
}

TEST(ReorderSortOrder, RepeatedMovesIntoOneGapNeverTie)
{
    // Moving the last song between the first two again and again halves the gap each time. Once
    // no double fits between them any more the answer must be none, never a copy of a neighbour.
    std::vector<double> orders{1.0, 2.0, 3.0};
    int moves = 0;
    // Index 2 is the last song and 1 the place between the first two; the loop ends when the
    // function returns none.
    while (auto order = fc::reorderSortOrder(2, orders, 1)) {
        // Both comparisons are strict, as an order equal to a neighbour's would leave their places
        // undecided.
        ASSERT_GT(*order, orders[0]);
        ASSERT_LT(*order, orders[1]);
        // The old second song becomes the last, ready to be moved next, so the gap shrinks from 1
        // to 0.5, 0.25 and so on.
        orders = {orders[0], *order, orders[1]};
        // Ends the test should the function go on returning orders for ever.
        ASSERT_LT(++moves, 100);
    }
    // Doubles just above 1.0 lie 2^-52 apart, which leaves room for about 52 halvings; a much
    // smaller count would mean giving up too early.
    EXPECT_GT(moves, 40);
}

TEST(ReorderSortOrder, RenumberingPlacesTheItemWhereItWasDroppedAndSendsOnlyChanges)
{
    using Changes = std::vector<std::pair<int, double>>;
    // Each change pairs an index in the list before the move with its new order, and the changes
    // come in the new sequence. Places are numbered from 1.0, and items that already hold their
    // number are left out. In the first row A, B, D, C get 1 to 4; A, B and D hold theirs already,
    // so only C at index 2 changes, to 4.0.
    const struct {
        const char* what;
        int from;
        std::vector<double> orders;
        int to;
        Changes changes;
    } cases[] = {
        // D dropped between B and C, which both hold 2.0: A B D C.
        {"between two equal orders", 3, {1, 2, 2, 3}, 2, {{2, 4.0}}},
        {"ties everywhere", 0, {2, 2, 2}, 2, {{1, 1.0}, {0, 3.0}}},
        {"to the front of a huge order", 1, {1e17, 0}, 0, {{1, 1.0}, {0, 2.0}}},
        {"past the end is clamped", 0, {5, 5}, 7, {{1, 1.0}, {0, 2.0}}},
        {"no move", 1, {2, 2}, 1, {}},
        {"from outside the list", 2, {2, 2}, 0, {}},
    };
    for (const auto& c : cases) {
        const Changes changes = fc::renumberedSortOrders(c.from, c.orders, c.to);
        EXPECT_EQ(changes, c.changes) << c.what;
        // Applied, the list sorts into the dropped order with no ties.
        std::vector<double> after = c.orders;
        for (const auto& [index, order] : changes)
            after[std::size_t(index)] = order;
        // Nothing was moved, so the list may keep its ties, as {2, 2} does, and the checks below
        // would fail on it.
        if (changes.empty())
            continue;
        std::vector<int> byOrder(after.size());
        std::iota(byOrder.begin(), byOrder.end(), 0);
        // The sort moves original indexes, not orders, so the result can be compared with the
        // expected sequence.
        std::stable_sort(byOrder.begin(), byOrder.end(), [&](int a, int b) { return after[a] < after[b]; });
        std::vector<int> expected;
        // Builds the expected sequence without the function under test: the other items in their
        // old sequence, then the moved one put in.
        for (int i = 0; i < int(c.orders.size()); ++i) {
            if (i != c.from)
                expected.push_back(i);
        }
        // The clamp uses the size without the moved item: for {5, 5} and target 7 it gives 1, the
        // last place.
        expected.insert(expected.begin() + std::clamp(c.to, 0, int(expected.size())), c.from);
        EXPECT_EQ(byOrder, expected) << c.what;
        // Looks for a neighbouring pair that does not strictly rise; finding none proves there are
        // no ties, which the stable sort alone would hide.
        EXPECT_EQ(std::adjacent_find(byOrder.begin(), byOrder.end(), [&](int a, int b) { return after[a] >= after[b]; }),
                  byOrder.end())
            << c.what;
    }
}

TEST(Bidi, IsolatesNonEmptyText)
{
    // Empty text stays empty; a pair of bare isolate marks would make it look non-empty to later
    // checks.
    EXPECT_EQ(fc::bidiIsolate(QString()), QString());
    EXPECT_EQ(fc::bidiIsolate(QStringLiteral("\u05D5\u05D5")), QStringLiteral("\u2068\u05D5\u05D5\u2069"));
    EXPECT_EQ(fc::bidiIsolateValue(128), QStringLiteral("\u2068" "128 BPM\u2069"));
    // The minus sign has to stay inside the isolate with its number, or right-to-left text could
    // move it to the other side.
    EXPECT_EQ(fc::bidiIsolateValue(-5), QStringLiteral("\u2068-5 BPM\u2069"));
}

namespace {

// Returned by value, so a test can change its copy freely. There is no manual tempo here; the
// tests that need one set it.
UploadTrack::Fields uploadFields()
{
    return {.id = "t1",
            .userId = "u1",
            .folderId = "f1",
            .sortOrder = 4.0,
            .blobSha = "abc",
            .title = "Moon River",
            .artist = "Band",
            .durationMs = 180000,
            .detectedBpm = 90.0,
            .coverUrl = "https://c/1",
            .createdAt = 11};
}

// Every kind, built with the same shared fields.
PtrList<Track> oneOfEachKind()
{
    // The YouTube song carries a manual tempo of 0.0, a value that is present though zero, so a
    // copy has to tell it from a missing one.
    const auto f = uploadFields();
    return {
        std::make_shared<const UploadTrack>(f),
        std::make_shared<const SpotifyTrack>(SpotifyTrack::Fields{.id = f.id, .userId = f.userId, .folderId = f.folderId,
                                                                  .sortOrder = f.sortOrder, .spotifyUri = "spotify:track:1",
                                                                  .title = f.title, .createdAt = f.createdAt}),
        std::make_shared<const YouTubeTrack>(YouTubeTrack::Fields{.id = f.id, .userId = f.userId, .folderId = f.folderId,
                                                                  .sortOrder = f.sortOrder, .youtubeVideoId = "vid",
                                                                  .title = f.title, .manualBpm = 0.0, .createdAt = f.createdAt}),
        std::make_shared<const AppleMusicTrack>(AppleMusicTrack::Fields{
            .id = f.id, .userId = f.userId, .folderId = f.folderId, .sortOrder = f.sortOrder,
            .appleMusicSongId = "am1", .storefront = "us", .title = f.title, .createdAt = f.createdAt}),
    };
}

} // namespace

TEST(TrackCommon, SourceBpmPrefersAnyManualValue)
{
    // A manual 0 wins over a detected 120: being set is what counts, not being above zero. That is
    // why the tempo steps treat such a song as having no tempo.
    const struct {
        std::optional<double> manual;
        std::optional<double> detected;
        std::optional<double> source;
    } cases[] = {
        {0.0, 120.0, 0.0},
        {96.0, 120.0, 96.0},
        {std::nullopt, 120.0, 120.0},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        auto fields = uploadFields();
        fields.manualBpm = c.manual;
        fields.detectedBpm = c.detected;
        EXPECT_EQ(fc::TrackCommon::sourceBpm(UploadTrack(fields)), c.source);
    }
}

TEST(TrackCommon, CopyKeepsKindAndEveryOtherField)
{
    using Change = fc::TrackCommon::FolderChange;
    for (const auto& track : oneOfEachKind()) {
        // Comparing the JSON forms covers the fields of each kind at once, including those that
        // only one kind has.
        const Json original = track->toJson();
        const std::string kind(track->source());

        const auto same = fc::TrackCommon::copyCommon(*track);
        EXPECT_EQ(same->toJson(), original) << kind;
        // The copy is a new object even when nothing changes.
        EXPECT_NE(same.get(), track.get());

        // A change that holds no folder moves the song to the top level, while leaving the change
        // out keeps its folder. The folderId key has to vanish, not turn into null.
        const auto topLevel = fc::TrackCommon::copyCommon(*track, Change{std::nullopt});
        Json expected = original;
        expected.erase("folderId");
        EXPECT_EQ(topLevel->toJson(), expected) << kind;
        EXPECT_EQ(topLevel->source(), track->source());

        // Folder and sort order change in one call; the other fields stay as they were.
        const auto moved = fc::TrackCommon::copyCommon(*track, Change{"f2"}, 1.5);
        expected = original;
        expected["folderId"] = "f2";
        expected["sortOrder"] = 1.5;
        EXPECT_EQ(moved->toJson(), expected) << kind;

        // Here the empty folder argument means no change, so "f1" has to survive while the order
        // becomes 0.25.
        const auto reordered = fc::TrackCommon::copyCommon(*track, std::nullopt, 0.25);
        expected = original;
        expected["sortOrder"] = 0.25;
        EXPECT_EQ(reordered->toJson(), expected) << kind;
    }
}
