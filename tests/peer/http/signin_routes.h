#pragma once
// The sign-in routes of the test peer's HTTP half: Sign in with Apple's token exchange, and Google
// sign-in through the browser (start, the provider's consent page, the code exchange with a real
// PKCE check, and the polling variant).
//
// Google sign-in as the peer plays it:
//   POST /api/auth/sign-in/google/start   with {"loopbackPort", "codeChallenge", "codeChallengeMethod":
//        "S256"} starts a loopback sign-in; without a body a polling one. The answer's url is the
//        peer's own consent page, GET /oauth/consent?state=<state>.
//   GET  /oauth/consent                   approves (or denies, as scripted). A loopback sign-in is
//        redirected (302) to http://127.0.0.1:<port>/callback with state and code (or error); a
//        polling sign-in becomes ready and the page says so.
//   POST /api/auth/sign-in/exchange       {"state", "code", "codeVerifier"}: the code must belong to the
//        state and base64url(SHA-256(verifier)) must equal the challenge; codes are used once.
//   GET  /api/auth/sign-in/poll?state=    404 for an unknown state, {"status":"pending"}, or once
//        {"status":"ready", "user", "sessionToken"}.
// Every issued token is remembered with its user (userForToken), so the room session can accept it.
// The issued sessions travel in one snapshot (snapshot, restore) that holds each token's SHA-256,
// never the token; changed() follows every new or revoked session.

#include "peer/http/http_server.h"

#include "protocol/json_fields.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>
#include <string>

namespace fc::test {

class PeerSignInRoutes : public QObject {
    Q_OBJECT
public:
    // Registers the routes on `http`, which must outlive this object.
    explicit PeerSignInRoutes(PeerHttpServer& http, QObject* parent = nullptr);

    // ---- script ----------------------------------------------------------------------------------
    void setGoogleUser(const protocol::Json& user) { m_googleUser = user; }
    void setAppleUser(const protocol::Json& user) { m_appleUser = user; }
    // The only Apple identity token the exchange accepts (default "apple-identity-token").
    void setAcceptedAppleIdToken(const QString& token) { m_appleIdToken = token; }
    // Without credentials the start answers 503 with a message.
    void setGoogleConfigured(bool configured) { m_googleConfigured = configured; }
    // With false, a start with a loopback port still answers "loopback": false (polling).
    void setOfferLoopback(bool offer) { m_offerLoopback = offer; }
    // What the consent page does: approve (no error), or redirect with this error and description.
    void setConsentError(std::optional<QString> error, std::optional<QString> description = std::nullopt)
    {
        m_consentError = std::move(error);
        m_consentDescription = std::move(description);
    }
    // Real time the code exchange waits before answering.
    void setExchangeDelay(std::chrono::milliseconds delay) { m_exchangeDelay = delay; }
    // Marks every pending polling sign-in as approved (as if the user finished in a browser).
    void approvePending();
    // Forgets every session issued to that user (signing out everywhere).
    void revokeSessionsOf(const std::string& userId);

    // ---- record ----------------------------------------------------------------------------------
    // The user a token was issued to.
    std::optional<protocol::Json> userForToken(const QString& token) const;
    const QStringList& issuedTokens() const { return m_issued; }
    // Loopback port and challenge of the last loopback start.
    std::optional<quint16> lastLoopbackPort() const { return m_lastPort; }
    int pkceFailures() const { return m_pkceFailures; }

    // The profile used by default for Google sign-ins.
    static protocol::Json defaultGoogleUser();

    // ---- keep ------------------------------------------------------------------------------------
    protocol::Json snapshot() const;
    void restore(const protocol::Json& snapshot);

signals:
    void changed();

private:
    struct Pending {
        bool loopback = false;
        quint16 port = 0;
        QString challenge;
        QString code;   // issued by the consent page (loopback)
        bool ready = false; // approved (polling)
    };

    PeerHttpAnswer start(const PeerHttpRequest& request);
    PeerHttpAnswer consent(const PeerHttpRequest& request);
    PeerHttpAnswer exchange(const PeerHttpRequest& request);
    PeerHttpAnswer poll(const PeerHttpRequest& request);
    PeerHttpAnswer apple(const PeerHttpRequest& request);
    PeerHttpAnswer signedIn(const protocol::Json& user, std::optional<std::string> status = std::nullopt);

    PeerHttpServer& m_http;
    QHash<QString, Pending> m_pending;
    // Token hash (hex SHA-256) → user.
    QHash<QString, protocol::Json> m_tokens;
    QStringList m_issued;
    protocol::Json m_googleUser = defaultGoogleUser();
    protocol::Json m_appleUser;
    QString m_appleIdToken = QStringLiteral("apple-identity-token");
    bool m_googleConfigured = true;
    bool m_offerLoopback = true;
    std::optional<QString> m_consentError;
    std::optional<QString> m_consentDescription;
    std::chrono::milliseconds m_exchangeDelay{0};
    std::optional<quint16> m_lastPort;
    int m_pkceFailures = 0;
};

} // namespace fc::test
