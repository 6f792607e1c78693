#pragma once
// Every per-area REST service of the signed-in user, for the code that builds them all (the
// session's derived values). Each lives in a file of its own over RestService (rest_service.h).

#include "services/account_api.h"   // IWYU pragma: export
#include "services/library_api.h"   // IWYU pragma: export
#include "services/plan_apis.h"     // IWYU pragma: export
#include "services/playlists_api.h" // IWYU pragma: export
#include "services/rest_service.h"  // IWYU pragma: export
#include "services/sharing_api.h"   // IWYU pragma: export
#include "services/voice_api.h"     // IWYU pragma: export
