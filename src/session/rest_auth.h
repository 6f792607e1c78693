#pragma once
// RestAuth: the REST credentials of the current session, and the holder that selects them from the
// session state.
//
// Equality is by both fields, so a change of the session state that leaves the user id and the
// token alone reaches no REST service.
//
// A token belongs to the server it was first used with: the holder notes the server address at
// the moment a token appears in the session state (the controller publishes it as it opens a
// socket to the current address). While the address names another server, the credentials are
// absent, as if nobody were signed in there, so the token never reaches that server through REST.

#include "services/rest/api_client.h"
#include "session/connection_state.h"
#include "state/server_url_notifier.h"
#include "state/value_holder.h"

#include <QString>

#include <optional>

namespace fc {

struct RestAuth {
    // Id of the signed-in user; none while nobody is signed in.
    std::optional<QString> userId;
    // The session's bearer token; none for a development session.
    std::optional<QString> bearerToken;

    // A REST client for the HTTP base address, or none without a user. Sends through the
    // process-wide HTTP client.
    std::optional<ApiClient> restClient(const QString& httpBase, Scheduler& scheduler) const;

    friend bool operator==(const RestAuth&, const RestAuth&) = default;
};

class RestAuthNotifier final : public ValueHolder<RestAuth> {
public:
    // Both inputs must outlive the holder.
    RestAuthNotifier(const ValueHolder<ConnectionState>& connection, const ServerUrlNotifier& serverUrl,
                     QObject* parent = nullptr);

private:
    RestAuth compute();

    const ValueHolder<ConnectionState>& m_connection;
    const ServerUrlNotifier& m_serverUrl;
    std::optional<QString> m_boundToken;
    QString m_tokenServer;
};

} // namespace fc
