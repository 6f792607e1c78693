/*
 * Signs a user in with Apple, Google or a development name, keeps the result in the secure store,
 * and restores or clears it there. The Apple exchange, the Google loopback redirect and Google
 * polling all end in persistSession, which stores the server's answer and builds the Session.
 * Google sign-in prefers a local listener that receives the browser's redirect, and polls the
 * server when the listener cannot start or the server's start answer does not select loopback. The
 * service can be destroyed while a coroutine is suspended, so the network flows hold a QPointer to
 * it and call requireAlive before touching members again.
 */
#include "services/signin/auth_service.h"

#include "l10n/app_localizations.h"
#include "services/signin/loopback_listener.h"
#include "services/rest/reply_deadline.h"
#include "util/store/delete_secure_key.h"
#include "util/time/pause.h"
#include "util/url_opener.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QRandomGenerator>

#include <array>
#include <coroutine>

namespace fc {

namespace field = protocol::field;

namespace {

using Text = l10n::AppLocalizations;

// ---- awaiting on the Scheduler --------------------------------------------------------------------

// The wait for the browser's callback on the loopback listener: completes once, with the matching
// request, a listener error or the deadline. Later requests get the "already finished" page. The
// waiting coroutine is resumed from the event loop, never from inside the listener's own signal.
struct CallbackWait {
    // Leaves pending once, through complete(). The listener and deadline callbacks check for
    // pending first, so whichever comes first decides the outcome and later ones cannot overwrite
    // it.
    enum class Outcome { pending, request, failed, timedOut };

    QString state;
    Outcome outcome = Outcome::pending;
    // Set only for Outcome::request, and kept unanswered so that the browser page can wait for the
    // result of the code exchange.
    std::shared_ptr<LoopbackRequest> request;
    QString error;
    std::coroutine_handle<> awaiting;
    std::unique_ptr<Timer> deadline;

    void complete(Outcome how)
    {
        outcome = how;
        // With timedOut, this runs inside the deadline's own callback, so the timer is handed on
        // to be retired rather than destroyed here.
        retireLater(std::move(deadline));
        // Taking the handle out leaves nothing to resume a second time. It is empty when the wait
        // completes before anyone awaits it; await_ready then returns true and the coroutine never
        // suspends.
        if (const auto handle = std::exchange(awaiting, {}))
            QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); },
                                      Qt::QueuedConnection);
    }
};

// Suspends a coroutine until its CallbackWait completes. It yields no value: the caller reads
// outcome, request and error from the shared wait afterwards.
class CallbackAwaiter {
public:
    explicit CallbackAwaiter(std::shared_ptr<CallbackWait> wait) : m_wait(std::move(wait)) {}
    bool await_ready() const noexcept { return m_wait->outcome != CallbackWait::Outcome::pending; }
    void await_suspend(std::coroutine_handle<> awaiting) { m_wait->awaiting = awaiting; }
    void await_resume() const noexcept {}

private:
    std::shared_ptr<CallbackWait> m_wait;
};

// Connects the listener's signals to a fresh wait and returns it. Both handlers share ownership of
// the wait, so a request arriving after the flow has its answer still finds a valid outcome to
// check. The connections end with the listener.
std::shared_ptr<CallbackWait> awaitLoopbackCallback(LoopbackListener& listener, const QString& state)
{
    auto wait = std::make_shared<CallbackWait>();
    wait->state = state;
    QObject::connect(&listener, &LoopbackListener::requestReceived, &listener,
                     [wait](const std::shared_ptr<LoopbackRequest>& request) {
                         if (wait->outcome != CallbackWait::Outcome::pending) {
                             request->respondHtml(200, loopbackResultPage(Text::signInPageNotDoneHeading(),
                                                                          Text::signInPageAlreadyFinished()));
                             return;
                         }
                         // Both the path and the state must match before a request can end the
                         // wait. A stray request, such as one for /favicon.ico or a callback
                         // carrying the state of an earlier attempt, gets the 404 page below and
                         // leaves the wait pending.
                         if (request->path() == QLatin1String("/callback")
                             && request->queryValue(QStringLiteral("state")) == wait->state) {
                             wait->request = request;
                             wait->complete(CallbackWait::Outcome::request);
                             return;
                         }
                         request->respondHtml(
                             404, loopbackResultPage(Text::signInPageNotDoneHeading(), Text::signInPageOtherWindow()));
                     });
    QObject::connect(&listener, &LoopbackListener::failed, &listener, [wait](const QString& text) {
        if (wait->outcome != CallbackWait::Outcome::pending)
            return;
        wait->error = text;
        wait->complete(CallbackWait::Outcome::failed);
    });
    return wait;
}

