/*
 * Accepts TCP connections on the loopback address, gathers each one's bytes until the headers end,
 * and emits the parsed request line as a LoopbackRequest. The receiver answers through that
 * object, which ends in writeAndClose(). A socket's parent records its state: while it is a child
 * of the listener it is unanswered and closeNow() drops it; once answered it has no parent and
 * deletes itself. Malformed or oversized requests are answered here with status 400 and do not
 * reach the receiver.
 */
#include "services/signin/loopback_listener.h"

#include "l10n/app_localizations.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace fc {

namespace {

// The bytes received so far travel with the socket as a dynamic property, so they vanish with it
// and no separate table has to be kept in step.
constexpr const char* kBufferProperty = "fcLoopbackBuffer";

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    default: return "Status";
    }
}

// Plus signs are replaced before percent-decoding, so an encoded plus survives: "a+b%2Bc" becomes
// "a b+c". In the other order both would end up as blanks.
QString formDecode(QByteArray part)
{
    part.replace('+', ' ');
    return QUrl::fromPercentEncoding(part);
}

// Splits at the first "=" of each piece and skips empty pieces: "a=1&&b&c=x=y" gives a="1", b with
// a null string, and c="x=y". An empty query gives an empty list.
QList<std::pair<QString, QString>> parseQuery(const QByteArray& query)
{
    QList<std::pair<QString, QString>> items;
    for (const QByteArray& pair : query.split('&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype equals = pair.indexOf('=');
        if (equals < 0)
            items.emplaceBack(formDecode(pair), QString());
        else
            items.emplaceBack(formDecode(pair.left(equals)), formDecode(pair.mid(equals + 1)));
    }
    return items;
}

void writeAndClose(QTcpSocket* socket, int status, const QByteArray& body)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    out += "Content-Type: text/html; charset=utf-8\r\n";
    // The length counts UTF-8 bytes, not characters, which is why the body arrives here already
    // encoded.
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    out += "Cache-Control: no-store\r\n";
    out += "Connection: close\r\n\r\n";
    out += body;
    // The answered socket leaves the listener, so closing the listener does not cut the page off.
    socket->setParent(nullptr);
    // With no parent left, these two connections are what frees the socket, whether the close
    // completes or the peer breaks off.
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QAbstractSocket::errorOccurred, socket, &QObject::deleteLater);
    socket->write(out);
    // Closes only after the buffered bytes are written; abort() here would discard the page.
    socket->disconnectFromHost();
    // A socket that is already unconnected may emit no further signal, so its deletion is
    // scheduled here. Repeated deleteLater() calls delete it once.
    if (socket->state() == QAbstractSocket::UnconnectedState)
        socket->deleteLater();
}

} // namespace

LoopbackRequest::LoopbackRequest(QTcpSocket* socket, QString method, QString path,
                                 QList<std::pair<QString, QString>> query)
    : m_socket(socket)
    , m_method(std::move(method))
    , m_path(std::move(path))
    , m_query(std::move(query))
{
}

// The comparison is case-sensitive. A name sent without "=" yields a null string, which differs
// from the nullopt of an absent name.
std::optional<QString> LoopbackRequest::queryValue(const QString& key) const
{
    for (const auto& [name, value] : m_query) {
        if (name == key)
            return value;
    }
    return std::nullopt;
}

void LoopbackRequest::respondHtml(int status, const QString& html)
{
    if (m_answered)
        return;
    // Set before the connection check, so an answer to a browser that has already gone still
    // counts as the one answer.
    m_answered = true;
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    writeAndClose(m_socket.data(), status, html.toUtf8());
}

LoopbackListener::LoopbackListener(QObject* parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &LoopbackListener::onNewConnection);
    connect(m_server, &QTcpServer::acceptError, this,
            [this](QAbstractSocket::SocketError) { emit failed(m_server->errorString()); });
}

LoopbackListener::~LoopbackListener() = default;

bool LoopbackListener::listen()
{
    return m_server->listen(QHostAddress::LocalHost, 0);
}

