#pragma once
// Bringing music into the library: what importing a streaming link came to and the message the
// user reads about it, the sort orders of files dropped between shown songs, and the upload jobs
// made from files picked in the system's file picker. LibraryActions runs the imports and drops
// (library_actions.h); the queue workspace hands picked files to the library through
// queuePickedUploads as well.

#include "actions/upload_queue.h"
#include "services/library/library_api.h"
#include "util/library/drop_tree.h"

#include <QList>
#include <QString>

#include <map>
#include <optional>
#include <string>
#include <variant>

namespace fc {

// The import finished; the message comes from importResultMessage().
struct LibraryImportDone {
    QString message;
    friend bool operator==(const LibraryImportDone&, const LibraryImportDone&) = default;
};
// The user's account of that streaming platform must be linked first.
struct LibraryImportNeedsLink {
    QString platform;
    friend bool operator==(const LibraryImportNeedsLink&, const LibraryImportNeedsLink&) = default;
};
// The server is not set up for that platform.
struct LibraryImportNotConfigured {
    QString platform;
    friend bool operator==(const LibraryImportNotConfigured&, const LibraryImportNotConfigured&) = default;
};
// The server refused the link; its message is meant for the user.
struct LibraryImportRejected {
    QString message;
    friend bool operator==(const LibraryImportRejected&, const LibraryImportRejected&) = default;
};
// Any other failure, already reported as the status error and a notice; also, unreported, when
// there is no REST service.
struct LibraryImportFailed {
    friend bool operator==(const LibraryImportFailed&, const LibraryImportFailed&) = default;
};
using LibraryImportOutcome = std::variant<LibraryImportDone, LibraryImportNeedsLink, LibraryImportNotConfigured,
                                          LibraryImportRejected, LibraryImportFailed>;

// The user's message about a finished import. A duplicate song is named as such even when it went
// to the queue; a playlist locked to its source does not mention skipped songs; a playlist without
// a folder names the top level "Library".
QString importResultMessage(const ImportResult& result, bool lockToSource);

// Sort orders of dropped files, by the file's index in the dropped list.
using DropSortOrders = std::map<qsizetype, double>;

// The sort orders that put files dropped at row `index` of the shown songs (in shown order) there,
// in drop order: below an upper neighbour u they get u - 1, then halfway to u, and so on; after the
// last song s they get s + 1, s + 2, ...; into an empty list 1, 2, 3. Only files dropped at the top
// level get one; files inside dropped folders keep the folder's own order. The index is clamped to
// the list.
DropSortOrders positionalDropSortOrders(const QList<DroppedFile>& files, qsizetype index,
                                        const protocol::PtrList<protocol::Track>& shown);

// A file from the system's file picker: its path (empty for a file held only in memory), its name
// and its reader.
using PickedFile = DropItem;

// Hands one job per picked file (its name, the folder, no sort order, its own reader) to the upload
// queue, which waits for a REST service by itself. The number of jobs handed over; 0 for none.
int queuePickedUploads(UploadQueueController& uploads, const QList<PickedFile>& files,
                       const std::optional<std::string>& folderId);

} // namespace fc