// ---- pages and answers ----------------------------------------------------------------------------

void respondSuccess(LoopbackRequest& request)
{
    request.respondHtml(200, loopbackResultPage(Text::signInPageDoneHeading(), Text::signInPageDone()));
}

// Answers with status 200 although the sign-in failed, since the page is only there for the user
// to read. An empty detail falls back to the general "try again" text.
void respondFailure(LoopbackRequest& request, const QString& detail)
{
    request.respondHtml(200, loopbackResultPage(Text::signInPageNotDoneHeading(),
                                                detail.isEmpty() ? Text::signInPageTryAgain() : detail));
}

// The body as a JSON object, or none when it is no JSON object.
std::optional<protocol::Json> jsonObject(const QByteArray& body)
{
    try {
        protocol::Json value = field::parse(std::string_view(body.constData(), static_cast<size_t>(body.size())));
        field::requireObject(value, "answer");
        return value;
    } catch (const protocol::DecodeError&) {
        return std::nullopt;
    }
}

// A member read as text: a JSON text as it stands, any other value in its JSON form; none when
// absent or null.
std::optional<QString> memberAsText(const protocol::Json& object, std::string_view key)
{
    // optionalText throws when the member is present but is not text, and the handler then falls
    // back to its JSON form: {"code": 42} gives "42". This keeps an oddly typed error member
    // readable in the message shown.
    try {
        if (const auto text = field::optionalText(object, key))
            return QString::fromStdString(*text);
        return std::nullopt;
    } catch (const protocol::DecodeError&) {
        const protocol::Json* value = field::find(object, key);
        return value ? std::optional<QString>(QString::fromStdString(field::dump(*value))) : std::nullopt;
    }
}

// Unlike memberAsText, a member of another type counts as absent here, so a numeric "status" in a
// poll answer can never be taken for "ready".
std::optional<QString> optionalTextMember(const protocol::Json& object, std::string_view key)
{
    try {
        if (const auto text = field::optionalText(object, key))
            return QString::fromStdString(*text);
    } catch (const protocol::DecodeError&) {
    }
    return std::nullopt;
}

// Absent and wrongly typed members both count as false, so an answer without a proper loopback
// flag leads to polling.
bool literalTrue(const protocol::Json& object, std::string_view key)
{
    try {
        return field::optionalFlag(object, key).value_or(false);
    } catch (const protocol::DecodeError&) {
        return false;
    }
}

// Uses the URL alphabet without padding, so the text can go into a URL or JSON as it stands: the
// bytes FB FF give "-_8" where plain Base64 gives "+/8=".
QString base64Url(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Call this after a co_await and before using any member. The QPointer must be a local of the
// coroutine, made before the wait, because `this` may no longer be valid by then.
void requireAlive(const QPointer<AuthService>& self)
{
    if (!self)
        throw SignInException(Text::signInInterrupted());
}

// Closes the listener however the flow ends; deleted later, as its own signal may be running.
struct ListenerCloser {
    LoopbackListener* listener;
    ~ListenerCloser()
    {
        // Closing takes effect at once, while the object itself lives until the event loop gets to
        // the deferred deletion.
        listener->closeNow();
        listener->deleteLater();
    }
};

} // namespace

// ---- errors and credential sources ----------------------------------------------------------------

