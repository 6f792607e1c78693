// The browse view's rules without widgets: the grid's columns and tiles, rows or grid by width, the
// rows' density, the subtitle labels of songs and folders, the song grid's placeholder tile, held
// reorders and the folder drag's gap.
#include "screens/library/browse/library_browse_rules.h"

#include <QFont>
#include <QFontMetricsF>

#include <gtest/gtest.h>

namespace fc::screens {
namespace library_browse_rules_test { // a batched build compiles this file with others
namespace {

using protocol::Folder;
using protocol::Ptr;
using protocol::Track;
using protocol::UploadTrack;

// The labels without their direction isolates, as a reader sees them.
std::string plain(const QString& text)
{
    // Works on a copy, as remove changes the string in place. U+2068 opens a directional isolate
    // and U+2069 closes it. Tests that care where the isolates stand compare the raw string
    // instead.
    QString out = text;
    out.remove(QChar(0x2068));
    out.remove(QChar(0x2069));
    return out.toStdString();
}

// Builds an uploaded song with fixed identity and title. The arguments are artist, duration, then
// detected, manual and target tempo; an empty {} leaves that value unknown. The three tempos share
// one type, so swapping them compiles without a word.
Ptr<Track> song(std::optional<std::string> artist, std::optional<std::int64_t> durationMs, std::optional<double> detected,
                std::optional<double> manual, std::optional<double> target)
{
    return std::make_shared<const UploadTrack>(UploadTrack::Fields{.id = "s",
                                                                   .userId = "u",
                                                                   .folderId = std::nullopt,
                                                                   .sortOrder = 1,
                                                                   .blobSha = "0",
                                                                   .title = "Moon River",
                                                                   .artist = std::move(artist),
                                                                   .durationMs = durationMs,
                                                                   .detectedBpm = detected,
                                                                   .manualBpm = manual,
                                                                   .targetBpm = target});
}

// An unlocked top-level folder without sync data or target tempo. Tests change the fields they
// need before building a Folder from them.
Folder::Fields folderFields()
{
    return Folder::Fields{.id = "f", .userId = "u", .parentId = std::nullopt, .name = "Waltz", .sortOrder = 1};
}

// Columns stand 8 apart, so n columns in width w give tiles of (w - 8(n - 1)) / n. For 1000 and a
// wanted 168, six columns give 960 / 6 = 160, which is 8 off, while five give 193.6 and are
// farther away. Too little width still yields one column.
TEST(LibraryBrowseRules, TheGridTakesTheColumnsNearestTheWantedTile)
{
    const struct Case {
        double width, tile;
        int columns;
        double tileWidth;
    } cases[] = {
        {1000, 168, 6, 160}, {704, 168, 4, 170}, {984, 120, 8, 116}, {700, 320, 2, 346},
        {952, 168, 5, 184}, // 6 columns give 152: as far from 168 as 184, and a tie keeps 5
        {100, 168, 1, 100}, {0, 168, 1, 0},
    };
    for (const Case& c : cases) {
        const LibraryGridGeometry grid = libraryGridGeometry(c.width, c.tile);
        EXPECT_EQ(grid.columns, c.columns) << c.width << " " << c.tile;
        EXPECT_DOUBLE_EQ(grid.tileWidth, c.tileWidth) << c.width << " " << c.tile;
    }
    // A tile is 60 higher than it is wide: 160 gives 220, and a width of 0 leaves the 60.
    EXPECT_DOUBLE_EQ(libraryTileHeight(libraryGridGeometry(1000, 168).tileWidth), 220);
    EXPECT_DOUBLE_EQ(libraryTileHeight(libraryGridGeometry(0, 168).tileWidth), 60);
    // Not a number keeps one column rather than failing.
    EXPECT_EQ(libraryGridGeometry(std::nan(""), 168).columns, 1);
}

TEST(LibraryBrowseRules, RowsBelow720CompactUntilChosenAndTheCacheHoldsThreeGridRows)
{
    EXPECT_TRUE(libraryBrowseUsesGrid(720));
    // The limit includes 720 itself, and the width is a real number, so a fraction below it
    // already means rows.
    EXPECT_FALSE(libraryBrowseUsesGrid(719.5));
    EXPECT_EQ(effectiveRowDensity(std::nullopt), LibraryRowDensity::compact);
    EXPECT_EQ(effectiveRowDensity(LibraryRowDensity::comfortable), LibraryRowDensity::comfortable);
    EXPECT_DOUBLE_EQ(libraryRowHeight(LibraryRowDensity::compact), 56);
    EXPECT_DOUBLE_EQ(libraryRowHeight(LibraryRowDensity::comfortable), 66);
    // Three grid rows of 168 + 68 come to 708, which is below the floor of 800, so the floor
    // applies. At 280 the rows come to 1044 and exceed it.
    EXPECT_DOUBLE_EQ(libraryScrollCacheExtent(168), 800);
    EXPECT_DOUBLE_EQ(libraryScrollCacheExtent(280), (280 + 68) * 3);
}

TEST(LibraryBrowseRules, TempoDurationAndSyncLabels)
{
    // Tempos are shown as whole numbers: 119.6 becomes 120, and the half in 98.5 rounds up to 99.
    // Without a source tempo the arrow stays, which marks the number as a target.
    EXPECT_EQ(plain(bpmSubtitleLabel(119.6, 126)), "120 → 126 BPM");
    EXPECT_EQ(plain(bpmSubtitleLabel(std::nullopt, 126)), "→ 126 BPM");
    EXPECT_EQ(plain(bpmSubtitleLabel(98.5, std::nullopt)), "99 BPM");
    // Each number sits in its own isolate.
    EXPECT_EQ(bpmSubtitleLabel(119.6, 126), QStringLiteral("\u2068120\u2069 → \u2068126 BPM\u2069"));
    // A manual tempo wins over the detected one, and it comes back unrounded; rounding happens in
    // the label.
    EXPECT_EQ(trackSourceBpm(*song({}, {}, 98.5, 119.6, {})), 119.6);

    const struct {
        std::int64_t ms;
        const char* text;
    } durations[] = {{187'999, "03:07"}, {59'999, "00:59"}, {3'600'000, "1:00:00"}, {3'725'000, "1:02:05"}};
    for (const auto& d : durations)
        EXPECT_EQ(plain(trackSubtitle(*song({}, d.ms, {}, {}, {}), LibraryItemForm::row)), d.text);

    const std::int64_t now = 1'000'000'000;
    const struct {
        std::int64_t ago;
        const char* text;
    } syncs[] = {{59'000, "just now"}, {61 * 60'000, "1h ago"}, {86'400'000, "1d ago"}, {-5'000, "just now"}, {5 * 60'000, "5m ago"}};
    for (const auto& s : syncs)
        EXPECT_EQ(relativeSyncTime(now - s.ago, now).toStdString(), s.text) << s.ago;

    Folder::Fields locked = folderFields();
    locked.lockedSource = protocol::FolderLockedSource::spotify;
    locked.syncedAt = now - 59'000;
    EXPECT_EQ(lockedFolderStatus(Folder(locked), now), QStringLiteral("Synced just now"));
    // syncedAt is still set here, so this also shows that a failed sync takes precedence over the
    // time of the last good one.
    locked.syncState = protocol::FolderSyncState::error;
    EXPECT_EQ(lockedFolderStatus(Folder(locked), now), QStringLiteral("Sync failed — tap ⋯ to retry"));
    EXPECT_TRUE(lockedFolderStatusIsError(Folder(locked)));
    // A folder without a locked source has no sync status at all, which is different from an empty
    // text.
    EXPECT_EQ(lockedFolderStatus(Folder(folderFields()), now), std::nullopt);
}

TEST(LibraryBrowseRules, SongSubtitlesOrderTheirPartsByForm)
{
    const Ptr<Track> noArtist = song({}, 187'999, {}, 120, {});
    // A row puts the length first and a tile the tempo. An artist, when there is one, leads the
    // line in a row.
    EXPECT_EQ(plain(trackSubtitle(*noArtist, LibraryItemForm::row)), "03:07 · 120 BPM");
    EXPECT_EQ(plain(trackSubtitle(*noArtist, LibraryItemForm::tile)), "120 BPM · 03:07");
    // An empty artist counts as a missing one; otherwise the line would begin with a bare
    // separator.
    EXPECT_EQ(plain(trackSubtitle(*song(std::string(), 187'999, {}, 120, {}), LibraryItemForm::row)), "03:07 · 120 BPM");
    EXPECT_EQ(plain(trackSubtitle(*song(std::string("Ella"), 187'999, 98.5, {}, 126), LibraryItemForm::row)),
              "Ella · 03:07 · 99 → 126 BPM");
    // With nothing known the result is empty, without stray separators.
    EXPECT_EQ(trackSubtitle(*song({}, {}, {}, {}, {}), LibraryItemForm::row), QString());

    // An artist in right-to-left script or with a right-to-left override is one directional run:
    // the duration and tempo after it keep their order.
    const QString fsi(QChar(0x2068)), pdi(QChar(0x2069));
    // U+202E forces right-to-left display until it is closed. Left without an isolate, it would
    // also turn round the duration that follows.
    const QString overridden = QString(QChar(0x202E)) + QStringLiteral("evil live");
    // Compared raw, because plain() would strip the very isolates under test. The separator and
    // the duration have to stand after the closing one.
    EXPECT_EQ(trackSubtitle(*song(overridden.toStdString(), 187'999, {}, {}, {}), LibraryItemForm::row), fsi + overridden + pdi + " · 03:07");
    const QString hebrew = QStringLiteral("\u05D3\u05E0\u05D4");
    EXPECT_EQ(trackSubtitle(*song(hebrew.toStdString(), 187'999, {}, {}, {}), LibraryItemForm::tile), fsi + hebrew + pdi + " · 03:07");
    // A long artist is cut to its head before it is joined.
    const QString subtitle = trackSubtitle(*song(std::string(100'000, 'W'), 187'999, {}, {}, {}), LibraryItemForm::row);
    // The limit leaves room for a shortened artist plus the readout, while the input has 100,000
    // letters; the duration has to survive the cut.
    EXPECT_LT(subtitle.size(), 1100);
    EXPECT_TRUE(subtitle.endsWith(QStringLiteral("\u2026 · 03:07")));
}

TEST(LibraryBrowseRules, ASongsLengthAndTempoKeepTheirPlaceBeforeItsArtistIsCut)
{
    const Ptr<Track> tango = song(std::string("Carlos Gardel"), 150'000, 118.4, {}, {});
    const TrackSubtitleParts row = trackSubtitleParts(*tango, LibraryItemForm::row);
    EXPECT_EQ(plain(row.artist), "Carlos Gardel");
    EXPECT_EQ(plain(row.readout), "02:30 · 118 BPM");
    EXPECT_EQ(plain(trackSubtitleParts(*tango, LibraryItemForm::tile).readout), "118 BPM · 02:30");

    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(12);
    // The widths below are measured with this font and not written as numbers, so the cases hold
    // with whichever font the system substitutes for Inter. Font metrics need a running
    // QGuiApplication.
    const QFontMetricsF metrics(font);
    const QString whole = trackSubtitle(*tango, LibraryItemForm::row);
    const double wholeWidth = metrics.horizontalAdvance(whole);
    const double readoutWidth = metrics.horizontalAdvance(row.readout);
    const double tailWidth = metrics.horizontalAdvance(QStringLiteral(" · ") + row.readout);
    // The cases shrink the room step by step. Giving way follows a fixed order: first the artist
    // is shortened, then it goes along with its separator, and only then is the readout cut. The
    // extra pixel in the widths keeps rounding from tipping a case over.
    const struct {
        const char* name;
        double width;
        const char* shown; // "<whole>", "<readout>", "artist cut", "readout cut"
    } cases[] = {
        {"room for all of it", wholeWidth + 1, "<whole>"},
        {"the artist gives way", tailWidth + metrics.horizontalAdvance(QStringLiteral("Carlos\u2026")) + 1, "artist cut"},
        {"no letter of the artist fits", tailWidth + 2, "<readout>"},
        {"the readout alone", readoutWidth + 1, "<readout>"},
        {"not even the readout", readoutWidth / 2, "readout cut"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString shown = shownTrackSubtitle(metrics, row, c.width);
        // Holds for all five cases: whatever is dropped, the line fits the room it was given.
        EXPECT_LE(metrics.horizontalAdvance(shown), c.width);
        // Copied into a std::string so that == compares the text; on the character pointers it
        // would compare addresses.
        const std::string kind = c.shown;
        if (kind == "<whole>") {
            EXPECT_EQ(shown, whole);
        } else if (kind == "<readout>") {
            EXPECT_EQ(shown, row.readout);
        } else if (kind == "artist cut") {
            EXPECT_TRUE(shown.startsWith(QStringLiteral("Carlos"))) << plain(shown);
            EXPECT_TRUE(shown.endsWith(QStringLiteral("\u2026 · ") + row.readout)) << plain(shown);
        } else {
            // A closing isolate may follow the ellipsis, so it is stripped before looking at the
            // end of the text.
            EXPECT_TRUE(QString::fromStdString(plain(shown)).endsWith(QStringLiteral("\u2026"))) << plain(shown);
            EXPECT_FALSE(shown.contains(QStringLiteral("Carlos")));
        }
    }
    // Without an artist the readout is the line, cut only where it does not fit.
    const TrackSubtitleParts bare = trackSubtitleParts(*song({}, 150'000, 118.4, {}, {}), LibraryItemForm::row);
    EXPECT_EQ(shownTrackSubtitle(metrics, bare, readoutWidth + 1), bare.readout);
    EXPECT_TRUE(QString::fromStdString(plain(shownTrackSubtitle(metrics, bare, readoutWidth / 2))).endsWith(QStringLiteral("\u2026")));
}

TEST(LibraryBrowseRules, FolderSummariesAndSubtitleLines)
{
    ui::FolderArtSpec spec;
    // A count of zero wins over the tempo: 120 BPM is set but the summary reads just "Empty".
    spec.trackCount = 0;
    spec.bpm = 120;
    EXPECT_EQ(plain(folderSummary(spec)), "Empty");
    spec.trackCount = 1;
    spec.bpm = 101.5;
    EXPECT_EQ(plain(folderSummary(spec)), "1 song · 102 BPM");
    spec.trackCount = 12;
    spec.bpm.reset();
    EXPECT_EQ(plain(folderSummary(spec)), "12 songs");
    // Without a spec nothing is known about the content, so the label stays neutral instead of
    // claiming that the folder is empty.
    EXPECT_EQ(plain(folderSummary(std::nullopt)), "Folder");

    const std::int64_t now = 1'000'000'000;
    Folder::Fields locked = folderFields();
    locked.lockedSource = protocol::FolderLockedSource::spotify;
    locked.syncState = protocol::FolderSyncState::syncing;
    locked.targetBpm = 127.6;
    // The spec still says 12 songs, but for a locked folder the sync status takes the place of
    // that summary. The target, 127.6 rounded to 128, follows as a line of its own.
    const auto row = folderSubtitleLines(Folder(locked), spec, now, LibraryItemForm::row);
    ASSERT_EQ(row.size(), 2u);
    EXPECT_EQ(plain(row[0].text), "Syncing with Spotify…");
    EXPECT_EQ(row[0].tone, LibraryLineTone::muted);
    EXPECT_EQ(plain(row[1].text), "Target 128 BPM");
    EXPECT_EQ(row[1].tone, LibraryLineTone::regular);
    // A tile has room for one line, so the target is left out and the status stays.
    const auto tile = folderSubtitleLines(Folder(locked), spec, now, LibraryItemForm::tile);
    ASSERT_EQ(tile.size(), 1u);
    EXPECT_EQ(plain(tile[0].text), "Syncing with Spotify…");
    const auto plainFolder = folderSubtitleLines(Folder(folderFields()), spec, now, LibraryItemForm::row);
    ASSERT_EQ(plainFolder.size(), 1u);
    EXPECT_EQ(plain(plainFolder[0].text), "12 songs");
}

TEST(LibraryBrowseRules, ThePlaceholderTileShiftsTheSongsAfterIt)
{
    // A placeholder at 2 of 5 songs: item 3 shows song 2, the placeholder none.
    EXPECT_EQ(songAtGridItem(3, 2), 2);
    // Items before the placeholder keep their song's index; the shift by one begins after it.
    EXPECT_EQ(songAtGridItem(1, 2), 1);
    EXPECT_EQ(songAtGridItem(2, 2), std::nullopt);
    EXPECT_EQ(songAtGridItem(3, std::nullopt), 3);
    // 4 → 1 moves song 3 to index 1; from the placeholder nothing; to item 5 targets 4.
    EXPECT_EQ(songGridMove(4, 1, 2, 5), (LibraryGridMove{3, 1}));
    EXPECT_EQ(songGridMove(2, 0, 2, 5), std::nullopt);
    EXPECT_EQ(songGridMove(0, 5, 2, 5), (LibraryGridMove{0, 4}));
    // Without a placeholder items and songs coincide, and a target past the end is held to the
    // last index, 4 of 5 songs.
    EXPECT_EQ(songGridMove(0, 9, std::nullopt, 5), (LibraryGridMove{0, 4}));
}

TEST(LibraryBrowseRules, HeldOrdersAndTheFolderGap)
{
    const std::vector<std::string> ids{"a", "b", "c"};
    // The target is the index in the finished order, after the id has been taken out: moving a
    // from 0 to 1 gives b, a, c.
    EXPECT_EQ(reorderedIds(ids, 0, 1), (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(reorderedIds(ids, 2, 0), (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_EQ(reorderedIds(ids, 0, 9), (std::vector<std::string>{"b", "c", "a"}));
    // No value means that there is nothing to reorder, either because the place is the same or, as
    // in the next check, because the source index is outside the list. A target past the end is
    // moved to the end instead.
    EXPECT_EQ(reorderedIds(ids, 1, 1), std::nullopt);
    EXPECT_EQ(reorderedIds(ids, 3, 0), std::nullopt);

    const QStringList folders{"a", "b", "c", "d"};
    // No plan closes the gap, while a hold plan keeps the gap already open, here 2.
    EXPECT_EQ(resolveGap(std::nullopt, 0, 2, folders, true), std::nullopt);
    EXPECT_EQ(resolveGap(ui::LibraryGapPlan(ui::LibraryGapHold{}), 0, 2, folders, true), 2);
    const ui::LibraryGapPlan beside = ui::LibraryGapBeside{QStringLiteral("c"), false};
    // The expected value comes from libraryGapInsertIndex itself, so this checks that the plan is
    // passed on to it unchanged, not which index results.
    EXPECT_EQ(resolveGap(beside, 0, 1, folders, true), ui::libraryGapInsertIndex({QStringLiteral("c"), false}, 0, folders, true));
    // The neighbour named by the plan isn't among the folders, as after a removal during the drag,
    // so no gap can be placed.
    EXPECT_EQ(resolveGap(ui::LibraryGapPlan(ui::LibraryGapBeside{QStringLiteral("z"), true}), 0, 1, folders, false), std::nullopt);

    // The key joins the library's owner and the folder, so the same view of two owners stays
    // apart. The top level has no folder id and uses a fixed word in its place.
    EXPECT_EQ(libraryViewKey("ada", std::nullopt), QStringLiteral("ada:__root__"));
    EXPECT_EQ(libraryViewKey("ada", std::string("f1")), QStringLiteral("ada:f1"));
}

} // namespace
} // namespace library_browse_rules_test
} // namespace fc::screens
