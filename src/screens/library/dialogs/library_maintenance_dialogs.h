#pragma once
// Sharing a folder, erasing the whole library and sorting unfiled songs into their dance folders:
// the dialogs and sheet, and the library screen's handlers that open them and carry out the answer
// through the screen's LibraryActions. Without the service a handler needs it shows nothing.

#include "protocol/track.h"
#include "screens/library/dialogs/library_dialog_rules.h"
#include "services/account/sharing_api.h"
#include "util/dance/dance_sort.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QWidget;

namespace fc::screens {

class LibraryScreen;

// "Share "<folder>"": the user's sharing profile loads as the dialog opens (its failure's text in
// place of the controls); Off, View or Edit, preset from the folder's grant. Save gives the level
// chosen, also when unchanged; nothing when dismissed.
QCoro::Task<std::optional<FolderShareLevel>> showFolderShareDialog(QWidget* context, std::shared_ptr<SharingApi> sharing,
                                                                   protocol::Ptr<protocol::Folder> folder);
// The dialog, then LibraryActions.setFolderShare with the level's write flag (none for Off).
QCoro::Task<> setFolderShare(LibraryScreen& screen, protocol::Ptr<protocol::Folder> folder);

// "Erase your entire library?": true only once "ERASE" is typed and confirmed.
QCoro::Task<bool> showEraseLibraryDialog(QWidget* context, qint64 folders, qint64 songs);
// Erases the own library (nothing while a member's library is shown): "Library is already empty."
// without a dialog when there is nothing; after the server's answer "Erased …" and the top level.
QCoro::Task<> eraseLibrary(LibraryScreen& screen);

// "Sort into dance folders": one tick per suggestion, all ticked at first; gives the ticked ones in
// the given order, or nothing when dismissed.
QCoro::Task<std::optional<QList<DanceSortSuggestion>>> showDanceSortSheet(QWidget* context, QList<DanceSortSuggestion> suggestions);
// The sheet, then one bulk move per target folder; partial failures are told once.
QCoro::Task<> sortIntoDances(LibraryScreen& screen, QList<DanceSortSuggestion> suggestions);

} // namespace fc::screens
