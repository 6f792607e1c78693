/*
 * Recomputes the REST credentials whenever the session state or the server address changes, with
 * the token's server remembered from one run of compute() to the next.
 */
#include "session/rest_auth.h"

#include "protocol/track.h"

#include "services/signin/user_profile.h"
#include "util/server_address.h"

namespace fc {

std::optional<ApiClient> RestAuth::restClient(const QString& httpBase, Scheduler& scheduler) const
{
    if (!userId)
        return std::nullopt;
    return ApiClient(httpBase, *userId, bearerToken, scheduler);
}

RestAuthNotifier::RestAuthNotifier(const ValueHolder<ConnectionState>& connection, const ServerUrlNotifier& serverUrl,
                                   QObject* parent)
    : ValueHolder<RestAuth>(RestAuth{}, parent)
    , m_connection(connection)
    , m_serverUrl(serverUrl)
{
    replace(compute());
    connect(&connection, &StateHolder::changed, this, [this] { replace(compute()); });
    connect(&serverUrl, &StateHolder::changed, this, [this] { replace(compute()); });
}

RestAuth RestAuthNotifier::compute()
{
    const ConnectionState& state = m_connection.value();
    const std::optional<QString>& token = state.bearerToken();
    // Only a change of the token moves the binding: with a token bound to server A, a switch to B
    // yields empty credentials, and a switch back to A restores them.
    if (token != m_boundToken) {
        m_boundToken = token;
        m_tokenServer = token ? comparableServerBase(m_serverUrl.value()) : QString();
    }
    if (!state.user())
        return RestAuth{};
    // A session without a token has no binding, so its user id stays on any address.
    if (token && comparableServerBase(m_serverUrl.value()) != m_tokenServer)
        return RestAuth{};
    return RestAuth{QString::fromStdString(state.user()->id()), token};
}

} // namespace fc