SignInCancelledException::SignInCancelledException() : std::runtime_error("Sign-in cancelled.") {}

QCoro::Task<std::optional<QString>> UnavailableAppleCredentialSource::identityToken()
{
    throw SignInException(Text::signInAppleUnavailable());
    // Never reached, but it makes the function a coroutine, so the exception is kept in the task
    // and thrown where the caller awaits it.
    co_return std::nullopt;
}

// ---- the service ----------------------------------------------------------------------------------

AuthService::AuthService(SecureStore& store, Scheduler& scheduler, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_scheduler(scheduler)
    , m_apple(std::make_unique<UnavailableAppleCredentialSource>())
{
}

AuthService::~AuthService() = default;

void AuthService::setAppleCredentialSource(std::unique_ptr<AppleCredentialSource> source)
{
    // A null source puts the unavailable one back, so m_apple is never null and signInWithApple
    // can use it without a check.
    m_apple = source ? std::move(source) : std::make_unique<UnavailableAppleCredentialSource>();
}

QNetworkAccessManager* AuthService::network() const
{
    return m_network ? m_network : ApiClient::sharedNetwork();
}

// Eight 32-bit words from the system generator make 32 random bytes, which encode to 43
// characters, the shortest verifier PKCE allows.
QString AuthService::pkceVerifier()
{
    std::array<quint32, 8> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray bytes(reinterpret_cast<const char*>(words.data()), sizeof(words));
    return base64Url(bytes);
}

QString AuthService::pkceS256(const QString& verifier)
{
    // The hash covers the verifier's text, the 43 encoded characters, and not the 32 bytes behind
    // it. The server repeats the same calculation on the codeVerifier it receives, so hashing the
    // raw bytes would never match.
    return base64Url(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256));
}

// The stored profile decides: when there is one, the result is a server session, even without a
// token, and the development name is not looked at. Only without a profile does that name count,
// and with neither there is no session.
QCoro::Task<std::optional<Session>> AuthService::loadSession()
{
    QPointer<AuthService> self(this);
    // Taken before the first wait, so the later reads do not go through `this`. The store itself
    // must outlive the coroutine.
    SecureStore& store = m_store;
    const std::optional<QString> token = co_await store.read(QString::fromLatin1(signinkey::sessionToken));
    const std::optional<QString> userJson = co_await store.read(QString::fromLatin1(signinkey::sessionUserJson));
    if (userJson && !userJson->isEmpty()) {
        const UserProfile profile = UserProfile::fromJson(field::parse(userJson->toStdString()));
        const std::optional<QString> server = co_await store.read(QString::fromLatin1(signinkey::sessionServerUrl));
        // An empty stored text means the same as no entry, so the session gets no token or server
        // rather than an empty one.
        co_return Session(profile, token && !token->isEmpty() ? token : std::nullopt,
                          server && !server->isEmpty() ? server : std::nullopt);
    }
    const std::optional<QString> devName = co_await store.read(QString::fromLatin1(signinkey::devDisplayName));
    if (devName && !devName->trimmed().isEmpty())
        co_return Session::dev(*devName);
    co_return std::nullopt;
}

// Gives back the stored session only if it belongs to this server, so a token issued by one server
// is not used with another. A mismatch reads as signed out but leaves the store untouched.
QCoro::Task<std::optional<Session>> AuthService::loadSessionFor(QString serverAddress)
{
    std::optional<Session> session = co_await loadSession();
    if (session && !session->belongsTo(serverAddress))
        co_return std::nullopt;
    co_return session;
}

QCoro::Task<Session> AuthService::signInDev(QString displayName)
{
    SecureStore& store = m_store;
    Session session = Session::dev(displayName);
    // The name is written before anything is deleted, so a failed write throws with the previous
    // sign-in's entries still in place.
    if (!co_await store.write(QString::fromLatin1(signinkey::devDisplayName),
                              QString::fromStdString(session.user().displayName())))
        throw SignInException(Text::signInNotSaved());
    // These entries have to go, because loadSession prefers a stored profile and would otherwise
    // bring the earlier account back instead of the development session.
    co_await deleteSecureKey(store, QString::fromLatin1(signinkey::sessionToken));
    co_await deleteSecureKey(store, QString::fromLatin1(signinkey::sessionUserJson));
    co_await deleteSecureKey(store, QString::fromLatin1(signinkey::sessionServerUrl));
    co_return session;
}

