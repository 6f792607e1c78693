/*
 * Turns the bytes of TCP sockets into recorded requests and writes scripted answers back. Each
 * socket has a Connection that buffers input: onReadable() cuts complete requests out of it,
 * serve() records each one and picks its answer, and respond() writes it. The busy flag holds back
 * later requests on a connection while an answer is delayed or withheld, and closed tells code
 * further up the stack that the socket is gone. Signals and handlers run in the middle of this
 * path and may close connections, so the state is checked again after them.
 */
#include "peer/http/http_server.h"

#include "peer/input/field_limits.h"

#include <QCryptographicHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <cstdio>

#include "protocol/json_fields.h"

namespace fc::test {

// Turns a refusal thrown while a request is being answered into JSON; serve() catches it and sends
// the result. "field" is left out when no field was named, so a client can tell a general refusal
// from one about a single input.
PeerHttpAnswer PeerRefusal::answer() const
{
    protocol::Json body = protocol::Json::object();
    body["message"] = what();
    if (!m_field.empty())
        body["field"] = m_field;
    return PeerHttpAnswer::json(m_status, QByteArray::fromStdString(protocol::field::dump(body)));
}

namespace {

using protocol::Json;

// Bounds what is buffered while the blank line that ends the head has not come; onReadable()
// answers 431 beyond it.
constexpr qsizetype kMaxHeaderBytes = 64 * 1024;

// A status outside the table still gets a phrase, so the status line keeps its three parts.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 416: return "Range Not Satisfiable";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

bool sameName(const QByteArray& a, const QByteArray& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The plus signs must go first: "a%2Bb+c" becomes "a%2Bb c" and then "a+b c". Decoding the escapes
// first would turn the escaped plus into a blank too.
QString formDecode(QByteArray text)
{
    text.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text));
}

// Splits before decoding, so an escaped "&" or "=" stays inside its value. Order and repeated
// names are kept: "a=1&b&a=2" gives three entries, and "x=a=b" gives x the value "a=b".
QList<std::pair<QString, QString>> parseQuery(const QByteArray& rawQuery)
{
    QList<std::pair<QString, QString>> out;
    if (rawQuery.isEmpty())
        return out;
    for (const QByteArray& pair : rawQuery.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        if (eq < 0)
            out.append({formDecode(pair), QString()});
        else
            out.append({formDecode(pair.left(eq)), formDecode(pair.mid(eq + 1))});
    }
    return out;
}

// Parameters of a header value such as `form-data; name="file"; filename="a.mp3"` (names lower-cased).
std::map<QByteArray, QByteArray> headerParameters(const QByteArray& value)
{
    std::map<QByteArray, QByteArray> out;
    // Starts at the first semicolon, so the leading value ("form-data") is skipped. Without one, i
    // is -1 and the map stays empty.
    qsizetype i = value.indexOf(';');
    while (i >= 0 && i < value.size()) {
        ++i;
        while (i < value.size() && value[i] == ' ')
            ++i;
        const qsizetype eq = value.indexOf('=', i);
        if (eq < 0)
            break;
        const QByteArray name = value.mid(i, eq - i).trimmed().toLower();
        i = eq + 1;
        QByteArray parameter;
        if (i < value.size() && value[i] == '"') {
            ++i;
            while (i < value.size() && value[i] != '"') {
                // A backslash makes the next character literal, so an escaped quote does not end
                // the value.
                if (value[i] == '\\' && i + 1 < value.size())
                    ++i;
                parameter.append(value[i]);
                ++i;
            }
            // i stands on the closing quote here, so a semicolon inside the quotes has already
            // been passed: filename="a;b.mp3" stays whole. When no further semicolon follows, i
            // becomes -1 and the loop ends.
            i = value.indexOf(';', i);
        } else {
            const qsizetype end = value.indexOf(';', i);
            parameter = value.mid(i, end < 0 ? -1 : end - i).trimmed();
            i = end;
        }
        out[name] = parameter;
    }
    return out;
}

// Used for request heads and for multipart parts alike. Order and duplicates are kept, and only
// the first colon separates, so "Host: localhost:8080" keeps its port.
HttpHeaderList parseHeaderLines(const QByteArray& block)
{
    HttpHeaderList headers;
    for (const QByteArray& line : block.split('\n')) {
        const QByteArray trimmedLine = line.endsWith('\r') ? line.chopped(1) : line;
        const qsizetype colon = trimmedLine.indexOf(':');
        // Skips lines without a colon or with nothing before it, including the empty last line.
        if (colon <= 0)
            continue;
        headers.append({trimmedLine.left(colon).trimmed(), trimmedLine.mid(colon + 1).trimmed()});
    }
    return headers;
}

// Walks from delimiter to delimiter and returns the parts completed so far when it meets the
// closing delimiter, a malformed one or an unterminated part. Without a boundary in the content
// type the list is empty.
QList<PeerMultipartPart> parseMultipart(const QByteArray& contentType, const QByteArray& body)
{
    QList<PeerMultipartPart> parts;
    const auto params = headerParameters(contentType);
    const auto boundaryIt = params.find("boundary");
    if (boundaryIt == params.end() || boundaryIt->second.isEmpty())
        return parts;
    const QByteArray delimiter = "--" + boundaryIt->second;
    qsizetype pos = body.indexOf(delimiter);
    while (pos >= 0) {
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--")
            break; // closing delimiter
        if (body.mid(pos, 2) != "\r\n")
            break;
        pos += 2;
        // The line break before a delimiter belongs to the delimiter, so it is searched for
        // together with it and stays out of the part's data. A break at the end of the data itself
        // is therefore kept.
        const qsizetype next = body.indexOf("\r\n" + delimiter, pos);
        if (next < 0)
            break;
        const QByteArray raw = body.mid(pos, next - pos);
        // The first blank line separates headers from data; later ones are data. Without a blank
        // line the whole part is read as headers and the data is empty.
        const qsizetype split = raw.indexOf("\r\n\r\n");
        PeerMultipartPart part;
        part.headers = parseHeaderLines(split < 0 ? raw : raw.left(split));
        part.data = split < 0 ? QByteArray() : raw.mid(split + 4);
        for (const auto& [name, value] : part.headers) {
            if (sameName(name, "Content-Type")) {
                part.contentType = value;
            } else if (sameName(name, "Content-Disposition")) {
                const auto disposition = headerParameters(value);
                // name and fileName keep their defaults when the parameter is absent, so a plain
                // form field has no fileName, while an empty filename="" gives an empty one.
                if (auto it = disposition.find("name"); it != disposition.end())
                    part.name = QString::fromUtf8(it->second);
                if (auto it = disposition.find("filename"); it != disposition.end())
                    part.fileName = QString::fromUtf8(it->second);
            }
        }
        parts.append(part);
        // Steps over the line break only, leaving pos on the "--" of the next delimiter, where the
        // loop expects it.
        pos = next + 2;
    }
    return parts;
}

// Decodes a chunked body from `data`; none while it is incomplete. `consumed` is set to its length.
std::optional<QByteArray> decodeChunked(const QByteArray& data, qsizetype& consumed)
{
    // With "5\r\nhello\r\n0\r\n\r\n" the first size line ends at 1, the data starts at 3, and pos
    // moves to 3 + 5 + 2 = 10. The zero chunk is read there, its closing break is found at 13, and
    // consumed becomes 15.
    QByteArray body;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype lineEnd = data.indexOf("\r\n", pos);
        if (lineEnd < 0)
            return std::nullopt;
        QByteArray sizeText = data.mid(pos, lineEnd - pos);
        // Anything after a semicolon on the size line is a chunk extension and is ignored.
        if (const qsizetype semicolon = sizeText.indexOf(';'); semicolon >= 0)
            sizeText.truncate(semicolon);
        bool ok = false;
        // Sizes are hexadecimal: "1A" means 26 bytes.
        const qsizetype size = sizeText.trimmed().toLongLong(&ok, 16);
        if (!ok || size < 0)
            return std::nullopt;
        pos = lineEnd + 2;
        if (size == 0) {
            const qsizetype end = data.indexOf("\r\n", pos); // (no trailers are sent by the client)
            if (end < 0)
                return std::nullopt;
            consumed = end + 2;
            return body;
        }
        // The 2 covers the line break after the data, so a chunk counts as complete only when that
        // has come too.
        if (data.size() < pos + size + 2)
            return std::nullopt;
        body.append(data.mid(pos, size));
        pos += size + 2;
    }
}

} // namespace

