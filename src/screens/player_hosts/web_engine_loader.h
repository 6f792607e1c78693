#pragma once
// Opens the web engine's module on first need and keeps it for the rest of the process.
//
// The module sits beside the executable; where the executable is elsewhere (a test binary), the
// folders of QCoreApplication::libraryPaths() are searched after it. A module that cannot be opened
// is logged once, with the loader's reason, and every later call answers none at once: the hosts
// then show nothing, and a streaming song fails to start with its own text.

#include "web/web_engine.h"

namespace fc::screens {

web::WebEngine* webEngine();
// True once the module was opened (for tests and diagnostics; opening it does not count as a use).
bool webEngineLoaded();

} // namespace fc::screens
