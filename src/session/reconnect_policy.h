#pragma once
// The reconnect policy after a drop, and how a drop's failure text reads to the user.

#include "util/time/clock.h"

#include <QString>

#include <optional>

namespace fc {

// What the reconnect policy decides after a drop.
struct ReconnectPlan {
    bool retry = false;
    Millis delay{0};
    int nextAttempt = 0;
    bool showError = false;
    int displayAttempt = 0; // 0: no number is shown

    friend bool operator==(const ReconnectPlan&, const ReconnectPlan&) = default;
};

// Never welcomed: the first opening plus three more after 1, 2 and 5 s, then give up. Welcomed at
// least once: forever, after 1, 2, 5, 10, 20 and then every 30 s, with attempt numbers and no text.
ReconnectPlan planReconnect(int attempt, bool welcomedOnce);

// The failure texts of a drop as the user sees them: network failures read as one sentence that
// names the server at `serverAddress` (l10n::AppLocalizations::connectionUnreachable), any other
// text is shown as it is.
std::optional<QString> userFacingConnectionError(const std::optional<QString>& text, const QString& serverAddress);

} // namespace fc