// ---- answers and requests -------------------------------------------------------------------------

namespace {

PeerHttpAnswer answerWithBody(int status, const QByteArray& body, const QByteArray& contentType)
{
    PeerHttpAnswer answer;
    answer.status = status;
    answer.body = body;
    answer.headers.emplaceBack("Content-Type", contentType);
    return answer;
}

} // namespace

PeerHttpAnswer PeerHttpAnswer::json(int status, const QByteArray& body)
{
    return answerWithBody(status, body, "application/json");
}

PeerHttpAnswer PeerHttpAnswer::text(int status, const QByteArray& body)
{
    return answerWithBody(status, body, "text/plain; charset=utf-8");
}

PeerHttpAnswer PeerHttpAnswer::hanging()
{
    PeerHttpAnswer answer;
    answer.hang = true;
    return answer;
}

PeerHttpAnswer PeerHttpAnswer::dropped()
{
    PeerHttpAnswer answer;
    answer.drop = true;
    return answer;
}

// A plus sign stays a plus here, unlike in the query, where it stands for a blank.
QString PeerHttpRequest::path() const
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(rawPath));
}

// True for a header that is present but empty, which header() alone cannot tell from a missing
// one.
bool PeerHttpRequest::hasHeader(const QByteArray& name) const
{
    return !headerValues(name).isEmpty();
}

