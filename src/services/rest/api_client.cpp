/*
 * Sends one user's REST calls through Qt's network manager and hands back the raw answers. The
 * JSON and plain calls copy the client into the timed() coroutine and downloads go through
 * downloadWith(); both build the request with its credentials and pass it on with a limit. An
 * upload takes two steps: postMultipart() returns the status, the headers and the ownership of the
 * reply, and readBody() later takes the text from that reply. Helpers encode outside text before
 * it enters a path, query, header or multipart body. Clients made without a manager share one
 * global manager, which is closed as the application ends and not made again.
 */
#include "services/rest/api_client.h"

#include "services/rest/api_errors.h"
#include "services/rest/direct_download.h"
#include "services/rest/reply_deadline.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QRandomGenerator>

#include <cmath>
#include <utility>

namespace fc {

namespace {

constexpr std::chrono::milliseconds kReadBodyTimeout{25'000};
constexpr qint64 kUploadBytesPerSecond = 51'200;
constexpr qint64 kUploadBaseSeconds = 60;
// The cap applies once the size part reaches 840 s, that is from 840 * 51,200 = 43,008,000 bytes
// on.
constexpr qint64 kUploadMaxSeconds = 900;

bool isUnreserved(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
        || c == '_' || c == '~';
}

// Works on the UTF-8 bytes, not on the characters, so one character can give several escapes: "é"
// is the bytes C3 A9 and becomes "%C3%A9". `blankAsPlus` separates the two callers: a form
// component writes a blank as "+", while in a path "+" is a literal plus, so a blank there must
// become "%20".
QString percentEncode(const QString& text, bool blankAsPlus)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    QString out;
    const QByteArray utf8 = text.toUtf8();
    out.reserve(utf8.size());
    for (const char c : utf8) {
        if (isUnreserved(c)) {
            out.append(QLatin1Char(c));
        } else if (blankAsPlus && c == ' ') {
            out.append(QLatin1Char('+'));
        } else {
            // Plain char may be signed; without the cast a byte from 0x80 up could be negative and
            // its shift would index outside kHex.
            const auto byte = static_cast<unsigned char>(c);
            out.append(QLatin1Char('%'));
            out.append(QLatin1Char(kHex[byte >> 4]));
            out.append(QLatin1Char(kHex[byte & 0x0F]));
        }
    }
    return out;
}

// A header value that cannot end the header early (no line breaks, no NUL).
QByteArray headerValue(const QString& text)
{
    const QByteArray value = text.toUtf8();
    if (value.contains('\r') || value.contains('\n') || value.contains('\0'))
        throw InvalidRequestException(QStringLiteral("a header value cannot hold line breaks"));
    return value;
}

// A quoted parameter of a Content-Disposition header: quotes and line breaks percent-encoded, as
// browsers write file names, so a file name cannot end the parameter or the header.
QByteArray dispositionParameter(const QString& text)
{
    QByteArray out;
    for (const char c : text.toUtf8()) {
        switch (c) {
        case '"': out.append("%22"); break;
        case '\r': out.append("%0D"); break;
        case '\n': out.append("%0A"); break;
        case '\0': out.append("%00"); break;
        default: out.append(c);
        }
    }
    return out;
}

// A file part's name as a plain file name: the receiving side may store the file under it, so a
// name taken from a dropped or picked file must not reach outside its folder. Separators become
// "_", and a name that is only "." or ".." goes as an empty name.
QString plainFileName(const QString& name)
{
    // Only the whole names "." and ".." need this test. Once the separators are replaced, dots
    // inside a longer name cannot form a path step: "../a.txt" becomes ".._a.txt".
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    QString plain = name;
    plain.replace(QLatin1Char('/'), QLatin1Char('_'));
    plain.replace(QLatin1Char('\\'), QLatin1Char('_'));
    return plain;
}

// Nothing checks the parts for the boundary text, so its randomness is what keeps a file's bytes
// from ending a part early. The 24 random bytes give 48 hexadecimal digits, 61 characters with the
// prefix, which stays within the 70 that multipart allows.
QByteArray makeBoundary()
{
    QByteArray random(24, Qt::Uninitialized);
    for (auto& byte : random)
        byte = static_cast<char>(QRandomGenerator::system()->bounded(256));
    return "----floorcast" + random.toHex();
}

// Joins the parts in memory: each opens with "--" and the boundary, has its headers, a blank line,
// its content and a line break. Field values and file bytes go in unchanged; only names inside the
// quoted header parameters are escaped.
QByteArray multipartBody(const QByteArray& boundary, const FormFields& fields, const QList<MultipartFile>& files)
{
    QByteArray body;
    for (const auto& [name, value] : fields) {
        body += "--" + boundary + "\r\n";
        body += "Content-Disposition: form-data; name=\"" + dispositionParameter(name) + "\"\r\n\r\n";
        body += value.toUtf8();
        body += "\r\n";
    }
    for (const MultipartFile& file : files) {
        body += "--" + boundary + "\r\n";
        body += "Content-Disposition: form-data; name=\"file\"; filename=\"" + dispositionParameter(plainFileName(file.fileName))
            + "\"\r\n";
        body += "Content-Type: application/octet-stream\r\n\r\n";
        body += file.bytes;
        body += "\r\n";
    }
    // The trailing "--" marks the end of the whole body; without it the receiver would expect
    // another part.
    body += "--" + boundary + "--\r\n";
    return body;
}

// Names the call in exceptions, for example "GET /rounds/7". Only the path is taken, so query
// values and the host stay out of error texts.
QString labelFor(const QByteArray& verb, const QUrl& url)
{
    return QString::fromLatin1(verb) + QLatin1Char(' ') + url.path();
}

} // namespace

// ---- free functions -------------------------------------------------------------------------------

QString wsUrlToHttpBase(const QString& wsUrl)
{
    const QUrl url(wsUrl);
    const QString scheme = url.scheme().toLower() == QLatin1String("wss") ? QStringLiteral("https")
                                                                           : QStringLiteral("http");
    // An IPv6 literal keeps its brackets, or the port could not be told from the address.
    const QString host = url.host().contains(QLatin1Char(':')) ? QLatin1Char('[') + url.host() + QLatin1Char(']')
                                                                : url.host();
    QString base = scheme + QStringLiteral("://") + host;
    // QUrl::port() gives -1 when the address names no port; the base then leaves it out too and
    // the scheme's default applies.
    if (url.port() >= 0)
        base += QLatin1Char(':') + QString::number(url.port());
    return base;
}

// Adding kUploadBytesPerSecond - 1 before the division rounds up: 100,000 bytes give 151,199 /
// 51,200 = 2, plus 60, so 62 s. A negative size counts as 0 and gets the base 60 s.
std::chrono::milliseconds uploadTimeoutFor(qint64 bytes)
{
    const qint64 size = std::max<qint64>(bytes, 0);
    const qint64 seconds = (size + kUploadBytesPerSecond - 1) / kUploadBytesPerSecond + kUploadBaseSeconds;
    return std::chrono::seconds(std::min(seconds, kUploadMaxSeconds));
}

// Turns "a/b c" into "a%2Fb%20c". The dot names are refused because dots are unreserved characters
// that percentEncode() would leave as they are, and an empty id would leave an empty segment.
QString encodePathSegment(const QString& id)
{
    if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String(".."))
        throw InvalidRequestException(QStringLiteral("\"%1\" cannot be a path segment").arg(id));
    return percentEncode(id, false);
}

