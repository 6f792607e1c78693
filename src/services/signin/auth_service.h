#pragma once
// AuthService: turns a sign-in into a Session and keeps that session in the secure store across runs.
//
// Four ways in: the stored session at start-up, a development sign-in by display name, Sign in with
// Apple (through a credential source; this computer has none), and Google sign-in through the
// default browser. Google sign-in prefers a one-shot listener on 127.0.0.1 that receives the
// browser's redirect, with a PKCE verifier that leaves the client only in the final exchange; when
// no listener can be opened, or the server does not offer the loopback variant, it polls the server
// until the browser sign-in completes.
//
// The service keeps no state of its own: results live in the secure store and in the returned
// Session. Sign-in requests are plain HTTP calls without credentials (there is no user yet). A stored
// token session records the server that issued it ("session_server_url"), and is never handed out
// for another server. Tokens and codes are never logged and never part of an error text.
//
// Everything runs on the UI thread; time and timers go through the Scheduler.

#include "services/rest/api_errors.h"
#include "services/signin/user_profile.h"
#include "util/time/clock.h"
#include "util/store/secure_store.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class QNetworkAccessManager;

namespace fc {

class UrlOpener;

// The user declined in the browser. Text form: "Sign-in cancelled.". The sign-in form treats it as
// a silent cancel.
class SignInCancelledException : public std::runtime_error {
public:
    SignInCancelledException();
};

// The platform's Apple ID credential (scopes e-mail and full name); only its identity token is used.
class AppleCredentialSource {
public:
    virtual ~AppleCredentialSource() = default;
    // The credential's identity token (none or empty when the platform gave none). Platform
    // failures, the user's cancel included, are raised unchanged.
    virtual QCoro::Task<std::optional<QString>> identityToken() = 0;
};

// This computer has no Apple ID credentials: fails at once with a SignInException that says so.
class UnavailableAppleCredentialSource final : public AppleCredentialSource {
public:
    QCoro::Task<std::optional<QString>> identityToken() override;
};

namespace signinkey {
inline constexpr auto sessionToken = "session_token";
inline constexpr auto sessionUserJson = "session_user_json";
inline constexpr auto devDisplayName = "dev_display_name";
// The HTTP base address of the server that issued the stored token.
inline constexpr auto sessionServerUrl = "session_server_url";
} // namespace signinkey

class AuthService : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kRequestTimeout{25'000};
    static constexpr std::chrono::milliseconds kPollInterval{2'000};
    static constexpr std::chrono::milliseconds kPollTimeout{10'000};
    static constexpr std::chrono::milliseconds kSignInDeadline{300'000};

    // `store` and `scheduler` must outlive the service. Without a network the REST layer's shared
    // HTTP client is used; without a credential source Apple sign-in is unavailable.
    AuthService(SecureStore& store, Scheduler& scheduler, QObject* parent = nullptr);
    ~AuthService() override;

    // Seams. The URL opener comes with the host (it needs the GUI); without one the browser cannot
    // be opened. `forgetBridgeToken` runs first on sign-out (the cached streaming bridge token).
    void setUrlOpener(UrlOpener* opener) { m_urlOpener = opener; }
    void setAppleCredentialSource(std::unique_ptr<AppleCredentialSource> source);
    void setNetwork(QNetworkAccessManager* network) { m_network = network; }
    void setForgetBridgeToken(std::function<void()> forget) { m_forgetBridgeToken = std::move(forget); }

    // The stored session, or none. Raises protocol::DecodeError when the stored profile does not
    // decode.
    QCoro::Task<std::optional<Session>> loadSession();
    // The stored session when it may be used with the server at `serverAddress` (a WebSocket or HTTP
    // address): a token session only with the server that issued it.
    QCoro::Task<std::optional<Session>> loadSessionFor(QString serverAddress);

    // A development session of the (non-blank) display name; nothing is sent to the server.
    QCoro::Task<Session> signInDev(QString displayName);
    // `baseUrl`: the server's HTTP base address (scheme, host, port; no trailing slash).
    QCoro::Task<Session> signInWithApple(QString baseUrl);
    // Raises SignInCancelledException when the user declines in the browser.
    QCoro::Task<Session> signInWithGoogle(QString baseUrl);
    // Forgets the cached bridge token, then deletes every stored session key.
    QCoro::Task<> signOut();
    // False when a sign-in made now is kept for this run only (the keyring did not answer or
    // refused it): the form says so.
    bool remembersSignIn() const { return m_store.remembersAcrossRuns(); }

    // PKCE (method S256): 32 bytes from the system's secure random source as base64url without
    // padding (43 characters), and the SHA-256 of the verifier's ASCII bytes, encoded the same way.
    static QString pkceVerifier();
    static QString pkceS256(const QString& verifier);

    struct GoogleStart {
        QString state;
        QUrl url;
        bool loopback = false;
    };

private:
    QCoro::Task<Session> signInWithGoogleDesktop(QString baseUrl);
    QCoro::Task<Session> signInWithGoogleLoopback(QString baseUrl, class LoopbackListener* listener);
    QCoro::Task<GoogleStart> startGoogleSignIn(QString baseUrl, std::optional<protocol::Json> body);
    QCoro::Task<Session> redeemLoopbackCode(QString baseUrl, QString state, QString code, QString verifier);
    QCoro::Task<Session> pollForSession(QString baseUrl, QString state);
    QCoro::Task<Session> exchangeIdToken(QString baseUrl, QString idToken);
    QCoro::Task<Session> persistSession(QString baseUrl, const QByteArray& signInAnswer);
    void launchSignInUrl(const QUrl& url);
    QNetworkAccessManager* network() const;

    SecureStore& m_store;
    Scheduler& m_scheduler;
    UrlOpener* m_urlOpener = nullptr;
    std::unique_ptr<AppleCredentialSource> m_apple;
    QNetworkAccessManager* m_network = nullptr;
    std::function<void()> m_forgetBridgeToken;
};

} // namespace fc
