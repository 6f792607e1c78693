#pragma once
// The import from a link as the library screen starts it: the sheet's inputs from the composition
// root.

#include "screens/import/import_flow.h"

namespace fc {
class AppContext;
}

namespace fc::app {

// What the import sheet and its flow read, from the context: the clipboard is the application's, a
// missing linked account opens the linked accounts page.
screens::LinkImportInputs linkImportInputs(AppContext& context);

} // namespace fc::app