QString encodeFormComponent(const QString& text)
{
    return percentEncode(text, true);
}

QByteArray ApiResponse::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// Defined here so that the header needs only the forward declaration. The shared pointer in
// ApiStreamedResponse keeps this owner, and through it the network reply, until the response is
// dropped.
struct ApiStreamedResponse::Reply {
    explicit Reply(QNetworkReply* reply) : owner(reply) {}
    detail::ReplyOwner owner;
};

// Reads the whole file into memory at once, so the part no longer depends on the file afterwards.
MultipartFile MultipartFile::fromPath(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()).toStdString());
    return MultipartFile{QFileInfo(path).fileName(), file.readAll()};
}

// ---- ApiClient ------------------------------------------------------------------------------------

ApiClient::ApiClient(QString baseUrl, QString userId, std::optional<QString> sessionToken, Scheduler& scheduler,
                     QNetworkAccessManager* network)
    : m_baseUrl(std::move(baseUrl))
    , m_userId(std::move(userId))
    , m_sessionToken(std::move(sessionToken))
    , m_scheduler(&scheduler)
    , m_network(network ? network : sharedNetwork())
{
}

namespace {

QNetworkAccessManager* g_sharedNetwork = nullptr;
// Nothing sets this back to false, so sharedNetwork() stays null for the rest of the process, even
// if another application object is made.
bool g_sharedNetworkClosed = false;

void closeSharedNetwork()
{
    // Replies deleted from here on end no waits: what waited on them belongs to objects gone by now.
    detail::markApplicationEnding();
    // Set before the deletion, so that code running while the manager is destroyed gets null from
    // sharedNetwork() instead of creating a second manager.
    g_sharedNetworkClosed = true;
    // The exchange empties the global before the delete starts, so abortCallsOn() cannot reach a
    // half-destroyed manager. Clients hold the manager in a QPointer, which turns null by itself.
    delete std::exchange(g_sharedNetwork, nullptr);
}

} // namespace

