#pragma once
// What the browse view shows of a folder, decided without widgets: rows or a grid from its width,
// the grid's columns and tiles, the rows' spacing at each density, the subtitle lines of folders and
// songs, where a pending file drop's placeholder tile shifts the songs of the grid, and where a
// dragged folder's gap goes.

#include "protocol/track.h"
#include "state/interface_preferences.h"
#include "ui/art/folder_art.h"
#include "ui/dragdrop/drop_index_rules.h"
#include "util/time/clock.h"

#include <QFontMetricsF>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fc::screens {

// ---- rows or grid ----

// The browse view shows grids from this width on, rows below it.
inline constexpr double kLibraryGridMinWidth = 720;
// The gap between tiles, the inset at both sides of a grid, and the room below a tile's cover for
// its two lines.
inline constexpr double kLibraryGridGap = 8;
inline constexpr double kLibraryGridInset = 8;
inline constexpr double kLibraryTileTextHeight = 60;
// The empty space after the last section.
inline constexpr double kLibraryBrowseTail = 80;

bool libraryBrowseUsesGrid(double width);

struct LibraryGridGeometry {
    int columns = 1;
    double tileWidth = 0;
    bool operator==(const LibraryGridGeometry&) const = default;
};
// The grid for a cross-axis width `width` and a wanted tile size: as many columns of at least the
// wanted size as fit, or one more when that brings the tile strictly nearer the wanted size.
LibraryGridGeometry libraryGridGeometry(double width, double tileSize);
// A tile's height: its square cover and the two lines below.
inline double libraryTileHeight(double tileWidth) { return tileWidth + kLibraryTileTextHeight; }
// How far beyond the viewport the column lays items out: about three grid rows, at least 800.
double libraryScrollCacheExtent(double tileSize);

// ---- rows ----

// Until the user chooses a density, rows are compact.
LibraryRowDensity effectiveRowDensity(std::optional<LibraryRowDensity> chosen);

struct LibraryRowMetrics {
    double outer = 0;  // above and below the row's background
    double inner = 0;  // above and below its content, inside the background
    double handle = 0; // round the drag handle
    double side = 4;   // at both sides, inside and outside
};
LibraryRowMetrics libraryRowMetrics(LibraryRowDensity density);
// A row's height: its content (the 48 high icon buttons) with its spacing.
double libraryRowHeight(LibraryRowDensity density);

// ---- labels ----

// "Empty", "1 song", "12 songs", with " · <tempo> BPM" after a count above zero when the tempo is
// known; "Folder" without an art description.
QString folderSummary(const std::optional<ui::FolderArtSpec>& spec);
// "just now" below a minute (and for an instant in the future), else "5m ago", "3h ago", "2d ago".
QString relativeSyncTime(std::int64_t instantMs, std::int64_t nowMs);
QString relativeSyncTime(std::int64_t instantMs, const Clock& clock);
// The sync status of a folder locked to a source; none for any other folder.
std::optional<QString> lockedFolderStatus(const protocol::Folder& folder, std::int64_t nowMs);
// Whether that status is shown in the error colour (a failed sync, a playlist gone).
bool lockedFolderStatusIsError(const protocol::Folder& folder);
// "120 → 126 BPM", "→ 126 BPM" or "99 BPM", whole numbers rounded half away from zero, each number
// isolated for either text direction; empty when both are none.
QString bpmSubtitleLabel(std::optional<double> source, std::optional<double> target);
// The song's own tempo: its manual BPM, else its detected BPM.
std::optional<double> trackSourceBpm(const protocol::Track& track);

// A song's subtitle: artist, duration and tempo (row) or artist, tempo and duration (tile), joined
// with " · "; empty when it has none of them.
enum class LibraryItemForm { row, tile };
QString trackSubtitle(const protocol::Track& track, LibraryItemForm form);
// The same line in its two parts: the artist, which gives way first when the line is too long, and
// the readout of the length and tempo (in the form's order), which keeps its place.
struct TrackSubtitleParts {
    QString artist;
    QString readout;
    bool operator==(const TrackSubtitleParts&) const = default;
};
TrackSubtitleParts trackSubtitleParts(const protocol::Track& track, LibraryItemForm form);
// The line as it shows in `width` at `metrics`: whole when it fits; else the readout whole after as
// much of the artist as is left room for (the artist left out when not a letter of it fits); only a
// readout that does not fit alone is cut.
QString shownTrackSubtitle(const QFontMetricsF& metrics, const TrackSubtitleParts& parts, double width);

// One subtitle line of a folder and how it is coloured.
enum class LibraryLineTone { muted, regular, error };
struct LibrarySubtitleLine {
    QString text;
    LibraryLineTone tone = LibraryLineTone::muted;
    bool operator==(const LibrarySubtitleLine&) const = default;
};
// A row shows the sync status and the target tempo (either may be missing), else the summary; a
// tile shows only the first of these.
std::vector<LibrarySubtitleLine> folderSubtitleLines(const protocol::Folder& folder, const std::optional<ui::FolderArtSpec>& spec,
                                                     std::int64_t nowMs, LibraryItemForm form);

// ---- the view key ----

// The owner's user id, ":" and the folder's id, or "__root__" at the top level.
QString libraryViewKey(const std::string& ownerId, const std::optional<std::string>& folderId);

// ---- the song grid's placeholder tile ----

// The song shown by grid item `item` while a pending drop's placeholder tile stands at `phantom`:
// none for the placeholder itself, the item's own index before it, one less after it.
std::optional<int> songAtGridItem(int item, std::optional<int> phantom);
// A grid reorder from item `from` to item `to` as song indices over `count` songs: none when it
// starts on the placeholder; the target is clamped into the songs.
struct LibraryGridMove {
    int from = 0;
    int to = 0;
    bool operator==(const LibraryGridMove&) const = default;
};
std::optional<LibraryGridMove> songGridMove(int from, int to, std::optional<int> phantom, int count);

// ---- reorders ----

// `ids` after the one at `from` moves to `to` (clamped into the shortened list); none when `from`
// is outside the list or equals `to`.
std::optional<std::vector<std::string>> reorderedIds(const std::vector<std::string>& ids, int from, int to);

// The gap a folder drag asks of its section: none without a plan (the section's own gap), the
// current gap while held, beside an item by libraryGapInsertIndex.
std::optional<int> resolveGap(const std::optional<ui::LibraryGapPlan>& plan, int dragIndex, int gapIndex, const QStringList& folderIds,
                              bool list);

} // namespace fc::screens
