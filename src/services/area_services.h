#pragma once
// Every per-area REST service of the signed-in user, for the code that builds them all (the
// session's derived values). Each lives in a file of its own over RestService (rest/rest_service.h).

#include "services/account/account_api.h"   // IWYU pragma: export
#include "services/account/sharing_api.h"   // IWYU pragma: export
#include "services/account/voice_api.h"     // IWYU pragma: export
#include "services/library/library_api.h"   // IWYU pragma: export
#include "services/library/playlists_api.h" // IWYU pragma: export
#include "services/plans/plan_apis.h"       // IWYU pragma: export
#include "services/rest/rest_service.h"     // IWYU pragma: export