QByteArray PeerHttpRequest::header(const QByteArray& name) const
{
    const auto values = headerValues(name);
    return values.isEmpty() ? QByteArray() : values.first();
}

QList<QByteArray> PeerHttpRequest::headerValues(const QByteArray& name) const
{
    QList<QByteArray> out;
    for (const auto& [key, value] : headers) {
        if (sameName(key, name))
            out.append(value);
    }
    return out;
}

// The first match wins when a name is repeated. "?w" without "=" gives a present but null string,
// whereas a missing name gives none.
std::optional<QString> PeerHttpRequest::queryValue(const QString& key) const
{
    for (const auto& [name, value] : query) {
        if (name == key)
            return value;
    }
    return std::nullopt;
}

// ---- server ---------------------------------------------------------------------------------------

struct PeerHttpServer::Connection {
    // Becomes null when the socket object is destroyed, so code that runs later can test it.
    QPointer<QTcpSocket> socket;
    int index = 0;
    // Bytes received but not yet used up by a complete request; may hold the start of further
    // requests.
    QByteArray buffer;
    bool busy = false; // a request is being answered (late, or never)
    // Set by forget() while callers up the stack may still hold a reference; they test it before
    // going on.
    bool closed = false;
    // Bytes of a refused body still to throw away; the connection closes once they have come.
    qint64 discard = 0;
    // A refused body of unknown length: everything that comes is thrown away.
    bool discardAll = false;
    // Owned here so that freeing the connection also cancels its pending late answer.
    std::unique_ptr<QTimer> delay;
};

PeerHttpServer::PeerHttpServer(QObject* parent)
    : QObject(parent)
    , m_listener(new QTcpServer(this))
{
    connect(m_listener, &QTcpServer::newConnection, this, &PeerHttpServer::onNewConnection);
}