QCoro::Task<> AuthService::signOut()
{
    // Runs before the first wait, so the bridge token is dropped as soon as signOut is called,
    // however long the store takes.
    if (m_forgetBridgeToken)
        m_forgetBridgeToken();
    SecureStore& store = m_store;
    co_await deleteSecureKey(store, QString::fromLatin1(signinkey::sessionToken));
    co_await deleteSecureKey(store, QString::fromLatin1(signinkey::sessionUserJson));
    co_await deleteSecureKey(store, QString::fromLatin1(signinkey::devDisplayName));
    co_await deleteSecureKey(store, QString::fromLatin1(signinkey::sessionServerUrl));
}

// Stores a completed sign-in: token, profile and issuing server, then the development name goes.
QCoro::Task<Session> AuthService::persistSession(QString baseUrl, const QByteArray& signInAnswer)
{
    // The answer is fully parsed before the first write, so a malformed one throws with the store
    // unchanged. It also means the referenced bytes are not needed after the first suspension.
    const protocol::Json answer = field::parse(std::string_view(signInAnswer.constData(),
                                                                static_cast<size_t>(signInAnswer.size())));
    field::requireObject(answer, "sign-in answer");
    const protocol::Ptr<UserProfile> profile = field::requiredRecord<UserProfile>(answer, "user");
    const QString token = QString::fromStdString(field::requiredText(answer, "sessionToken"));

    SecureStore& store = m_store;
    // If the token cannot be written, nothing else has been touched yet, so there is nothing to
    // undo. From the next write on, a failure has to clear the three entries.
    if (!co_await store.write(QString::fromLatin1(signinkey::sessionToken), token))
        throw SignInException(Text::signInNotSaved());
    bool complete = co_await store.write(QString::fromLatin1(signinkey::sessionUserJson),
                                         QString::fromStdString(field::dump(profile->toJson())));
    if (complete)
        complete = co_await store.write(QString::fromLatin1(signinkey::sessionServerUrl), baseUrl);
    if (!complete) {
        // The new token now sits beside the previous sign-in's profile or server, and would be
        // offered to that server on the next start: the stored sign-in goes altogether.
        co_await deleteSecureKey(store, QString::fromLatin1(signinkey::sessionToken));
        co_await deleteSecureKey(store, QString::fromLatin1(signinkey::sessionUserJson));
        co_await deleteSecureKey(store, QString::fromLatin1(signinkey::sessionServerUrl));
        throw SignInException(Text::signInNotSaved());
    }
    // Goes last, once the new sign-in is complete; a failure further up leaves the development
    // name where it was.
    co_await deleteSecureKey(store, QString::fromLatin1(signinkey::devDisplayName));
    co_return Session(*profile, token, baseUrl);
}

// ---- Sign in with Apple ---------------------------------------------------------------------------

QCoro::Task<Session> AuthService::signInWithApple(QString baseUrl)
{
    QPointer<AuthService> self(this);
    const std::optional<QString> token = co_await m_apple->identityToken();
    requireAlive(self);
    if (!token || token->isEmpty())
        throw SignInException(Text::signInAppleNoToken());
    co_return co_await exchangeIdToken(std::move(baseUrl), *token);
}