// Zero until listen() has succeeded, and again after closeNow().
quint16 LoopbackListener::port() const
{
    return m_server->serverPort();
}

void LoopbackListener::closeNow()
{
    m_server->close();
    // Sockets still parented here were never answered.
    for (QTcpSocket* socket : findChildren<QTcpSocket*>(Qt::FindDirectChildrenOnly)) {
        // Aborting leaves the connected state at once, so a late respondHtml() on a request
        // already handed out writes nothing.
        socket->abort();
        socket->deleteLater();
    }
}

void LoopbackListener::onNewConnection()
{
    // One signal can stand for several waiting connections, so the queue is drained.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        // Moves the socket from the server to the listener, where closeNow() looks for unanswered
        // connections.
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
            if (socket->parent() == this)
                socket->deleteLater();
        });
    }
}

// Runs on every arrival of data and searches the joined buffer, so a request split anywhere, even
// inside the final blank line, is still recognised.
void LoopbackListener::onReadable(QTcpSocket* socket)
{
    QByteArray buffer = socket->property(kBufferProperty).toByteArray() + socket->readAll();
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0) {
        // Without the end of the headers, 16384 bytes still wait for more; 16385 are refused.
        if (buffer.size() > kMaxRequestBytes) {
            disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
            writeAndClose(socket, 400, loopbackResultPage(l10n::AppLocalizations::signInPageBadRequest(), QString()).toUtf8());
            return;
        }
        socket->setProperty(kBufferProperty, buffer);
        return;
    }
    // One request per connection: the rest of the connection is not read.
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    socket->setProperty(kBufferProperty, QVariant());

    const QByteArray requestLine = buffer.left(buffer.indexOf("\r\n"));
    const QList<QByteArray> parts = requestLine.split(' ');
    // "GET /cb?code=x HTTP/1.1" has exactly three parts; a doubled blank makes four and is
    // refused. The method is not checked here but passed on.
    if (parts.size() != 3 || !parts[2].startsWith("HTTP/")) {
        writeAndClose(socket, 400, loopbackResultPage(l10n::AppLocalizations::signInPageBadRequest(), QString()).toUtf8());
        return;
    }
    const QByteArray& target = parts[1];
    const qsizetype question = target.indexOf('?');
    const QByteArray rawPath = question < 0 ? target : target.left(question);
    const QByteArray rawQuery = question < 0 ? QByteArray() : target.mid(question + 1);
    // The socket stays a child of the listener until the receiver answers, so an unanswered
    // request holds its connection open until the browser leaves or closeNow() runs.
    emit requestReceived(std::make_shared<LoopbackRequest>(socket, QString::fromLatin1(parts[0]),
                                                           QString::fromLatin1(rawPath), parseQuery(rawQuery)));
}

// Works in one pass, so the ampersands it inserts are not escaped again: "a<b" becomes "a&lt;b".
QString htmlEscaped(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&#39;"); break;
        default: out += c;
        }
    }
    return out;
}

QString loopbackResultPage(const QString& heading, const QString& paragraph)
{
    const QString title = htmlEscaped(heading);
    // Both texts go into a single arg() call, which substitutes in one pass: a "%2" inside the
    // heading stays as text instead of taking the paragraph.
    return QStringLiteral(
               "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
               "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>%1</title></head>"
               "<body style=\"margin:0;min-height:100vh;display:flex;align-items:center;justify-content:center;"
               "background:#131118;color:#e8e1ee;font-family:system-ui,-apple-system,'Segoe UI',sans-serif\">"
               "<main style=\"max-width:26rem;margin:1.5rem;padding:2rem 2.25rem;border-radius:1.25rem;"
               "background:#221e2a;box-shadow:0 .75rem 2.5rem rgba(0,0,0,.45);text-align:center\">"
               "<h1 style=\"margin:0 0 .75rem;font-size:1.4rem;font-weight:600\">%1</h1>"
               "<p style=\"margin:0;line-height:1.5;color:#c9c0d3\">%2</p></main></body></html>\n")
        .arg(title, htmlEscaped(paragraph));
}

} // namespace fc