// Cuts the sockets off while the members still exist; as children of this object they would
// otherwise be deleted by QObject's destructor, after the members are gone.
PeerHttpServer::~PeerHttpServer()
{
    shutdown();
}

bool PeerHttpServer::listen(const QHostAddress& address, quint16 port)
{
    return m_listener->listen(address, port);
}

bool PeerHttpServer::isListening() const
{
    return m_listener->isListening();
}

quint16 PeerHttpServer::port() const
{
    return m_listener->serverPort();
}

QString PeerHttpServer::baseUrl() const
{
    QHostAddress address = m_listener->serverAddress();
    // A wildcard address is for binding, not for connecting, so the URL names loopback instead.
    if (address.isNull() || address == QHostAddress::Any || address == QHostAddress::AnyIPv4)
        address = QHostAddress::LocalHost;
    // Brackets keep the colons of an IPv6 address apart from the one before the port.
    const QString host = address.protocol() == QAbstractSocket::IPv6Protocol
        ? QStringLiteral("[%1]").arg(address.toString())
        : address.toString();
    return QStringLiteral("http://%1:%2").arg(host).arg(port());
}

void PeerHttpServer::shutdown()
{
    m_listener->close();
    // The map is emptied before the sockets are touched, so a lookup made meanwhile finds no
    // connection that is being torn down.
    auto connections = std::move(m_connections);
    m_connections.clear();
    for (auto& [socket, connection] : connections) {
        if (connection->socket) {
            // Must come before abort(), which would otherwise emit disconnected and run forget().
            // Connections ended by shutdown() are therefore not counted in closedConnections() and
            // emit no connectionClosed().
            connection->socket->disconnect(this);
            connection->socket->abort();
            connection->socket->deleteLater();
        }
    }
}

int PeerHttpServer::openConnections() const
{
    return static_cast<int>(m_connections.size());
}

void PeerHttpServer::onNewConnection()
{
    // One signal can stand for several waiting sockets, so the queue is emptied each time.
    while (QTcpSocket* socket = m_listener->nextPendingConnection())
        acceptSocket(socket);
}

void PeerHttpServer::acceptSocket(QTcpSocket* socket)
{
    // Takes the socket from its former parent, so that its lifetime no longer hangs on the
    // listener or on a front that handed it over.
    socket->setParent(this);
    // Turns off the send coalescing of TCP, so small answers go out without delay.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    auto connection = std::make_unique<Connection>();
    connection->socket = socket;
    connection->index = ++m_accepted;
    // The map owns the Connection through a pointer, so this address stays valid for the lambdas
    // while other entries come and go.
    Connection* raw = connection.get();
    m_connections.emplace(socket, std::move(connection));
    connect(socket, &QTcpSocket::readyRead, this, [this, raw] { onReadable(*raw); });
    connect(socket, &QTcpSocket::disconnected, this, [this, raw] { forget(raw); });
    // Bytes that arrived before the handover raise no new readyRead, so they have to be read now.
    if (socket->bytesAvailable() > 0)
        onReadable(*raw);
}

// Runs when a socket reports disconnected. It takes the entry out of the map, marks it closed for
// callers still using it, and updates the counters before the signal, so slots see the new
// numbers.
void PeerHttpServer::forget(Connection* connection)
{
    const auto it = m_connections.find(connection->socket.data());
    if (it == m_connections.end())
        return;
    QTcpSocket* socket = it->first;
    // The connection may be in use further up the stack (an abort inside serve()): free it later.
    std::shared_ptr<Connection> owned(std::move(it->second));
    owned->closed = true;
    m_connections.erase(it);
    // The lambda does nothing when run: its captured pointer keeps the Connection alive until the
    // event loop reaches it.
    QMetaObject::invokeMethod(this, [owned] {}, Qt::QueuedConnection);
    socket->deleteLater();
    ++m_closed;
    emit connectionClosed();
}

