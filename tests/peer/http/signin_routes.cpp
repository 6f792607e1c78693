/*
 * Plays the server side of Google and Apple sign-in for tests and keeps the sessions that result.
 * A Google sign-in begins in start, which files a pending entry under a random state; consent then
 * marks it ready for poll or gives it a code for exchange. Apple sign-in takes a single request
 * and has no pending entry. The successful paths all end in signedIn, which creates the token and
 * stores the session. Sessions can be saved and restored through snapshot and restore, while
 * pending sign-ins are not part of that.
 */
#include "peer/http/signin_routes.h"

#include "protocol/track.h"
#include "peer/input/request_body.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QUrl>

#include <cstdio>

namespace fc::test {

namespace field = protocol::field;

namespace {

// Each byte becomes two hex digits, so 16 bytes give 32 characters.
QString randomHex(int bytes)
{
    QByteArray raw;
    for (int i = 0; i < bytes; ++i)
        raw.append(static_cast<char>(QRandomGenerator::global()->bounded(256)));
    return QString::fromLatin1(raw.toHex());
}

QByteArray dumped(const protocol::Json& value)
{
    return QByteArray::fromStdString(field::dump(value));
}

PeerHttpAnswer signInRefusal(int status, const char* text, const char* code = nullptr)
{
    protocol::Json body = protocol::Json::object();
    field::put(body, "message", text);
    // The "code" key is left out entirely when there is none, rather than sent as null.
    if (code)
        field::put(body, "code", code);
    return PeerHttpAnswer::json(status, dumped(body));
}

// The PKCE S256 transform: the SHA-256 of the verifier in URL-style base64 without padding. The 32
// hash bytes give 43 characters; a padded form would have 44 and would never equal a client's
// challenge.
QString s256(const QString& verifier)
{
    return QString::fromLatin1(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

PeerHttpAnswer htmlPage(int status, const QByteArray& text)
{
    PeerHttpAnswer answer;
    answer.status = status;
    answer.body = "<!DOCTYPE html><html><body><p>" + text + "</p></body></html>";
    answer.headers.emplaceBack("Content-Type", "text/html; charset=utf-8");
    return answer;
}

} // namespace

protocol::Json PeerSignInRoutes::defaultGoogleUser()
{
    protocol::Json user = protocol::Json::object();
    field::put(user, "id", "google-anna");
    field::put(user, "email", "anna@example.org");
    field::put(user, "displayName", "Anna Lee");
    field::put(user, "oauthProvider", "google");
    // The value is above 2147483647, the largest signed 32-bit number, hence the 64-bit type.
    field::put(user, "colorSeed", std::int64_t{4283178389});
    return user;
}

PeerSignInRoutes::PeerSignInRoutes(PeerHttpServer& http, QObject* parent)
    : QObject(parent)
    , m_http(http)
{
    m_appleUser = protocol::Json::object();
    field::put(m_appleUser, "id", "apple-ben");
    field::put(m_appleUser, "email", "ben@example.org");
    field::put(m_appleUser, "displayName", "Ben");
    field::put(m_appleUser, "oauthProvider", "apple");

    http.setHandler("POST", "/api/auth/sign-in/google/start", [this](const PeerHttpRequest& r) { return start(r); });
    http.setHandler("GET", "/oauth/consent", [this](const PeerHttpRequest& r) { return consent(r); });
    http.setHandler("POST", "/api/auth/sign-in/exchange", [this](const PeerHttpRequest& r) { return exchange(r); });
    http.setHandler("GET", "/api/auth/sign-in/poll", [this](const PeerHttpRequest& r) { return poll(r); });
    http.setHandler("POST", "/api/auth/sign-in", [this](const PeerHttpRequest& r) { return apple(r); });
}

// Does for polling sign-ins what a visit to the consent page would do. Loopback ones are passed
// over because they finish with a code, and poll does not serve them.
void PeerSignInRoutes::approvePending()
{
    for (auto& pending : m_pending) {
        if (!pending.loopback)
            pending.ready = true;
    }
}

namespace {

// Sessions are kept by their tokens' hashes, so a stored snapshot holds no usable token.
QString tokenHash(const QString& token)
{
    return QString::fromLatin1(QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace

void PeerSignInRoutes::revokeSessionsOf(const std::string& userId)
{
    // Comparing the sizes keeps changed() from being emitted when the user had no session.
    const auto before = m_tokens.size();
    m_tokens.removeIf([&](const auto& entry) { return entry.value().value("id", std::string()) == userId; });
    if (m_tokens.size() != before)
        emit changed();
}

// Holds only token hashes and users. A client that still has its token can go on using it after a
// restore, but the token cannot be read back from here.
protocol::Json PeerSignInRoutes::snapshot() const
{
    protocol::Json sessions = protocol::Json::array();
    for (auto it = m_tokens.cbegin(); it != m_tokens.cend(); ++it)
        sessions.push_back(protocol::Json{{"tokenSha256", it.key().toStdString()}, {"user", it.value()}});
    return protocol::Json{{"sessions", std::move(sessions)}};
}

// Replaces the current sessions instead of merging: they are cleared first, so a snapshot without
// a "sessions" array leaves none. changed() is not emitted.
void PeerSignInRoutes::restore(const protocol::Json& snapshot)
{
    m_tokens.clear();
    const auto sessions = snapshot.is_object() ? snapshot.find("sessions") : snapshot.end();
    if (!snapshot.is_object() || sessions == snapshot.end() || !sessions->is_array())
        return;
    // A session whose token hash or user does not read is left out (logged once): its token no
    // longer signs in.
    for (const protocol::Json& session : *sessions) {
        try {
            // The user is decoded only to check it. The JSON itself is stored, so fields that User
            // does not read are kept.
            const std::string hash = field::requiredText(session, "tokenSha256");
            (void)protocol::User::fromJson(field::requiredRawObject(session, "user"));
            m_tokens.insert(QString::fromStdString(hash), session["user"]);
        } catch (const protocol::DecodeError& failure) {
            std::fprintf(stderr, "[peer] left out a stored session: %s\n", failure.what());
        }
    }
}

std::optional<protocol::Json> PeerSignInRoutes::userForToken(const QString& token) const
{
    // The map's keys are hashes, so the token must go through the same hash before the lookup.
    const auto it = m_tokens.find(tokenHash(token));
    if (it == m_tokens.end())
        return std::nullopt;
    return *it;
}

// Creates a session for the user and answers with its token, "tok-" and 32 hex digits. The plain
// token goes into the answer and the m_issued list, while the session map gets its hash. Only poll
// passes a status.
PeerHttpAnswer PeerSignInRoutes::signedIn(const protocol::Json& user, std::optional<std::string> status)
{
    const QString token = QStringLiteral("tok-") + randomHex(16);
    m_tokens.insert(tokenHash(token), user);
    m_issued.append(token);
    // Emitted after the insert, so a listener that takes a snapshot now finds the new session in
    // it.
    emit changed();
    protocol::Json body = protocol::Json::object();
    if (status)
        field::put(body, "status", *status);
    field::put(body, "user", user);
    field::put(body, "sessionToken", token.toStdString());
    return PeerHttpAnswer::json(200, dumped(body));
}

PeerHttpAnswer PeerSignInRoutes::start(const PeerHttpRequest& request)
{
    if (!m_googleConfigured)
        return signInRefusal(503, "Google sign-in is not set up on this server.");
    Pending pending;
    // Without a body the sign-in polls; with one it is a loopback sign-in and every field counts.
    if (!request.body.trimmed().isEmpty()) {
        const PeerBody body = PeerBody::of(request);
        const auto port = body.optionalInteger("loopbackPort");
        // The range check also makes the later cast to quint16 lossless.
        if (!port || *port <= 0 || *port > 65535)
            peerRefuse(400, "loopbackPort", "\"loopbackPort\" must be a port from 1 to 65535.");
        const std::string challenge = body.text("codeChallenge");
        if (body.text("codeChallengeMethod") != "S256")
            peerRefuse(400, "codeChallengeMethod", "\"codeChallengeMethod\" must be \"S256\".");
        // With m_offerLoopback off, the fields are still checked and the port is still noted, but
        // the sign-in becomes a polling one. The "loopback" value in the answer tells the client
        // which kind it got.
        pending.loopback = m_offerLoopback;
        pending.port = static_cast<quint16>(*port);
        pending.challenge = QString::fromStdString(challenge);
        m_lastPort = pending.port;
    }
    // The state is the key that ties the later steps together: consent, poll and exchange each
    // find the pending entry by it.
    const QString state = randomHex(12);
    m_pending.insert(state, pending);

    protocol::Json answer = protocol::Json::object();
    field::put(answer, "state", state.toStdString());
    field::put(answer, "url", (m_http.baseUrl() + QStringLiteral("/oauth/consent?state=") + state).toStdString());
    field::put(answer, "loopback", pending.loopback);
    return PeerHttpAnswer::json(200, dumped(answer));
}

// Stands for the provider's consent page, where opening it already counts as the user's decision.
// A polling sign-in ends in a page to read, a loopback one in a redirect to the client's own port.
// m_consentError turns either into a refusal.
PeerHttpAnswer PeerSignInRoutes::consent(const PeerHttpRequest& request)
{
    const QString state = request.queryValue(QStringLiteral("state")).value_or(QString());
    const auto it = m_pending.find(state);
    if (it == m_pending.end())
        return htmlPage(404, "Unknown sign-in.");
    if (!it->loopback) {
        if (m_consentError) {
            // With the entry gone, the client's next poll gets 404 instead of "pending" for ever.
            m_pending.erase(it);
            return htmlPage(200, "Sign-in was not completed.");
        }
        // The entry stays until poll collects it, so opening the page again before that changes
        // nothing.
        it->ready = true;
        return htmlPage(200, "You are signed in. Return to the app.");
    }
    QByteArray query = "state=" + QUrl::toPercentEncoding(state);
    if (m_consentError) {
        // Encoding keeps free text within its own parameter: a space becomes %20, and an "&"
        // cannot start another one.
        query += "&error=" + QUrl::toPercentEncoding(*m_consentError);
        if (m_consentDescription)
            query += "&error_description=" + QUrl::toPercentEncoding(*m_consentDescription);
    } else {
        // A repeated visit that gets here draws a new code, and the earlier one stops working.
        it->code = randomHex(16);
        query += "&code=" + QUrl::toPercentEncoding(it->code);
    }
    PeerHttpAnswer answer;
    answer.status = 302;
    // Uses the port given to start. The query repeats the state, by which the client can tell
    // which sign-in the callback belongs to.
    answer.headers.emplaceBack("Location",
                               "http://127.0.0.1:" + QByteArray::number(it->port) + "/callback?" + query);
    return answer;
}

PeerHttpAnswer PeerSignInRoutes::exchange(const PeerHttpRequest& request)
{
    const PeerBody body = PeerBody::of(request);
    const QString state = QString::fromStdString(body.text("state"));
    const QString code = QString::fromStdString(body.text("code"));
    const QString verifier = QString::fromStdString(body.text("codeVerifier"));
    const auto it = m_pending.find(state);
    // Before consent the stored code is empty, so without the isEmpty() check an empty code in the
    // request would match it.
    if (it == m_pending.end() || !it->loopback || it->code.isEmpty() || it->code != code)
        return signInRefusal(400, "Unknown or used sign-in code.");
    // Copied first, because erasing the entry invalidates the iterator.
    const QString challenge = it->challenge;
    // Erased before the verifier is checked, so a code is good for one try: after a wrong
    // verifier, even the right one gets the "Unknown or used" refusal.
    m_pending.erase(it);
    if (s256(verifier) != challenge) {
        ++m_pkceFailures;
        return signInRefusal(400, "PKCE verification failed.");
    }
    PeerHttpAnswer answer = signedIn(m_googleUser);
    // By now the session is stored and changed() has been emitted; the delay is set on the answer
    // alone.
    answer.delay = m_exchangeDelay;
    return answer;
}

// A polling sign-in stays "pending" until consent or approvePending marks it ready. Loopback
// states get the same 404 as unknown ones.
PeerHttpAnswer PeerSignInRoutes::poll(const PeerHttpRequest& request)
{
    const QString state = request.queryValue(QStringLiteral("state")).value_or(QString());
    const auto it = m_pending.find(state);
    if (it == m_pending.end() || it->loopback)
        return signInRefusal(404, "Unknown sign-in state.");
    if (!it->ready)
        return PeerHttpAnswer::json(200, R"({"status":"pending"})");
    // The token is given out once; a further poll with this state gets 404.
    m_pending.erase(it);
    return signedIn(m_googleUser, "ready");
}

// The provider is checked before the token, so another provider gets 400 whatever its token is.
// The token is compared as plain text with m_appleIdToken; its content is not decoded.
PeerHttpAnswer PeerSignInRoutes::apple(const PeerHttpRequest& request)
{
    const PeerBody body = PeerBody::of(request);
    if (body.text("provider") != "apple")
        return signInRefusal(400, "Unsupported sign-in provider.", "unsupported_provider");
    if (QString::fromStdString(body.text("idToken")) != m_appleIdToken)
        return signInRefusal(401, "The Apple identity token was refused.", "invalid_apple_token");
    return signedIn(m_appleUser);
}

} // namespace fc::test
