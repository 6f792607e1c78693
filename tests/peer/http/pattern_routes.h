#pragma once
// Routes with ids in their paths for the test peer's HTTP half, which itself matches exact paths.
//
// A pattern names its id segments "{}" ("/api/rounds/{}/slots/{}"). When a request arrives whose
// method and raw path fit a pattern, the route for that exact path is installed on the server just
// before the server looks it up, and its handler gets the decoded ids in order. A path is installed
// once: an answer a test later sets for it with setAnswer wins, and answers queued with queueAnswer
// always come first, as for every route.
//
// Routes also name who is calling: peerCaller reads the development header, or the bearer token
// through the resolver (by default the token itself stands for the user). A route added with
// addSignedIn runs only for a known caller and answers 401 {"message": "Sign in first."} otherwise.
//
// The JSON helpers below are shared by the routes' handlers.

#include "peer/http/http_server.h"

#include "protocol/json_fields.h"

#include <QObject>
#include <QSet>
#include <QStringList>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fc::test {

using PeerUserResolver = std::function<std::optional<std::string>(const QString& bearerToken)>;

// The user of a request: "X-Dev-User-Id", else the resolved "Authorization: Bearer" token; none
// without either.
std::optional<std::string> peerCaller(const PeerHttpRequest& request, const PeerUserResolver& resolver = {});

// An answer with `body` as its JSON text.
PeerHttpAnswer peerJsonAnswer(int status, const protocol::Json& body);
// The request's body when it is a JSON object; none for any other body.
std::optional<protocol::Json> peerJsonObject(const PeerHttpRequest& request);
// The text under `key`; none when the key is missing or holds no text.
std::optional<std::string> peerTextIn(const protocol::Json& object, const char* key);
// The object under `key`, or an empty object when the key is missing or holds none; it lives as
// long as `object` (so its items() can be walked in a loop).
const protocol::Json& peerObjectIn(const protocol::Json& object, const char* key);

class PeerPatternRoutes : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<PeerHttpAnswer(const PeerHttpRequest&, const QStringList& ids)>;
    using CallerHandler
        = std::function<PeerHttpAnswer(const PeerHttpRequest&, const std::string& caller, const QStringList& ids)>;

    // `http` must outlive this object.
    explicit PeerPatternRoutes(PeerHttpServer& http, QObject* parent = nullptr);

    // A pattern without "{}" is an ordinary exact route, installed at once.
    void add(const QByteArray& method, const QString& pattern, Handler handler);
    // The same for a signed-in caller, named through the resolver in force when the request comes.
    void addSignedIn(const QByteArray& method, const QString& pattern, CallerHandler handler);
    void setUserResolver(PeerUserResolver resolver) { m_resolver = std::move(resolver); }
    // Told of every answer a signed-in route gave, after it gave it (a model notes its changes).
    using Answered = std::function<void(const PeerHttpRequest&, const std::string& caller, const PeerHttpAnswer&)>;
    void setAnsweredObserver(Answered observer) { m_answered = std::move(observer); }

private:
    struct Pattern {
        QByteArray method;
        QStringList segments; // "{}" for an id
        Handler handler;
    };
    static std::optional<QStringList> match(const Pattern& pattern, const QByteArray& rawPath);
    void onRequest(int index);

    PeerHttpServer& m_http;
    PeerUserResolver m_resolver;
    Answered m_answered;
    std::vector<Pattern> m_patterns;
    QSet<QByteArray> m_installed; // "METHOD rawPath"
};

} // namespace fc::test
