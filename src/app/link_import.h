#pragma once
// The import from a link as the library pages start it: the sheet's inputs from the composition
// root, and one run of the import with library actions of its own.

#include "screens/import/import_flow.h"

namespace fc {
class AppContext;
}

namespace fc::app {

// What the import sheet and its flow read, from the context: the clipboard is the application's, a
// missing linked account opens the linked accounts page.
screens::LinkImportInputs linkImportInputs(AppContext& context);

// Opens the import sheet over `from` with the own library's folders, the clipboard read on opening,
// and runs the request; detached, its library actions live as long as the run.
void startLinkImport(AppContext& context, QWidget* from);

} // namespace fc::app