QNetworkAccessManager* ApiClient::sharedNetwork()
{
    // The manager delivers its HTTP answers from a thread of its own, which must have stopped before
    // the application object is torn down: an event that thread delivers to a half-destroyed
    // application crashes the process as it exits. A clean-up routine of the application closes it
    // first thing as the application goes, while the application still stands.
    if (g_sharedNetworkClosed || !QCoreApplication::instance())
        return nullptr;
    if (!g_sharedNetwork) {
        g_sharedNetwork = new QNetworkAccessManager;
        // Registered together with the creation, so the routine is added once and only when there
        // is a manager to close.
        qAddPostRoutine(closeSharedNetwork);
    }
    return g_sharedNetwork;
}

void ApiClient::abortCallsOn(const Scheduler& scheduler)
{
    if (g_sharedNetwork)
        detail::abortRepliesWaitingOn(*g_sharedNetwork, scheduler);
    abortDirectDownloadsOn(scheduler);
}

// `path` is joined as it stands, so ids in it must already have gone through encodePathSegment().
// The first item is preceded by "?" and later ones by "&"; the items "q" = "a&b" and "n" = "1"
// give "?q=a%26b&n=1".
QUrl ApiClient::url(const QString& path, const QueryItems& query) const
{
    QString text = m_baseUrl + path;
    QString separator = QStringLiteral("?");
    for (const auto& [key, value] : query) {
        text += separator + encodeFormComponent(key) + QLatin1Char('=') + encodeFormComponent(value);
        separator = QStringLiteral("&");
    }
    // Strict mode makes malformed text an invalid QUrl instead of letting Qt repair it into some
    // other address.
    return QUrl(text, QUrl::StrictMode);
}

// What decides is whether a token is set, not whether it has text. Throws InvalidRequestException
// when the chosen value holds a line break or NUL, so callers must expect a failure here as well.
HeaderList ApiClient::authHeaders() const
{
    if (m_sessionToken)
        return {{"Authorization", "Bearer " + headerValue(*m_sessionToken)}};
    return {{"X-Dev-User-Id", headerValue(m_userId)}};
}

