#pragma once
// Files brought into the library, decided without widgets: where a desktop drop lands among the
// shown songs (rows or grid), the notice about what was queued, what the upload chip shows for a
// state of the upload queue, and what the busy chip shows for the library's status.

#include "actions/library_actions.h"
#include "actions/upload_queue.h"
#include "screens/library/browse/library_browse_rules.h"

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace fc::screens {

// ---- where a drop lands among the songs ----

// Row mode: before the first song whose row (window coordinates; none for a song without a
// laid-out row, which is skipped) has its vertical middle below `y`; else after the last song.
int trackInsertIndexInRows(const std::vector<std::optional<QRectF>>& rows, double y);

// Grid mode: `point` relative to the grid's origin with the scroll offset added to y, over the
// grid's columns and tile width. Row = floor(y / (tile + 60 + 8)), column = floor((x + (tile + 8) / 2)
// / (tile + 8)) clamped to 0..columns (both 0 for a point above or left of the grid); one less when
// the placeholders stand before that index; clamped to 0..count.
int trackInsertIndexInGrid(QPointF point, const LibraryGridGeometry& geometry, std::optional<int> phantom, int count);

// ---- texts ----

// The audio types the file picker offers, without dots.
QStringList libraryUploadExtensions();

// "Queued 2 uploads into Tango." names the destination only when it is not the folder shown.
QString queuedUploadsText(int count, const std::optional<QString>& otherFolderName);

// ---- the upload chip ----

enum class UploadChipLook { hidden, surface, error };
enum class UploadChipMark { spinner, check, error };

struct UploadChipView {
    UploadChipLook look = UploadChipLook::hidden;
    UploadChipMark mark = UploadChipMark::check;
    QString text;
    bool retry = false;   // "Retry failed uploads"
    bool dismiss = false; // "Dismiss"
    bool operator==(const UploadChipView&) const = default;
};

// Hidden when idle with nothing counted and no error; the error look when idle with an error
// (retry offered while failed jobs wait); the actions only when idle.
UploadChipView uploadChipView(const UploadQueueState& state);

// ---- the busy chip ----

struct BusyChipView {
    bool shown = false;
    QString text; // the progress text, empty without one
    bool operator==(const BusyChipView&) const = default;
};
BusyChipView busyChipView(const LibraryOpStatus& status);

} // namespace fc::screens
