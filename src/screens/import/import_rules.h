#pragma once
// The import sheet's rules without widgets: what the sheet holds, when Import may be pressed, the
// request it closes with, the texts under the link field, what a paste may put into it, where the
// sheet starts, and how tall its folder tree is.

#include "protocol/track.h"
#include "services/library/library_api.h"
#include "util/library/import_link.h"

#include <QString>

#include <optional>
#include <string>

namespace fc::screens {

enum class ImportDestination { library, queue };

struct ImportSheetState {
    QString url = {};
    QString newFolderName = {};
    ImportDestination destination = ImportDestination::library;
    // None: the top level of the library.
    std::optional<std::string> folderId = {};
    bool treeOpen = false;
    bool newFolderOpen = false;
    bool keepInSync = false;
};

// What the sheet closes with; the caller runs the import.
struct ImportRequest {
    // The link as typed, without surrounding white space.
    QString url = {};
    ImportTarget target;
    // Only ever true for a Spotify playlist imported into the library.
    bool keepInSync = false;
    // A new folder to make inside the chosen one and import into; none to import into the chosen one.
    std::optional<QString> newFolderName;
};

// Whether the import goes to the room's queue: chosen, and there is a room.
bool importGoesToQueue(const ImportSheetState& state, const std::optional<QString>& roomId);
// A recognised link, a destination that can take it, and no open new-folder field left empty (also
// while the queue is chosen: the field keeps its state across the switch).
bool importEnabled(const ImportSheetState& state, const std::optional<QString>& roomId);
ImportRequest buildImportRequest(const ImportSheetState& state, const std::optional<QString>& roomId);

// Whether the keep-in-sync row is offered: the link is a Spotify playlist.
bool offersKeepInSync(const std::optional<ImportLink>& link);
// The field's error: only for non-blank text that is not a recognised link.
std::optional<QString> importLinkError(const QString& url);
// "<service> <kind>", and, for an album or a playlist going to the library, that it gets a folder
// of its own.
QString importDetectedText(const ImportLink& link, ImportDestination destination);

// The clipboard's text, trimmed, when it is a recognised link; none otherwise (never pasted).
std::optional<QString> importPasteText(const QString& clipboard);

// Where the sheet starts: the remembered folder when the sheet offers it, else the caller's, else
// the top level.
std::optional<std::string> importPreselection(const std::optional<std::string>& remembered,
                                              const std::optional<std::string>& callerFolder,
                                              const protocol::PtrList<protocol::Folder>& folders);

// The folder tree's height: 30 % of the window's, within 160 and 320.
int importTreeHeight(int windowHeight);

} // namespace fc::screens
