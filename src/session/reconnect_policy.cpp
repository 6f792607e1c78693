/*
 * Both functions are pure and keep no state: the caller carries the attempt count from one plan
 * into the next call.
 */
#include "session/reconnect_policy.h"

#include "l10n/app_localizations.h"
#include "util/server_address.h"

#include <algorithm>
#include <array>

namespace fc {

ReconnectPlan planReconnect(int attempt, bool welcomedOnce)
{
    static constexpr std::array<int, 6> kDelaySeconds{1, 2, 5, 10, 20, 30};
    if (!welcomedOnce && attempt >= 3)
        return {.retry = false, .delay = Millis(0), .nextAttempt = 0, .showError = true, .displayAttempt = 0};
    // The clamp keeps the index inside the table: attempt 9 reads entry 5 and waits 30 s, while
    // nextAttempt still counts on to 10.
    const auto index = static_cast<std::size_t>(std::clamp(attempt, 0, 5));
    return {.retry = true,
            .delay = std::chrono::seconds(kDelaySeconds[index]),
            .nextAttempt = attempt + 1,
            .showError = !welcomedOnce,
            .displayAttempt = welcomedOnce ? attempt + 1 : 0};
}

std::optional<QString> userFacingConnectionError(const std::optional<QString>& text, const QString& serverAddress)
{
    if (!text)
        return std::nullopt;
    const QString lower = text->toLower();
    // The needles must be lowercase, since they are looked up in the lowercased copy; text that
    // matches none is returned unaltered.
    for (const char* network : {"failed host lookup", "socketexception", "network is unreachable", "connection failed",
                                "connection refused", "connection timed out"}) {
        if (lower.contains(QLatin1String(network)))
            return l10n::AppLocalizations::connectionUnreachable(serverDisplayName(serverAddress));
    }
    return text;
}

} // namespace fc
