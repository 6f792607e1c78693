/*
 * Works out the numbers and words the library view needs from plain inputs: column counts and row
 * heights, folder and song subtitles, sync status, and the index arithmetic of dragging. The
 * functions keep no state between calls, and the current time comes in as an argument. Song
 * subtitles are first split into artist and readout, then joined either whole or cut to a width;
 * folder subtitles build on the sync status and fall back to the song summary. Missing or
 * non-finite values are left out of the text, and index functions return no value when there is
 * nothing to move.
 */
#include "screens/library/browse/library_browse_rules.h"

#include "l10n/app_localizations.h"
#include "l10n/library_browse_texts.h"
#include "ui/components/component_rules.h"
#include "util/library/bidi.h"
#include "util/library/library_duration.h"
#include "util/library/tempo.h"
#include "ui/components/component_rules.h"

#include <algorithm>
#include <cmath>

namespace fc::screens {

using l10n::LibraryBrowseTexts;

namespace {
const QString kSubtitleSeparator = QStringLiteral(" \u00b7 ");
} // namespace

bool libraryBrowseUsesGrid(double width)
{
    return width >= kLibraryGridMinWidth;
}

namespace {

// Between n columns lie n - 1 gaps; the rest is shared equally. The floor of 0 keeps a width
// smaller than its gaps from giving negative tiles.
double gridTileWidthFor(double width, int columns)
{
    return std::max(0.0, (width - kLibraryGridGap * (columns - 1)) / columns);
}

} // namespace

// Picks the column count whose stretched tiles come closest to tileSize. If the gap were 10, width
// 500 and tileSize 100 give floor(510 / 110) = 4 columns of 117.5; five columns would be 92 wide,
// off by 8 instead of 17.5, so five are taken.
LibraryGridGeometry libraryGridGeometry(double width, double tileSize)
{
    // n tiles need n * tileSize + (n - 1) * gap, so adding one gap to the width lets each column
    // count as tile plus gap.
    const double fit = std::floor((width + kLibraryGridGap) / (tileSize + kLibraryGridGap));
    // The cap comes before the cast because converting a double too large for int is undefined. A
    // NaN or infinite quotient falls back to one column.
    const int columns = std::isfinite(fit) ? std::max(1, int(std::min(fit, 10000.0))) : 1;
    const double at = gridTileWidthFor(width, columns);
    const double more = gridTileWidthFor(width, columns + 1);
    // One more column only when strictly nearer; a tie or a value that is not a number keeps c.
    const bool takeMore = std::abs(more - tileSize) < std::abs(at - tileSize);
    return takeMore ? LibraryGridGeometry{columns + 1, more} : LibraryGridGeometry{columns, at};
}

double libraryScrollCacheExtent(double tileSize)
{
    // Three grid rows of tile, text and gap; the minimum of 800 applies until a row is taller than
    // about 266.
    return std::max(800.0, (tileSize + kLibraryTileTextHeight + kLibraryGridGap) * 3);
}

LibraryRowDensity effectiveRowDensity(std::optional<LibraryRowDensity> chosen)
{
    return chosen.value_or(LibraryRowDensity::compact);
}

LibraryRowMetrics libraryRowMetrics(LibraryRowDensity density)
{
    return density == LibraryRowDensity::comfortable ? LibraryRowMetrics{1, 8, 8, 4} : LibraryRowMetrics{0, 4, 4, 4};
}

double libraryRowHeight(LibraryRowDensity density)
{
    const LibraryRowMetrics m = libraryRowMetrics(density);
    // Both paddings count twice, around a fixed 48 for the content.
    return 2 * m.outer + 2 * m.inner + 48;
}

QString folderSummary(const std::optional<ui::FolderArtSpec>& spec)
{
    if (!spec)
        return LibraryBrowseTexts::folderFallback();
    const QString count = l10n::AppLocalizations::libraryFolderSongs(spec->trackCount);
    // The tempo joins the count only for a folder that has songs; an empty folder shows just its
    // count, even if a tempo is present.
    if (spec->trackCount > 0 && spec->bpm && std::isfinite(*spec->bpm))
        return l10n::AppLocalizations::roundDanceSource(count, bidiIsolateValue(roundedBpm(*spec->bpm)));
    return count;
}

// Whole units are cut, not rounded: 119,999 ms reads as 1 minute and 7,199,999 ms as 1 hour. An
// instant later than nowMs gives a negative difference and so reads as just now.
QString relativeSyncTime(std::int64_t instantMs, std::int64_t nowMs)
{
    const std::int64_t d = nowMs - instantMs;
    if (d < 60'000)
        return LibraryBrowseTexts::justNow();
    if (d < 3'600'000)
        return LibraryBrowseTexts::minutesAgo(d / 60'000);
    if (d < 86'400'000)
        return LibraryBrowseTexts::hoursAgo(d / 3'600'000);
    return LibraryBrowseTexts::daysAgo(d / 86'400'000);
}

QString relativeSyncTime(std::int64_t instantMs, const Clock& clock)
{
    return relativeSyncTime(instantMs, clock.wallMs());
}

std::optional<QString> lockedFolderStatus(const protocol::Folder& folder, std::int64_t nowMs)
{
    if (!folder.lockedSource())
        return std::nullopt;
    // A locked folder that reports no state is treated as ok and goes on to the sync time below.
    switch (folder.syncState().value_or(protocol::FolderSyncState::ok)) {
    case protocol::FolderSyncState::syncing:
        return LibraryBrowseTexts::syncing();
    case protocol::FolderSyncState::error:
        return LibraryBrowseTexts::syncFailed();
    case protocol::FolderSyncState::unavailable:
        return LibraryBrowseTexts::syncUnavailable();
    case protocol::FolderSyncState::ok:
        break;
    }
    if (!folder.syncedAt())
        return LibraryBrowseTexts::synced();
    return LibraryBrowseTexts::syncedAgo(relativeSyncTime(*folder.syncedAt(), nowMs));
}

// Does not look at lockedSource itself; folderSubtitleLines asks only after lockedFolderStatus has
// returned a text. A missing state is no error.
bool lockedFolderStatusIsError(const protocol::Folder& folder)
{
    const auto state = folder.syncState();
    return state == protocol::FolderSyncState::error || state == protocol::FolderSyncState::unavailable;
}

// Source 120 and target 128 give "120 → 128", a target alone "→ 128", a source alone "120", and
// neither an empty string. The arguments are copies, so dropping non-finite values leaves the
// caller's untouched.
QString bpmSubtitleLabel(std::optional<double> source, std::optional<double> target)
{
    if (source && !std::isfinite(*source))
        source.reset();
    if (target && !std::isfinite(*target))
        target.reset();
    if (source && target)
        return bidiIsolate(QString::number(roundedBpm(*source))) + QStringLiteral(" → ") + bidiIsolateValue(roundedBpm(*target));
    if (target)
        return QStringLiteral("→ ") + bidiIsolateValue(roundedBpm(*target));
    if (source)
        return bidiIsolateValue(roundedBpm(*source));
    return {};
}

std::optional<double> trackSourceBpm(const protocol::Track& track)
{
    return track.manualBpm() ? track.manualBpm() : track.detectedBpm();
}

TrackSubtitleParts trackSubtitleParts(const protocol::Track& track, LibraryItemForm form)
{
    TrackSubtitleParts parts;
    if (track.artist() && !track.artist()->empty())
        parts.artist = ui::layoutLine(QString::fromStdString(*track.artist()));
    const QString duration = track.durationMs() ? formatLibraryDuration(*track.durationMs()) : QString();
    const std::optional<double> source = trackSourceBpm(track);
    const QString tempo = source || track.targetBpm() ? bpmSubtitleLabel(source, track.targetBpm()) : QString();
    // Rows put the duration first, tiles the tempo.
    QStringList readout = form == LibraryItemForm::row ? QStringList{duration, tempo} : QStringList{tempo, duration};
    // Empty parts go before the join; otherwise a song without a tempo would end in a stray
    // separator.
    readout.removeAll(QString());
    parts.readout = readout.join(kSubtitleSeparator);
    return parts;
}

QString trackSubtitle(const protocol::Track& track, LibraryItemForm form)
{
    const TrackSubtitleParts parts = trackSubtitleParts(track, form);
    if (parts.artist.isEmpty())
        return parts.readout;
    // The artist is one directional run: a right-to-left name, or one carrying direction controls,
    // cannot reorder the duration and tempo after it.
    if (parts.readout.isEmpty())
        return isolatedRun(parts.artist);
    return isolatedRun(parts.artist) + kSubtitleSeparator + parts.readout;
}

// Gives the readout priority and shortens the artist. At width 200 with a tail of 80, the artist
// is cut to 120; if the tail takes the full width, the artist is dropped and the readout itself is
// elided.
QString shownTrackSubtitle(const QFontMetricsF& metrics, const TrackSubtitleParts& parts, double width)
{
    if (parts.artist.isEmpty())
        return ui::elidedLine(metrics, parts.readout, width);
    // Elided first and isolated after, so that the cut cannot remove the closing direction mark.
    if (parts.readout.isEmpty())
        return isolatedRun(ui::elidedLine(metrics, parts.artist, width));
    const QString whole = isolatedRun(parts.artist) + kSubtitleSeparator + parts.readout;
    if (metrics.horizontalAdvance(ui::layoutLine(whole)) <= width)
        return whole;
    const QString tail = kSubtitleSeparator + parts.readout;
    const double room = width - metrics.horizontalAdvance(tail);
    if (room <= 0)
        return ui::elidedLine(metrics, parts.readout, width);
    const QString artist = ui::elidedLine(metrics, parts.artist, room);
    // An ellipsis alone says nothing: the readout stands alone then.
    if (artist.isEmpty() || artist == QStringLiteral("\u2026"))
        return parts.readout;
    return isolatedRun(artist) + tail;
}

// Sync status comes first, then the target tempo; the song summary appears only when both are
// absent. A locked folder with a failed sync and a target thus has two lines in a row, but only
// the failure in a tile.
std::vector<LibrarySubtitleLine> folderSubtitleLines(const protocol::Folder& folder, const std::optional<ui::FolderArtSpec>& spec,
                                                     std::int64_t nowMs, LibraryItemForm form)
{
    std::vector<LibrarySubtitleLine> lines;
    if (const std::optional<QString> status = lockedFolderStatus(folder, nowMs))
        lines.push_back({*status, lockedFolderStatusIsError(folder) ? LibraryLineTone::error : LibraryLineTone::muted});
    if (folder.targetBpm() && std::isfinite(*folder.targetBpm()))
        lines.push_back({LibraryBrowseTexts::target(bidiIsolateValue(roundedBpm(*folder.targetBpm()))), LibraryLineTone::regular});
    if (lines.empty())
        lines.push_back({folderSummary(spec), LibraryLineTone::muted});
    // The summary fallback guarantees at least one line, so this only ever shortens the list.
    if (form == LibraryItemForm::tile)
        lines.resize(1);
    return lines;
}

QString libraryViewKey(const std::string& ownerId, const std::optional<std::string>& folderId)
{
    return QString::fromStdString(ownerId) + QLatin1Char(':') + (folderId ? QString::fromStdString(*folderId) : QStringLiteral("__root__"));
}

// The phantom takes up a grid place without being a song, so items after it shift down by one.
// With the phantom at 2, item 1 is song 1, item 2 is none and item 3 is song 2.
std::optional<int> songAtGridItem(int item, std::optional<int> phantom)
{
    if (phantom && item == *phantom)
        return std::nullopt;
    return phantom && *phantom < item ? item - 1 : item;
}

std::optional<LibraryGridMove> songGridMove(int from, int to, std::optional<int> phantom, int count)
{
    // The count test also protects the clamp below, which is undefined when its upper bound is
    // under 0.
    if ((phantom && from == *phantom) || count <= 0)
        return std::nullopt;
    const int song = phantom && *phantom < from ? from - 1 : from;
    // A drop on the phantom's own place is not shifted. With the phantom at 2 and 5 songs, moving
    // item 4 to 2 yields song 3 to 2, and a drop at 5 becomes 4.
    const int target = std::clamp(phantom && *phantom < to ? to - 1 : to, 0, count - 1);
    return LibraryGridMove{song, target};
}

// The target index counts in the list after removal: a, b, c, d with from 0 and to 2 becomes b, c,
// a, d. A target past the end appends.
std::optional<std::vector<std::string>> reorderedIds(const std::vector<std::string>& ids, int from, int to)
{
    if (from == to || from < 0 || from >= int(ids.size()))
        return std::nullopt;
    std::vector<std::string> order = ids;
    // Must be a copy, since the erase below would overwrite or end what a reference points to.
    const std::string moved = order[std::size_t(from)];
    order.erase(order.begin() + from);
    const int at = std::clamp(to, 0, int(order.size()));
    order.insert(order.begin() + at, moved);
    return order;
}

std::optional<int> resolveGap(const std::optional<ui::LibraryGapPlan>& plan, int dragIndex, int gapIndex, const QStringList& folderIds,
                              bool list)
{
    if (!plan)
        return std::nullopt;
    if (std::holds_alternative<ui::LibraryGapHold>(*plan))
        return gapIndex;
    // std::get throws for any alternative other than LibraryGapBeside, so a new kind of plan needs
    // its own branch above.
    return ui::libraryGapInsertIndex(std::get<ui::LibraryGapBeside>(*plan), dragIndex, folderIds, list);
}

} // namespace fc::screens
