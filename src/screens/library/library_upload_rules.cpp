/*
 * Works out, without widgets, the place among the songs that a pointer position means, and what
 * the upload and busy chips show. The functions keep no state, so they can be called in any order.
 */
#include "screens/library/library_upload_rules.h"

#include "l10n/library_upload_texts.h"

#include <algorithm>
#include <cmath>

namespace fc::screens {

using l10n::LibraryUploadTexts;

// Rows are expected from top to bottom. One without a rectangle is skipped but still counts in the
// index. With centres at 20, 60 and 100, y = 50 gives 1, y = 60 gives 2 and y = 120 gives 3, the
// end.
int trackInsertIndexInRows(const std::vector<std::optional<QRectF>>& rows, double y)
{
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i] && rows[i]->center().y() > y)
            return int(i);
    }
    return int(rows.size());
}

int trackInsertIndexInGrid(QPointF point, const LibraryGridGeometry& geometry, std::optional<int> phantom, int count)
{
    const int columns = std::max(1, geometry.columns);
    const double stride = geometry.tileWidth + kLibraryGridGap;
    const double rowStride = libraryTileHeight(geometry.tileWidth) + kLibraryGridGap;
    const int row = point.y() > 0 && rowStride > 0 ? int(std::floor(point.y() / rowStride)) : 0;
    // Half a stride is added so that the nearest gap between tiles wins. With 4 columns and a
    // stride of 100, x = 160 gives column 2, and x = 380 gives 4, past the row's last tile, which
    // is the same index as the next row's start. In row 1, x = 160 makes index 6, or 5 with the
    // placeholder at 3.
    const int column =
        point.x() > 0 && stride > 0 ? std::clamp(int(std::floor((point.x() + stride / 2) / stride)), 0, columns) : 0;
    int index = row * columns + column;
    // The placeholder tile takes a cell before the pointer: the songs' index is one less.
    if (phantom && *phantom < index)
        --index;
    return std::clamp(index, 0, std::max(0, count));
}

QStringList libraryUploadExtensions()
{
    return {QStringLiteral("mp3"), QStringLiteral("m4a"), QStringLiteral("mp4"), QStringLiteral("wav"),
            QStringLiteral("flac"), QStringLiteral("ogg"), QStringLiteral("oga"), QStringLiteral("aac"),
            QStringLiteral("opus"), QStringLiteral("wma"), QStringLiteral("aiff"), QStringLiteral("aif")};
}

QString queuedUploadsText(int count, const std::optional<QString>& otherFolderName)
{
    return LibraryUploadTexts::queuedUploads(count, otherFolderName.value_or(QString()));
}

// The order of cases matters: running work hides an earlier error, and an error hides the summary
// of counts. An idle queue with no total and no error gives the default view.
UploadChipView uploadChipView(const UploadQueueState& state)
{
    UploadChipView view;
    const bool idle = state.idle();
    if (idle && state.total == 0 && !state.lastError)
        return view;
    if (!idle) {
        view.look = UploadChipLook::surface;
        view.mark = UploadChipMark::spinner;
        // Failed jobs count as passed: 2 completed, 1 failed and 1 active make the current one 4.
        const int current = state.completed + state.failed + (state.active ? 1 : 0);
        view.text = LibraryUploadTexts::uploadingOf(current, state.total);
        if (state.active && !state.active->name.isEmpty())
            view.text += LibraryUploadTexts::uploadingName(state.active->name);
        return view;
    }
    view.dismiss = true;
    if (state.lastError) {
        view.look = UploadChipLook::error;
        view.mark = UploadChipMark::error;
        view.text = *state.lastError;
        view.retry = !state.failedJobs.empty();
        return view;
    }
    view.look = UploadChipLook::surface;
    view.mark = UploadChipMark::check;
    view.text = LibraryUploadTexts::uploadedOf(state.completed, state.total);
    if (state.duplicates > 0)
        view.text += LibraryUploadTexts::alreadyInLibrary(state.duplicates);
    if (state.failed > 0)
        view.text += LibraryUploadTexts::failedCount(state.failed);
    return view;
}

// Progress text is ignored unless busy; busy without progress shows the chip with empty text.
BusyChipView busyChipView(const LibraryOpStatus& status)
{
    if (!status.busy)
        return {};
    return {.shown = true, .text = status.progress.value_or(QString())};
}

} // namespace fc::screens