// Only the handler is replaced: answers already queued for the route stay and are still used
// first.
void PeerHttpServer::setAnswer(const QByteArray& method, const QByteArray& rawPath, PeerHttpAnswer answer)
{
    m_routes[{method, rawPath}].handler = [answer](const PeerHttpRequest&) { return answer; };
}

// An empty handler erases the whole route, including answers still queued for it.
void PeerHttpServer::setHandler(const QByteArray& method, const QByteArray& rawPath, Handler handler)
{
    if (handler)
        m_routes[{method, rawPath}].handler = std::move(handler);
    else
        m_routes.erase({method, rawPath});
}

// Works for a path without a handler too: once the queue is used up, serve() goes on to the route
// families for it.
void PeerHttpServer::queueAnswer(const QByteArray& method, const QByteArray& rawPath, PeerHttpAnswer answer)
{
    m_routes[{method, rawPath}].queued.push_back(std::move(answer));
}

// Returns copies. Requests are recorded as received, so a HEAD is found under "HEAD", not under
// the GET route that answered it.
QList<PeerHttpRequest> PeerHttpServer::requestsTo(const QByteArray& method, const QByteArray& rawPath) const
{
    QList<PeerHttpRequest> out;
    for (const auto& request : m_requests) {
        if (request.method == method && request.rawPath == rawPath)
            out.append(request);
    }
    return out;
}

// Appends what has come and serves as many complete requests as the buffer holds. An incomplete
// request is left in the buffer and parsed again from its head at the next arrival, so no parse
// state is kept between calls.
void PeerHttpServer::onReadable(Connection& connection)
{
    if (!connection.socket)
        return;
    connection.buffer.append(connection.socket->readAll());
    if (connection.discardAll) {
        connection.buffer.clear();
        return;
    }
    if (connection.discard > 0) {
        // With 1000 bytes to discard, an arrival of 600 leaves 400; a further 500 brings it to 0
        // and closes the connection. The 100 bytes beyond the refused body are not parsed.
        const qint64 dropped = std::min<qint64>(connection.discard, connection.buffer.size());
        connection.buffer.remove(0, dropped);
        connection.discard -= dropped;
        if (connection.discard == 0)
            connection.socket->disconnectFromHost();
        return;
    }
    // Tested anew after each request, because serve() may have made the connection busy or aborted
    // it.
    while (!connection.busy && !connection.closed && connection.socket) {
        const qsizetype headerEnd = connection.buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0) {
            if (connection.buffer.size() > kMaxHeaderBytes)
                respond(connection, PeerHttpAnswer::text(431, "headers too large"), true);
            return;
        }
        const QByteArray head = connection.buffer.left(headerEnd);
        const qsizetype lineEnd = head.indexOf("\r\n");
        // A head without header lines has no line break, since the blank line has already been cut
        // off.
        const QByteArray requestLine = lineEnd < 0 ? head : head.left(lineEnd);
        const QList<QByteArray> words = requestLine.split(' ');
        if (words.size() != 3) {
            respond(connection, PeerHttpAnswer::text(400, "bad request line"), true);
            return;
        }

        PeerHttpRequest request;
        request.connection = connection.index;
        request.method = words[0];
        const QByteArray target = words[1];
        const qsizetype question = target.indexOf('?');
        // The path stays percent-encoded, because routes are matched on it exactly as sent.
        request.rawPath = question < 0 ? target : target.left(question);
        request.rawQuery = question < 0 ? QByteArray() : target.mid(question + 1);
        request.query = parseQuery(request.rawQuery);
        request.headers = parseHeaderLines(lineEnd < 0 ? QByteArray() : head.mid(lineEnd + 2));

        const qsizetype bodyStart = headerEnd + 4;
        qsizetype consumed = bodyStart;
        // Chunked coding takes precedence over Content-Length, as HTTP/1.1 requires. With neither
        // header the request has no body and ends with its head.
        if (request.header("Transfer-Encoding").toLower().contains("chunked")) {
            qsizetype chunkedLength = 0;
            auto body = decodeChunked(connection.buffer.mid(bodyStart), chunkedLength);
            // A complete body is measured decoded, an incomplete one by the raw bytes buffered so
            // far. The limit thus also stops an upload whose last chunk has not come; -1 tells
            // refuseTooLarge() that the length is unknown.
            if (m_bodyLimit && (body ? body->size() : connection.buffer.size() - bodyStart) > *m_bodyLimit) {
                connection.buffer.clear();
                refuseTooLarge(connection, std::move(request), -1);
                return;
            }
            if (!body)
                return; // wait for more
            request.body = *body;
            consumed += chunkedLength;
        } else if (request.hasHeader("Content-Length")) {
            bool ok = false;
            const qsizetype length = request.header("Content-Length").toLongLong(&ok);
            if (!ok || length < 0) {
                respond(connection, PeerHttpAnswer::text(400, "bad Content-Length"), true);
                return;
            }
            if (m_bodyLimit && length > *m_bodyLimit) {
                // Only the head is removed: what remains is the start of the refused body, which
                // refuseTooLarge() subtracts from the announced length.
                connection.buffer.remove(0, bodyStart);
                refuseTooLarge(connection, std::move(request), length);
                return;
            }
            if (connection.buffer.size() < bodyStart + length)
                return; // wait for more
            request.body = connection.buffer.mid(bodyStart, length);
            consumed += length;
        }
        // Done before serving, so the buffer already starts at the next request when the loop or a
        // late answer continues with it.
        connection.buffer.remove(0, consumed);

        const QByteArray contentType = request.header("Content-Type");
        // Only the comparison uses lower case; the original value is passed on because the
        // boundary is case-sensitive.
        if (contentType.toLower().startsWith("multipart/form-data"))
            request.parts = parseMultipart(contentType, request.body);

        serve(connection, std::move(request));
    }
}

