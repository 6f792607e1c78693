#pragma once
// The HTTP half of the test peer: a small HTTP/1.1 server on loopback for the REST routes.
//
// It runs on a plain QTcpServer (not QHttpServer) so that a route can answer late, never answer, or
// drop the connection, and so that multipart bodies can be taken apart for the tests. Every request
// is recorded (method, raw path, query, headers, raw body, multipart parts) before it is answered.
//
// Answers come, in this order, from: the gate (setGate), one-shot answers queued for the route, the route's handler or
// fixed answer, the route families added with addRouteFamily (in the order added), the built-in routes (bridge tokens, track resolution, releases, the LAN origin), and otherwise
// the fallback handler, else 404 {"message":"Not found"}. A HEAD request is answered as its GET
// route would be, without the body. Routes match on the method and the path exactly as it stands on the
// request line (still percent-encoded, without the query), so tests see which path was really asked.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace fc::test {

using HttpHeaderList = QList<std::pair<QByteArray, QByteArray>>;

// One scripted answer.
struct PeerHttpAnswer {
    int status = 200;
    QByteArray body;
    // Extra headers. "Content-Type: application/json" is added when the body is not empty and no
    // Content-Type is given; Content-Length is always written by the server.
    HttpHeaderList headers;
    // Real time to wait before answering.
    std::chrono::milliseconds delay{0};
    // Never answer; the connection stays open until the client closes it or the server shuts down.
    bool hang = false;
    // Close the connection instead of answering.
    bool drop = false;

    static PeerHttpAnswer json(int status, const QByteArray& body);
    static PeerHttpAnswer text(int status, const QByteArray& body);
    static PeerHttpAnswer hanging();
    static PeerHttpAnswer dropped();
};

// One part of a multipart/form-data body.
struct PeerMultipartPart {
    QString name;
    std::optional<QString> fileName; // the part's filename parameter, as written (quotes removed)
    QByteArray contentType;
    HttpHeaderList headers;
    QByteArray data;
};

// One request as the peer received it.
struct PeerHttpRequest {
    int connection = 0;     // which TCP connection it came on (1, 2, ...)
    QByteArray method;
    QByteArray rawPath;     // as on the request line, without the query
    QByteArray rawQuery;    // as on the request line, without "?"
    QList<std::pair<QString, QString>> query; // form-decoded ("+" is a blank)
    HttpHeaderList headers; // in the order received
    QByteArray body;
    QList<PeerMultipartPart> parts; // when the body is multipart/form-data

    // The path with percent escapes decoded.
    QString path() const;
    bool hasHeader(const QByteArray& name) const;
    // The first header of that name (case-insensitive), or an empty array.
    QByteArray header(const QByteArray& name) const;
    // Every header of that name (case-insensitive).
    QList<QByteArray> headerValues(const QByteArray& name) const;
    std::optional<QString> queryValue(const QString& key) const;
};

class PeerHttpServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<PeerHttpAnswer(const PeerHttpRequest&)>;
    // Answers the requests it knows (paths with ids in them, a model's routes); none passes on.
    using RouteFamily = std::function<std::optional<PeerHttpAnswer>(const PeerHttpRequest&)>;

    explicit PeerHttpServer(QObject* parent = nullptr);
    ~PeerHttpServer() override;

    // Listens on its own TCP port (0 picks a free one). False when the port cannot be bound.
    bool listen(const QHostAddress& address = QHostAddress::LocalHost, quint16 port = 0);
    bool isListening() const;
    quint16 port() const;
    // "http://<address>:<port>" (no trailing slash).
    QString baseUrl() const;
    // Takes over a TCP socket whose request has not been read yet (for a front that serves HTTP and
    // WebSocket on one port). Ownership passes to the server.
    void acceptSocket(QTcpSocket* socket);
    // Closes every connection and stops listening.
    void shutdown();

    // ---- script ----------------------------------------------------------------------------------
    // The route's fixed answer (replaces its handler).
    void setAnswer(const QByteArray& method, const QByteArray& rawPath, PeerHttpAnswer answer);
    // The route's handler (replaces its fixed answer); an empty function removes the route.
    void setHandler(const QByteArray& method, const QByteArray& rawPath, Handler handler);
    // One-shot answers, used in order before the route's own answer.
    void queueAnswer(const QByteArray& method, const QByteArray& rawPath, PeerHttpAnswer answer);
    // Asked when no exact route answers; exact routes and queued answers still come first, so a test
    // can script one answer over a model's route.
    void addRouteFamily(RouteFamily family) { m_families.push_back(std::move(family)); }
    // The version offered by GET /api/releases/latest for every platform (default "0.0.1"); each
    // platform's "url" is "/downloads/floorcast-<platform>".
    void setLatestRelease(const QString& version) { m_latestVersion = version; }
    // What GET /api/net/lan-origin answers: {"origin": <origin>}, or {"origin": null} when none
    // (the default: a server that knows no address on the local network).
    void setLanOrigin(std::optional<QString> origin) { m_lanOrigin = std::move(origin); }
    // Asked first for every request: an answer turns the request away before any route (and any
    // queued answer) sees it; none lets it through. An empty function lets everything through.
    void setGate(RouteFamily gate) { m_gate = std::move(gate); }
    // Answers what nothing else answers (instead of the 404); an empty function restores the 404.
    void setFallback(Handler handler) { m_fallback = std::move(handler); }
    // Requests whose body is larger than this many bytes are answered 413 with a JSON message as
    // soon as their head has arrived; the body is read and thrown away, never kept, and the
    // connection closes after it. None (the default): no limit.
    void setBodyLimit(std::optional<qint64> bytes) { m_bodyLimit = bytes; }
    // With false only the latest request is kept in requests() (a long-running server keeps no
    // bodies); requestReceived still announces each one, at index 0.
    void setKeepRequests(bool keep) { m_keepRequests = keep; }

    // ---- record ----------------------------------------------------------------------------------
    const QList<PeerHttpRequest>& requests() const { return m_requests; }
    QList<PeerHttpRequest> requestsTo(const QByteArray& method, const QByteArray& rawPath) const;
    void clearRequests() { m_requests.clear(); }
    int acceptedConnections() const { return m_accepted; }
    int closedConnections() const { return m_closed; }
    int openConnections() const;

signals:
    // `index` is the request's position in requests().
    void requestReceived(int index);
    void connectionClosed();

private:
    struct Connection;
    struct Route {
        std::deque<PeerHttpAnswer> queued;
        Handler handler;
    };

    void onNewConnection();
    void onReadable(Connection& connection);
    void serve(Connection& connection, PeerHttpRequest request);
    void respond(Connection& connection, const PeerHttpAnswer& answer, bool closeAfter, bool withBody = true);
    // Records a request and announces it; its index in requests().
    int record(PeerHttpRequest request);
    // Answers a request whose announced body is over the limit, and throws its body away.
    void refuseTooLarge(Connection& connection, PeerHttpRequest request, qint64 length);
    std::optional<PeerHttpAnswer> builtInAnswer(const PeerHttpRequest& request);
    void forget(Connection* connection);

    QTcpServer* m_listener;
    std::map<std::pair<QByteArray, QByteArray>, Route> m_routes;
    std::vector<RouteFamily> m_families;
    RouteFamily m_gate;
    std::map<QTcpSocket*, std::unique_ptr<Connection>> m_connections;
    QList<PeerHttpRequest> m_requests;
    QString m_latestVersion = QStringLiteral("0.0.1");
    std::optional<QString> m_lanOrigin;
    Handler m_fallback;
    std::optional<qint64> m_bodyLimit;
    bool m_keepRequests = true;
    int m_accepted = 0;
    int m_closed = 0;
    int m_bridgeTokens = 0;
};

} // namespace fc::test
