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
// through the resolver (by default the token itself stands for the user).

#include "http_server.h"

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

class PeerPatternRoutes : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<PeerHttpAnswer(const PeerHttpRequest&, const QStringList& ids)>;

    // `http` must outlive this object.
    explicit PeerPatternRoutes(PeerHttpServer& http, QObject* parent = nullptr);

    // A pattern without "{}" is an ordinary exact route, installed at once.
    void add(const QByteArray& method, const QString& pattern, Handler handler);

private:
    struct Pattern {
        QByteArray method;
        QStringList segments; // "{}" for an id
        Handler handler;
    };
    static std::optional<QStringList> match(const Pattern& pattern, const QByteArray& rawPath);
    void onRequest(int index);

    PeerHttpServer& m_http;
    std::vector<Pattern> m_patterns;
    QSet<QByteArray> m_installed; // "METHOD rawPath"
};

} // namespace fc::test