int PeerHttpServer::record(PeerHttpRequest request)
{
    if (!m_keepRequests)
        m_requests.clear();
    m_requests.append(std::move(request));
    // Taken before the signal, since a slot may clear the list.
    const int index = static_cast<int>(m_requests.size()) - 1;
    emit requestReceived(index);
    return index;
}

// Records the request without its body, answers 413 and sets the connection to discard input. The
// connection is looked up again after record(), because a slot of requestReceived may have closed
// it.
void PeerHttpServer::refuseTooLarge(Connection& connection, PeerHttpRequest request, qint64 length)
{
    QPointer<QTcpSocket> socket = connection.socket;
    record(std::move(request));
    const auto it = m_connections.find(socket.data());
    if (!socket || it == m_connections.end() || it->second->closed)
        return;
    Connection& current = *it->second;
    // The limit is given in whole megabytes, rounded down: 26214400 bytes reads as 25 MB.
    Json body = Json::object();
    body["message"] = "The request is larger than this server accepts (" + std::to_string(*m_bodyLimit / (1024 * 1024))
        + " MB at most).";
    // The client may still be sending: its body is read and dropped, so it hears the answer.
    respond(current, PeerHttpAnswer::json(413, QByteArray::fromStdString(protocol::field::dump(body))), false);
    // Nothing resets this for a refused connection, so later bytes are not taken for a new
    // request.
    current.busy = true;
    if (length < 0) {
        current.discardAll = true;
        // Closes once the written answer has been sent; what still arrives until then is dropped.
        current.socket->disconnectFromHost();
        return;
    }
    // With 1000 bytes announced and 300 already buffered, 700 remain for onReadable() to discard.
    // The minimum covers a buffer that reaches past the body.
    const qint64 dropped = std::min<qint64>(length, current.buffer.size());
    current.buffer.clear();
    current.discard = length - dropped;
    if (current.discard == 0)
        current.socket->disconnectFromHost();
}

