#pragma once
// The base of the per-area REST services of the signed-in user. Each is built from the server's HTTP
// base address, the user id and the bearer token (none for a development session) and makes its
// ApiClient on first use. The session's providers rebuild them whenever one of those changes and
// hold none while nobody is signed in; an instance handed out earlier stays usable.

#include "services/rest/api_client.h"
#include "util/time/clock.h"

#include <QString>

#include <optional>

namespace fc {

class RestService {
public:
    // `scheduler` must outlive the service.
    RestService(QString baseUrl, QString userId, std::optional<QString> sessionToken, Scheduler& scheduler)
        : m_baseUrl(std::move(baseUrl))
        , m_userId(std::move(userId))
        , m_sessionToken(std::move(sessionToken))
        , m_scheduler(&scheduler)
    {
    }

    const QString& baseUrl() const { return m_baseUrl; }
    const QString& userId() const { return m_userId; }
    const std::optional<QString>& sessionToken() const { return m_sessionToken; }
    Scheduler& scheduler() const { return *m_scheduler; }

    // The service's REST client, made from the three values above on first use and then kept.
    const ApiClient& client() const
    {
        if (!m_client)
            m_client.emplace(m_baseUrl, m_userId, m_sessionToken, *m_scheduler);
        return *m_client;
    }
    bool hasClient() const { return m_client.has_value(); }

private:
    QString m_baseUrl;
    QString m_userId;
    std::optional<QString> m_sessionToken;
    Scheduler* m_scheduler;
    mutable std::optional<ApiClient> m_client;
};

} // namespace fc