HeaderList ApiClient::jsonHeaders() const
{
    HeaderList headers{{"Content-Type", "application/json"}};
    headers += authHeaders();
    return headers;
}

namespace {

QNetworkRequest makeRequest(const QUrl& url, const HeaderList& headers)
{
    QNetworkRequest request(url);
    // A redirect never carries the credentials to another origin.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    return request;
}

// The headers are built inside the task, so a refused request fails the task like any other failure.
QCoro::Task<ApiResponse> timed(ApiClient client, QByteArray verb, QUrl url, std::optional<QByteArray> body, bool json,
                               std::chrono::milliseconds timeout)
{
    // `json` picks the header set, and post() keeps it in step with `body`: a call without a body
    // also goes out without a Content-Type.
    QNetworkRequest request = makeRequest(url, json ? client.jsonHeaders() : client.authHeaders());
    co_return co_await detail::sendTimed(client.network(), &client.scheduler(), std::move(request), verb,
                                         std::move(body), timeout, labelFor(verb, url));
}

QByteArray jsonText(const protocol::Json& value)
{
    return QByteArray::fromStdString(protocol::field::dump(value));
}

} // namespace

// Not a coroutine itself: it copies the client and the address into the frame of timed(). The task
// therefore stays valid when this ApiClient or the caller's QUrl is gone before the answer
// arrives. The other calls rely on the same copying.
QCoro::Task<ApiResponse> ApiClient::get(const QUrl& url, std::chrono::milliseconds timeout) const
{
    return timed(*this, "GET", url, std::nullopt, false, timeout);
}

namespace {

QCoro::Task<Download> downloadWith(ApiClient client, QUrl url, DownloadLimits limits)
{
    QNetworkRequest request = makeRequest(url, client.authHeaders());
    co_return co_await boundedGet(client.network(), client.scheduler(), std::move(request), limits);
}

} // namespace

QCoro::Task<Download> ApiClient::download(const QUrl& url, DownloadLimits limits) const
{
    return downloadWith(*this, url, limits);
}

QCoro::Task<ApiResponse> ApiClient::post(const QUrl& url, std::optional<protocol::Json> jsonBody,
                                         std::chrono::milliseconds timeout) const
{
    // A set optional counts as a body whatever JSON value it holds; only an unset one sends a POST
    // without content.
    if (jsonBody)
        return timed(*this, "POST", url, jsonText(*jsonBody), true, timeout);
    return timed(*this, "POST", url, std::nullopt, false, timeout);
}

QCoro::Task<ApiResponse> ApiClient::patch(const QUrl& url, const protocol::Json& jsonBody) const
{
    return timed(*this, "PATCH", url, jsonText(jsonBody), true, kDefaultTimeout);
}

QCoro::Task<ApiResponse> ApiClient::put(const QUrl& url, const protocol::Json& jsonBody) const
{
    return timed(*this, "PUT", url, jsonText(jsonBody), true, kDefaultTimeout);
}

QCoro::Task<ApiResponse> ApiClient::del(const QUrl& url) const
{
    return timed(*this, "DELETE", url, std::nullopt, false, kDefaultTimeout);
}

