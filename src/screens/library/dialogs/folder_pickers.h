#pragma once
// Where songs and folders go: the destination tree picker (a copy into a member's library, or a
// folder within the own), the move picker over the library source picker, and the selection bar's
// bulk move with its outcome.
//
// A pick is a PickResult whose folder id none is the library's top level; a dismissed picker gives
// nothing, which is not the same.

#include "protocol/track.h"
#include "state/library_bulk_result.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <optional>
#include <string>

class QWidget;

namespace fc::screens {

class LibraryScreen;

struct PickResult {
    std::optional<std::string> folderId;
};

// "Move to…" over the folders as a tree, every folder collapsed at first; "Library (top level)"
// first; Cancel gives nothing.
QCoro::Task<std::optional<PickResult>> showFolderTreePicker(QWidget* context, protocol::PtrList<protocol::Folder> folders);
// The tree picker over the candidates without `excluding` and every folder below it.
QCoro::Task<std::optional<PickResult>> showDestinationFolderPicker(QWidget* context, protocol::PtrList<protocol::Folder> candidates,
                                                                   std::optional<std::string> excluding = std::nullopt);
// The library source picker as a move destination ("Move to…", folders only, `excluding` left out
// with its subtree) over the own library; nothing without the own library, while a member's library
// is shown, or when the pick is not a folder.
QCoro::Task<std::optional<PickResult>> pickFolderDialog(LibraryScreen& screen, std::optional<std::string> excluding = std::nullopt);

// The selection bar's move: the selected songs into a picked folder, one request per song.
QCoro::Task<> bulkMove(LibraryScreen& screen);
// After a bulk move or delete, while the screen is there: the failed songs stay selected (selection
// mode ends when none failed) and the outcome is told — "<verb> <n> songs." logged, or the error
// notice "<verb> <succeeded> of <total> songs — <error>".
void finishBulk(LibraryScreen& screen, const LibraryBulkResult& result, const QString& verb);

} // namespace fc::screens