// Trades Apple's identity token for a session of our server. A timeout becomes a SignInException,
// while a NetworkException from sendTimed passes through to the caller unchanged.
QCoro::Task<Session> AuthService::exchangeIdToken(QString baseUrl, QString idToken)
{
    QPointer<AuthService> self(this);
    protocol::Json body = protocol::Json::object();
    field::put(body, "provider", "apple");
    field::put(body, "idToken", idToken.toStdString());

    QNetworkRequest request(QUrl(baseUrl + QStringLiteral("/api/auth/sign-in")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    ApiResponse response;
    try {
        response = co_await detail::sendTimed(network(), &m_scheduler, request, "POST",
                                              QByteArray::fromStdString(field::dump(body)), kRequestTimeout,
                                              QStringLiteral("POST /api/auth/sign-in"));
    } catch (const ApiTimeoutException&) {
        throw SignInException(Text::errorNoResponse());
    }
    requireAlive(self);
    if (response.status != 200) {
        // The message is chosen by what the error body holds: a body that is no JSON object is
        // shown as it is, an object gives its "message", and an object without one gives a text
        // with the status. The "code" travels along only in the JSON case.
        const std::optional<protocol::Json> object = jsonObject(response.body);
        if (!object)
            throw SignInException(response.text());
        const QString message = memberAsText(*object, "message")
                                    .value_or(Text::signInFailedWithStatus(response.status));
        throw SignInException(message, memberAsText(*object, "code"));
    }
    co_return co_await persistSession(std::move(baseUrl), response.body);
}

// ---- Google sign-in -------------------------------------------------------------------------------

QCoro::Task<Session> AuthService::signInWithGoogle(QString baseUrl)
{
    co_return co_await signInWithGoogleDesktop(std::move(baseUrl));
}

QCoro::Task<Session> AuthService::signInWithGoogleDesktop(QString baseUrl)
{
    QPointer<AuthService> self(this);
    auto* listener = new LoopbackListener;
    if (!listener->listen()) {
        // Can be deleted directly: nothing is connected to it yet and none of its signals is
        // running.
        delete listener;
        const GoogleStart start = co_await startGoogleSignIn(baseUrl, std::nullopt);
        requireAlive(self);
        launchSignInUrl(start.url);
        co_return co_await pollForSession(std::move(baseUrl), start.state);
    }
    // Lives in this frame, so the listener stays open until the awaited flow has ended and
    // answered the browser, and is closed on exceptions too.
    const ListenerCloser closer{listener};
    co_return co_await signInWithGoogleLoopback(std::move(baseUrl), listener);
}

QCoro::Task<Session> AuthService::signInWithGoogleLoopback(QString baseUrl, LoopbackListener* listener)
{
    QPointer<AuthService> self(this);
    // Stays in this frame until the exchange. Only its hash is sent now; the verifier itself
    // follows with the code, which ties the redemption to this attempt.
    const QString verifier = pkceVerifier();
    protocol::Json body = protocol::Json::object();
    field::put(body, "loopbackPort", static_cast<std::int64_t>(listener->port()));
    field::put(body, "codeChallenge", pkceS256(verifier).toStdString());
    field::put(body, "codeChallengeMethod", "S256");
    const GoogleStart start = co_await startGoogleSignIn(baseUrl, body);
    requireAlive(self);

    if (!start.loopback) {
        launchSignInUrl(start.url);
        co_return co_await pollForSession(std::move(baseUrl), start.state);
    }

    // Listen before the browser opens, so an immediate redirect is not lost.
    const std::shared_ptr<CallbackWait> wait = awaitLoopbackCallback(*listener, start.state);
    launchSignInUrl(start.url);
    // The wait owns this timer, so the callback holds it weakly; a shared pointer would make the
    // two keep each other alive.
    wait->deadline = m_scheduler.singleShot(kSignInDeadline, [weak = std::weak_ptr<CallbackWait>(wait)] {
        if (const auto locked = weak.lock(); locked && locked->outcome == CallbackWait::Outcome::pending)
            locked->complete(CallbackWait::Outcome::timedOut);
    });
    CallbackAwaiter callback(wait);
    co_await callback;
    requireAlive(self);

    // Timeout and listener failure must leave here, as they set no request and the code below
    // dereferences it. Pending cannot occur, since the coroutine goes on only after complete() has
    // set an outcome.
    switch (wait->outcome) {
    case CallbackWait::Outcome::timedOut: throw SignInException(Text::signInTimedOut());
    case CallbackWait::Outcome::failed: throw std::runtime_error(wait->error.toStdString());
    case CallbackWait::Outcome::pending:
    case CallbackWait::Outcome::request: break;
    }

    LoopbackRequest& request = *wait->request;
    const std::optional<QString> error = request.queryValue(QStringLiteral("error"));
    if (error) {
        respondFailure(request, Text::signInPageDeclined());
        // Only access_denied counts as the user's own cancellation and gets its own exception
        // type. Other errors are reported with the description from the redirect, or with the
        // error code when there is none.
        if (*error == QLatin1String("access_denied"))
            throw SignInCancelledException();
        const std::optional<QString> description = request.queryValue(QStringLiteral("error_description"));
        throw SignInException(description.value_or(Text::signInGoogleFailed(*error)));
    }
    const QString code = request.queryValue(QStringLiteral("code")).value_or(QString());
    if (code.isEmpty()) {
        respondFailure(request, Text::signInPageNoCode());
        throw SignInException(Text::signInNoCode());
    }
    // The browser's request stays open until the exchange is done, so its page tells the outcome.
    std::optional<Session> session;
    // Whatever goes wrong in the exchange, the browser gets its failure page before the exception
    // travels on; otherwise its open request would get no answer from this flow.
    try {
        session = co_await redeemLoopbackCode(std::move(baseUrl), start.state, code, verifier);
    } catch (...) {
        respondFailure(request, Text::signInPageNotFinished());
        throw;
    }
    // The session is already stored at this point, so the page does not report success for a
    // sign-in that could not be saved.
    respondSuccess(request);
    co_return std::move(*session);
}

// Asks the server to begin a Google sign-in. With a body it offers the loopback port and PKCE
// challenge; without one the POST is empty, has no Content-Type, and the caller goes on to poll.
QCoro::Task<AuthService::GoogleStart> AuthService::startGoogleSignIn(QString baseUrl,
                                                                     std::optional<protocol::Json> body)
{
    QPointer<AuthService> self(this);
    QNetworkRequest request(QUrl(baseUrl + QStringLiteral("/api/auth/sign-in/google/start")));
    std::optional<QByteArray> payload;
    if (body) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        payload = QByteArray::fromStdString(field::dump(*body));
    }
    ApiResponse response;
    try {
        response = co_await detail::sendTimed(network(), &m_scheduler, request, "POST", payload, kRequestTimeout,
                                              QStringLiteral("POST /api/auth/sign-in/google/start"));
    } catch (const ApiTimeoutException&) {
        throw SignInException(Text::errorNoResponse());
    }
    requireAlive(self);
    // 503 is treated as Google sign-in not being set up on the server and gets its own fallback
    // text; other failures report the status and the body.
    if (response.status == 503) {
        const std::optional<protocol::Json> object = jsonObject(response.body);
        throw SignInException((object ? memberAsText(*object, "message") : std::nullopt)
                                  .value_or(Text::signInGoogleNotConfigured()));
    }
    if (response.status != 200)
        throw SignInException(Text::signInStartFailed(response.status, response.text()));

    const protocol::Json answer = field::parse(std::string_view(response.body.constData(),
                                                                static_cast<size_t>(response.body.size())));
    field::requireObject(answer, "sign-in start answer");
    GoogleStart start;
    start.state = QString::fromStdString(field::requiredText(answer, "state"));
    // Strict parsing makes a malformed address invalid instead of repairing it, so one with a bare
    // space in its path is refused by the check below.
    start.url = QUrl(QString::fromStdString(field::requiredText(answer, "url")), QUrl::StrictMode);
    start.loopback = literalTrue(answer, "loopback");
    // Only a web page may be handed to the system's URL handler.
    const QString scheme = start.url.scheme().toLower();
    if (!start.url.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        throw SignInException(Text::signInUnusableAddress());
    co_return start;
}

// Sends the code with the state and the original verifier, then stores the session from the
// answer. A refusal shows the server's message when there is one, else a text with the status.
QCoro::Task<Session> AuthService::redeemLoopbackCode(QString baseUrl, QString state, QString code, QString verifier)
{
    QPointer<AuthService> self(this);
    protocol::Json body = protocol::Json::object();
    field::put(body, "state", state.toStdString());
    field::put(body, "code", code.toStdString());
    field::put(body, "codeVerifier", verifier.toStdString());
    QNetworkRequest request(QUrl(baseUrl + QStringLiteral("/api/auth/sign-in/exchange")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    ApiResponse response;
    try {
        response = co_await detail::sendTimed(network(), &m_scheduler, request, "POST",
                                              QByteArray::fromStdString(field::dump(body)), kRequestTimeout,
                                              QStringLiteral("POST /api/auth/sign-in/exchange"));
    } catch (const ApiTimeoutException&) {
        throw SignInException(Text::errorNoResponse());
    }
    requireAlive(self);
    if (response.status != 200) {
        const std::optional<protocol::Json> object = jsonObject(response.body);
        throw SignInException((object ? memberAsText(*object, "message") : std::nullopt)
                                  .value_or(Text::signInFailedWithStatus(response.status)));
    }
    co_return co_await persistSession(std::move(baseUrl), response.body);
}

// Asks the server at intervals whether the browser part is done. The deadline is checked only at
// the top of a round, so the last round may run past it by one pause and one request.
QCoro::Task<Session> AuthService::pollForSession(QString baseUrl, QString state)
{
    QPointer<AuthService> self(this);
    Scheduler& scheduler = m_scheduler;
    const std::int64_t deadline = scheduler.clock().wallMs() + kSignInDeadline.count();
    const QUrl pollUrl(baseUrl + QStringLiteral("/api/auth/sign-in/poll?state=") + encodeFormComponent(state));
    for (;;) {
        if (scheduler.clock().wallMs() >= deadline)
            throw SignInException(Text::signInTimedOut());
        // The pause comes before the request, so the first poll also waits an interval, and the
        // `continue` after a timeout cannot turn into a busy loop.
        Pause pause(scheduler, kPollInterval);
        co_await pause;
        requireAlive(self);
        ApiResponse response;
        try {
            response = co_await detail::sendTimed(network(), &scheduler, QNetworkRequest(pollUrl), "GET",
                                                  std::nullopt, kPollTimeout,
                                                  QStringLiteral("GET /api/auth/sign-in/poll"));
        } catch (const ApiTimeoutException&) {
            requireAlive(self);
            // One slow poll does not end the sign-in: the next round asks again until the
            // deadline. Other failures of the HTTP client are not caught here and end it.
            continue;
        }
        requireAlive(self);
        // 404 and 400 are final answers, so polling stops at once: the first means the attempt has
        // expired, the second carries the reason in its body.
        if (response.status == 404)
            throw SignInException(Text::signInExpired());
        if (response.status == 400) {
            const std::optional<protocol::Json> object = jsonObject(response.body);
            if (!object)
                throw SignInException(response.text());
            throw SignInException(memberAsText(*object, "message").value_or(Text::signInFailed()));
        }
        if (response.status != 200)
            throw SignInException(Text::signInUnexpectedPollAnswer(response.status));
        const protocol::Json answer = field::parse(std::string_view(response.body.constData(),
                                                                    static_cast<size_t>(response.body.size())));
        field::requireObject(answer, "poll answer");
        if (optionalTextMember(answer, "status") == QLatin1String("ready"))
            co_return co_await persistSession(std::move(baseUrl), response.body);
        // "pending" and anything else: keep polling.
    }
}

// Throws when no opener is set or the opener reports failure, so a flow ends here rather than
// waiting for a browser that never opened.
void AuthService::launchSignInUrl(const QUrl& url)
{
    if (!m_urlOpener || !m_urlOpener->openExternal(url))
        throw SignInException(Text::signInBrowserNotOpened());
}

} // namespace fc