namespace {

// Sends the upload and stops waiting once there is an answer to hand over, leaving the body to
// readBody(). `wrap` builds the result because ApiStreamedResponse opens its private members only
// to ApiClient, and a lambda written inside a member function shares that access.
QCoro::Task<ApiStreamedResponse> sendMultipart(ApiClient client, QUrl url, QList<MultipartFile> files, FormFields fields,
                                               std::optional<std::chrono::milliseconds> timeout,
                                               std::function<ApiStreamedResponse(QNetworkReply*)> wrap)
{
    const QByteArray boundary = makeBoundary();
    const QByteArray body = multipartBody(boundary, fields, files);
    // The default limit is worked out from the encoded body, so fields, part headers and
    // boundaries count as well as the file bytes.
    const std::chrono::milliseconds limit = timeout.value_or(uploadTimeoutFor(body.size()));
    const QString label = labelFor("POST", url);

    QNetworkRequest request = makeRequest(url, client.authHeaders());
    request.setRawHeader("Content-Type", "multipart/form-data; boundary=" + boundary);

    QNetworkAccessManager* network = client.network();
    if (!network)
        throw NetworkException(label, QNetworkReply::OperationCanceledError, QStringLiteral("no HTTP client"));
    detail::ReplyOwner reply(network->post(request, body));

    const bool answered = co_await detail::ReplyDeadline(reply.get(), client.scheduler(), limit, true);
    if (!answered) {
        // Stop sending: the owner drops the upload's reply and the connection is closed.
        throw ApiTimeoutException(label, limit);
    }
    // Fetched again after the wait, since the reply may have been deleted while the coroutine was
    // suspended, for example when the shared manager was closed.
    QNetworkReply* raw = reply.get();
    if (!raw)
        throw NetworkException(label, QNetworkReply::OperationCanceledError, QStringLiteral("request cancelled"));
    // A reply that finished without any HTTP answer is a connection failure. An answer with an
    // error status is not one: it goes back to the caller, who checks the status.
    if (raw->isFinished() && !detail::hasHttpAnswer(*raw))
        throw NetworkException(label, raw->error(), raw->errorString());
    // release() hands the reply over to the response; if the local owner kept it, the reply would
    // be dropped on return, before its body could be read.
    co_return wrap(reply.release());
}

// Takes the response by value, so the reply's owner lives in the coroutine frame for the whole
// wait and is let go when the task's frame ends.
QCoro::Task<QString> readWholeBody(Scheduler* scheduler, ApiStreamedResponse response,
                                   std::function<QNetworkReply*(const ApiStreamedResponse&)> replyOf)
{
    const QString label = QStringLiteral("read response body");
    QNetworkReply* reply = replyOf(response);
    if (!reply)
        throw NetworkException(label, QNetworkReply::OperationCanceledError, QStringLiteral("no answer to read"));
    const bool finished = co_await detail::ReplyDeadline(reply, *scheduler, kReadBodyTimeout, false);
    if (!finished)
        throw ApiTimeoutException(label, kReadBodyTimeout);
    // Looked up anew because the pointer from before the wait may point to a reply deleted in the
    // meantime.
    reply = replyOf(response);
    if (!reply)
        throw NetworkException(label, QNetworkReply::OperationCanceledError, QStringLiteral("request cancelled"));
    if (!detail::hasHttpAnswer(*reply))
        throw NetworkException(label, reply->error(), reply->errorString());
    co_return QString::fromUtf8(reply->readAll());
}

} // namespace

QCoro::Task<ApiStreamedResponse> ApiClient::postMultipart(const QUrl& url, QList<MultipartFile> files,
                                                          FormFields fields,
                                                          std::optional<std::chrono::milliseconds> timeout) const
{
    // Status and headers are copied out, so they stay readable whatever becomes of the reply,
    // while the reply itself goes into the shared owner.
    return sendMultipart(*this, url, std::move(files), std::move(fields), timeout, [](QNetworkReply* reply) {
        ApiStreamedResponse response;
        response.m_status = detail::httpStatus(*reply);
        response.m_headers = reply->rawHeaderPairs();
        response.m_reply = std::make_shared<ApiStreamedResponse::Reply>(reply);
        return response;
    });
}

QCoro::Task<QString> ApiClient::readBody(ApiStreamedResponse response) const
{
    return readWholeBody(m_scheduler, std::move(response), [](const ApiStreamedResponse& streamed) {
        // Null for a response that was default-made or moved from; readWholeBody() then fails with
        // NetworkException before it starts to wait.
        return streamed.m_reply ? streamed.m_reply->owner.get() : nullptr;
    });
}

} // namespace fc