// Records the request, finds its answer and then drops, withholds, delays or sends it. The record
// keeps the request as it came, while the copy used for routing may have its method changed.
void PeerHttpServer::serve(Connection& connection, PeerHttpRequest incoming)
{
    PeerHttpRequest routed = incoming;
    record(std::move(incoming));
    // Slots run during record() and may have ended the connection; forget() frees it later, so the
    // reference can still be tested here.
    if (!connection.socket || connection.closed)
        return;
    // HEAD is answered as GET would be, without the body.
    const bool head = routed.method == "HEAD";
    if (head)
        routed.method = "GET";
    const PeerHttpRequest& request = routed;

    std::optional<PeerHttpAnswer> answer;
    // A request never ends the server: a refused field is answered with the message naming it, and
    // a route that fails anyway answers 500 and is logged.
    try {
        const auto route = m_routes.find({request.method, request.rawPath});
        if (m_gate && (answer = m_gate(request))) {
            // Turned away before any route.
        } else if (route != m_routes.end() && !route->second.queued.empty()) {
            // Each queued answer is used up by one request, and a HEAD uses up one queued for GET.
            answer = std::move(route->second.queued.front());
            route->second.queued.pop_front();
        } else if (route != m_routes.end() && route->second.handler) {
            answer = route->second.handler(request);
        } else {
            for (const RouteFamily& family : m_families) {
                // The first family that answers ends the search, so the order of adding decides
                // between overlapping ones.
                if ((answer = family(request)))
                    break;
            }
            if (!answer)
                answer = builtInAnswer(request);
        }
        if (!answer && m_fallback)
            answer = m_fallback(request);
    } catch (const PeerRefusal& refusal) {
        // Caught ahead of the general case, so the refusal's own status and field reach the client
        // instead of a 500.
        answer = refusal.answer();
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "[peer] %s %s failed: %s\n", request.method.constData(), request.rawPath.constData(), failure.what());
        answer = PeerHttpAnswer::json(500, R"({"message":"The server could not handle this request."})");
    }
    if (!answer)
        answer = PeerHttpAnswer::json(404, R"({"message":"Not found"})");

    // Without this header the connection stays open for further requests.
    const bool closeAfter = sameName(request.header("Connection"), "close");
    if (answer->drop) {
        // abort() discards unsent data and closes at once; the disconnected signal leads to
        // forget(), which stops the loop in onReadable().
        connection.socket->abort();
        return;
    }
    if (answer->hang) {
        // Stays set, so later requests on this connection are buffered but not served.
        connection.busy = true;
        return;
    }
    if (answer->delay.count() > 0) {
        connection.busy = true;
        connection.delay = std::make_unique<QTimer>();
        connection.delay->setSingleShot(true);
        // The timer's lambda holds the socket rather than the Connection and looks it up again,
        // because the client may have gone before the time is up.
        QPointer<QTcpSocket> socket = connection.socket;
        connect(connection.delay.get(), &QTimer::timeout, this, [this, socket, answer = *answer, closeAfter, head] {
            const auto it = m_connections.find(socket.data());
            if (!socket || it == m_connections.end())
                return;
            Connection& current = *it->second;
            current.busy = false;
            respond(current, answer, closeAfter, !head);
            // Requests that came during the delay were only buffered, and no new readyRead is due
            // for them, so reading is resumed here.
            if (current.socket && !current.buffer.isEmpty())
                onReadable(current);
        });
        connection.delay->start(answer->delay);
        return;
    }
    respond(connection, *answer, closeAfter, !head);
}

