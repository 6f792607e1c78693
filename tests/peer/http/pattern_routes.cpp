/*
 * Adds id patterns and caller checks on top of a server that looks up exact paths. add stores a
 * split pattern, onRequest compares it with each announced request, and a match installs a handler
 * for that one path. This depends on requestReceived being delivered before the server's own route
 * lookup. addSignedIn wraps a handler with the caller check and then goes through add like any
 * other route.
 */
#include "peer/http/pattern_routes.h"

#include <QUrl>

namespace fc::test {

// The development header wins whenever it is present, even when it is empty or a bearer token is
// there as well. The "Bearer " prefix is matched with its exact case, and its 7 characters are cut
// off.
std::optional<std::string> peerCaller(const PeerHttpRequest& request, const PeerUserResolver& resolver)
{
    if (request.hasHeader("X-Dev-User-Id"))
        return request.header("X-Dev-User-Id").toStdString();
    const QByteArray authorization = request.header("Authorization");
    if (!authorization.startsWith("Bearer "))
        return std::nullopt;
    const QString token = QString::fromUtf8(authorization.mid(7));
    if (token.isEmpty())
        return std::nullopt;
    return resolver ? resolver(token) : std::optional<std::string>(token.toStdString());
}

PeerHttpAnswer peerJsonAnswer(int status, const protocol::Json& body)
{
    return PeerHttpAnswer::json(status, QByteArray::fromStdString(protocol::field::dump(body)));
}

std::optional<protocol::Json> peerJsonObject(const PeerHttpRequest& request)
{
    try {
        protocol::Json value = protocol::field::parse(request.body.toStdString());
        if (value.is_object())
            return value;
    } catch (const protocol::DecodeError&) {
    }
    return std::nullopt;
}

std::optional<std::string> peerTextIn(const protocol::Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

const protocol::Json& peerObjectIn(const protocol::Json& object, const char* key)
{
    // One static object serves as the fallback, so the returned reference does not point at a
    // temporary.
    static const protocol::Json empty = protocol::Json::object();
    const auto it = object.find(key);
    return it != object.end() && it->is_object() ? *it : empty;
}

PeerPatternRoutes::PeerPatternRoutes(PeerHttpServer& http, QObject* parent)
    : QObject(parent)
    , m_http(http)
{
    // The server announces each request before it looks for its route.
    connect(&m_http, &PeerHttpServer::requestReceived, this, &PeerPatternRoutes::onRequest);
}

void PeerPatternRoutes::add(const QByteArray& method, const QString& pattern, Handler handler)
{
    if (!pattern.contains(QStringLiteral("{}"))) {
        m_http.setHandler(method, pattern.toUtf8(), [handler](const PeerHttpRequest& request) {
            return handler(request, {});
        });
        return;
    }
    // "/api/rounds/{}" is stored as "", "api", "rounds", "{}"; the empty first segment matches the
    // one a path's leading slash gives. Only a segment that is exactly "{}" stands for an id.
    m_patterns.push_back({method, pattern.split(QLatin1Char('/')), std::move(handler)});
}

void PeerPatternRoutes::addSignedIn(const QByteArray& method, const QString& pattern, CallerHandler handler)
{
    // The resolver and the observer are read through this on each call, so replacing them also
    // affects routes added earlier. The observer is not told of the 401.
    add(method, pattern, [this, handler = std::move(handler)](const PeerHttpRequest& request, const QStringList& ids) {
        const auto caller = peerCaller(request, m_resolver);
        if (!caller)
            return peerJsonAnswer(401, protocol::Json{{"message", "Sign in first."}});
        PeerHttpAnswer answer = handler(request, *caller, ids);
        if (m_answered)
            m_answered(request, *caller, answer);
        return answer;
    });
}

std::optional<QStringList> PeerPatternRoutes::match(const Pattern& pattern, const QByteArray& rawPath)
{
    // The path is split before it is decoded, so an id holding an encoded slash stays one segment:
    // "a%2Fb" becomes the id "a/b".
    const QList<QByteArray> segments = rawPath.split('/');
    if (segments.size() != pattern.segments.size())
        return std::nullopt;
    QStringList ids;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        if (pattern.segments[i] == QLatin1String("{}")) {
            if (segments[i].isEmpty())
                return std::nullopt;
            ids.append(QUrl::fromPercentEncoding(segments[i]));
        } else if (QString::fromUtf8(segments[i]) != pattern.segments[i]) {
            return std::nullopt;
        }
    }
    return ids;
}

void PeerPatternRoutes::onRequest(int index)
{
    const PeerHttpRequest& request = m_http.requests().at(index);
    const QByteArray key = request.method + ' ' + request.rawPath;
    // Installing the route again would replace an answer set for this path since its first
    // request.
    if (m_installed.contains(key))
        return;
    // Patterns are tried in the order they were added, and the first that fits gets the path.
    for (const Pattern& pattern : m_patterns) {
        if (pattern.method != request.method || !match(pattern, request.rawPath))
            continue;
        m_installed.insert(key);
        m_http.setHandler(request.method, request.rawPath, [pattern](const PeerHttpRequest& routed) {
            // The handler is installed only for a path that matched, so the result can be
            // dereferenced unchecked.
            return pattern.handler(routed, *match(pattern, routed.rawPath));
        });
        return;
    }
}

} // namespace fc::test
