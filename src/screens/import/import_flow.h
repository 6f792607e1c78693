#pragma once
// Importing from a link, from the sheet to the notice: the sheet asks for the link and where it goes,
// the library actions run the import, and the outcome is told in the window it started from (a
// missing linked account opens the linked accounts page). The library page's import action runs it.

#include "protocol/track.h"
#include "screens/import/import_sheet.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <string>

namespace fc {
class LibraryActions;
}

namespace fc::screens {

struct LinkImportInputs {
    ImportSheetInputs sheet;
    // Opens the linked accounts page over the window of `from`.
    std::function<void(QWidget* from)> openLinkedAccounts;
};

// Opens the import sheet over `from` (with the folders offered, the folder open there, the link to
// prefill and whether to paste from the clipboard) and runs the request through `actions`. Reports
// the outcome while `from` is still shown: done as a notice, a refused link or a platform the server
// lacks as an error notice, a missing link by opening the linked accounts page; a failure was already
// reported by the actions. Nothing without a library service.
QCoro::Task<> importFromLink(QWidget* from, LibraryActions& actions, LinkImportInputs inputs,
                             protocol::PtrList<protocol::Folder> folders, std::optional<std::string> folderId,
                             std::optional<QString> link, bool readClipboard);

} // namespace fc::screens