// Writes head and body in one piece. An answer for a connection that has ended meanwhile is
// silently dropped.
void PeerHttpServer::respond(Connection& connection, const PeerHttpAnswer& answer, bool closeAfter, bool withBody)
{
    if (!connection.socket || connection.closed)
        return;
    QByteArray out = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reasonPhrase(answer.status) + "\r\n";
    bool hasContentType = false;
    for (const auto& [name, value] : answer.headers) {
        // A length given by the script is skipped, so the header appears once and matches the real
        // body.
        if (sameName(name, "Content-Length"))
            continue;
        hasContentType = hasContentType || sameName(name, "Content-Type");
        out += name + ": " + value + "\r\n";
    }
    if (!hasContentType && !answer.body.isEmpty())
        out += "Content-Type: application/json\r\n";
    // Counts the body even when it is not sent: a HEAD reports the length that GET would deliver.
    out += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    if (closeAfter)
        out += "Connection: close\r\n";
    out += "\r\n";
    if (withBody)
        out += answer.body;
    connection.socket->write(out);
    // The close waits until the queued bytes are written, so the answer is not cut short.
    if (closeAfter)
        connection.socket->disconnectFromHost();
}

// Answers the few fixed routes a client expects without scripting. None lets serve() go on to the
// fallback and then to the 404.
std::optional<PeerHttpAnswer> PeerHttpServer::builtInAnswer(const PeerHttpRequest& request)
{
    const auto dumped = [](const Json& value) { return QByteArray::fromStdString(protocol::field::dump(value)); };
    if (request.method == "POST" && request.rawPath == "/api/bridge/token") {
        Json body = Json::object();
        // Counted up first, so the tokens run "bridge-1", "bridge-2" and differ per request.
        body["token"] = "bridge-" + std::to_string(++m_bridgeTokens);
        return PeerHttpAnswer::json(200, dumped(body));
    }
    if (request.method == "POST"
        && (request.rawPath == "/api/resolve/apple-youtube" || request.rawPath == "/api/resolve/spotify-youtube")) {
        // Stays null when the body does not parse, so broken JSON ends in the same 400 as a
        // missing reference.
        Json in;
        try {
            in = protocol::field::parse(request.body.toStdString());
        } catch (const protocol::DecodeError&) {
        }
        const char* refKey = request.rawPath.endsWith("apple-youtube") ? "appleRef" : "spotifyRef";
        if (!in.is_object() || !in.contains(refKey) || !in[refKey].is_string())
            return PeerHttpAnswer::json(400, R"({"message":"missing reference"})");
        // A stable, video-id-shaped answer per reference.
        const QByteArray digest = QCryptographicHash::hash(QByteArray::fromStdString(in[refKey].get<std::string>()),
                                                           QCryptographicHash::Sha1)
                                      .toBase64(QByteArray::Base64UrlEncoding)
                                      .left(11);
        // The 20 hash bytes give 28 URL-safe characters, of which the first 11 are kept. The same
        // reference thus gives the same id in each run, with no table to keep.
        Json body = Json::object();
        body["youtubeVideoId"] = digest.toStdString();
        return PeerHttpAnswer::json(200, dumped(body));
    }
    if (request.method == "GET" && request.rawPath == "/api/net/lan-origin") {
        Json body = Json::object();
        // Both branches are made Json because the conditional needs one common type.
        body["origin"] = m_lanOrigin ? Json(m_lanOrigin->toStdString()) : Json(nullptr);
        return PeerHttpAnswer::json(200, dumped(body));
    }
    if (request.method == "GET" && request.rawPath == "/api/releases/latest") {
        Json platforms = Json::object();
        // Both entries share one version; only the end of the URL differs.
        for (const char* platform : {"macos", "linux"}) {
            Json entry = Json::object();
            entry["version"] = m_latestVersion.toStdString();
            entry["url"] = std::string("/downloads/floorcast-") + platform;
            platforms[platform] = entry;
        }
        Json body = Json::object();
        body["platforms"] = platforms;
        return PeerHttpAnswer::json(200, dumped(body));
    }
    return std::nullopt;
}

} // namespace fc::test
