#pragma once
// ApiClient: the one REST client of the signed-in user on one server.
//
// A small immutable value; services make a new one whenever the server address, the user or the
// session token changes. Every instance sends through one process-wide QNetworkAccessManager
// (sharedNetwork()), which keeps connections to the server alive between calls of different services.
//
// Each call returns the raw answer (status, headers, body) and never looks at the status: checking
// it and decoding the body is the calling service's job. Calls fail with ApiTimeoutException when no
// answer arrives within their limit, and with NetworkException when the HTTP client itself fails.
// Time limits run on the Scheduler, so tests drive them with virtual time.
//
// Paths: every id that goes into a path goes through encodePathSegment(), and query values through
// url()'s query items, so outside input never changes which path or parameters are requested.

#include "protocol/json_fields.h"
#include "services/rest/bounded_download.h"
#include "util/time/clock.h"

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

class QNetworkAccessManager;

namespace fc {

using HeaderList = QList<std::pair<QByteArray, QByteArray>>;
using QueryItems = QList<std::pair<QString, QString>>;
using FormFields = QList<std::pair<QString, QString>>;

// HTTP base address ("https://host:port", no path, no trailing slash) of a WebSocket address:
// "wss" gives "https", anything else "http"; the port only when the address names one.
QString wsUrlToHttpBase(const QString& wsUrl);

// Time limit of a multipart upload of `bytes` bytes: one minute plus one second per 50 KiB
// (rounded up), at most 15 minutes.
std::chrono::milliseconds uploadTimeoutFor(qint64 bytes);

// One path segment: every character but letters, digits and - . _ ~ percent-encoded (UTF-8), so
// "/", "?", "#" and "%" stay inside the segment. Throws InvalidRequestException for "", "." and
// "..", which no encoding keeps from changing the path.
QString encodePathSegment(const QString& id);

// A form query component: letters, digits and - . _ ~ kept, a blank as "+", every other character
// as its UTF-8 bytes in percent form with capital hexadecimal digits.
QString encodeFormComponent(const QString& text);

// A raw HTTP answer.
struct ApiResponse {
    int status = 0;
    HeaderList headers;
    QByteArray body;

    // The body as UTF-8 text.
    QString text() const { return QString::fromUtf8(body); }
    // The first header of that name (case-insensitive), or an empty array.
    QByteArray header(const QByteArray& name) const;
};

// The answer of a multipart upload, returned as soon as its status and headers arrived; read the
// body with ApiClient::readBody(). Dropping it before the body was read abandons the answer.
class ApiStreamedResponse {
public:
    ApiStreamedResponse() = default;
    ApiStreamedResponse(ApiStreamedResponse&&) noexcept = default;
    ApiStreamedResponse& operator=(ApiStreamedResponse&&) noexcept = default;
    ApiStreamedResponse(const ApiStreamedResponse&) = delete;
    ApiStreamedResponse& operator=(const ApiStreamedResponse&) = delete;
    ~ApiStreamedResponse() = default;

    int status() const { return m_status; }
    const HeaderList& headers() const { return m_headers; }

private:
    friend class ApiClient;
    struct Reply;
    int m_status = 0;
    HeaderList m_headers;
    std::shared_ptr<Reply> m_reply;
};

// One file part of a multipart request: always named "file", content type application/octet-stream.
// The file name goes out as a plain name: "/" and backslashes become "_", "." or ".." an empty name.
struct MultipartFile {
    QString fileName;
    QByteArray bytes;

    // A part made from a file on disk, named after the last component of its path. Throws
    // std::runtime_error when the file cannot be read.
    static MultipartFile fromPath(const QString& path);
};

class ApiClient {
public:
    static constexpr std::chrono::milliseconds kDefaultTimeout{25'000};

    // `scheduler` must outlive the client and its calls (see abortCallsOn). A null `network` means
    // sharedNetwork().
    ApiClient(QString baseUrl, QString userId, std::optional<QString> sessionToken, Scheduler& scheduler,
              QNetworkAccessManager* network = nullptr);

    // The process-wide HTTP client, created on first use with the default TLS settings. It is closed
    // as the application object starts to go, and there is none without one: null then.
    static QNetworkAccessManager* sharedNetwork();
    // Aborts the calls on the shared HTTP client still waiting with `scheduler`'s time limits, and
    // the direct downloads on them (direct_download.h), so their coroutines end (with a cancelled
    // request) while the scheduler is still there. The owner of a scheduler calls it before the
    // scheduler goes: the shared client outlives it.
    static void abortCallsOn(const Scheduler& scheduler);

    const QString& baseUrl() const { return m_baseUrl; }
    const QString& userId() const { return m_userId; }
    const std::optional<QString>& sessionToken() const { return m_sessionToken; }
    Scheduler& scheduler() const { return *m_scheduler; }
    // Null once the HTTP client was closed (the application is ending): calls fail at once.
    QNetworkAccessManager* network() const { return m_network.data(); }

    // baseUrl followed by `path` (which begins with "/" and holds encoded segments) and the query
    // items, each key and value encoded as a form component.
    QUrl url(const QString& path, const QueryItems& query = {}) const;

    // Exactly one credential header: "Authorization: Bearer <token>" with a session token, otherwise
    // "X-Dev-User-Id: <user id>".
    HeaderList authHeaders() const;
    // "Content-Type: application/json", then the authHeaders().
    HeaderList jsonHeaders() const;

    QCoro::Task<ApiResponse> get(const QUrl& url, std::chrono::milliseconds timeout = kDefaultTimeout) const;
    // GET with the credentials, held to a byte limit and a deadline (bounded_download.h): the
    // pictures the server keeps.
    QCoro::Task<Download> download(const QUrl& url, DownloadLimits limits) const;
    // With a body: its JSON text and jsonHeaders(); without one: no body and no Content-Type.
    QCoro::Task<ApiResponse> post(const QUrl& url, std::optional<protocol::Json> jsonBody = std::nullopt,
                                  std::chrono::milliseconds timeout = kDefaultTimeout) const;
    QCoro::Task<ApiResponse> patch(const QUrl& url, const protocol::Json& jsonBody) const;
    QCoro::Task<ApiResponse> put(const QUrl& url, const protocol::Json& jsonBody) const;
    // DELETE (named so because delete is a keyword).
    QCoro::Task<ApiResponse> del(const QUrl& url) const;

    // multipart/form-data POST: the text fields in order, then the file parts in order. Without a
    // timeout the limit is uploadTimeoutFor() of the whole body; when it passes the upload is
    // aborted (the connection is dropped) and ApiTimeoutException raised.
    QCoro::Task<ApiStreamedResponse> postMultipart(const QUrl& url, QList<MultipartFile> files, FormFields fields = {},
                                                   std::optional<std::chrono::milliseconds> timeout = std::nullopt) const;
    // The whole body of a streamed answer as UTF-8 text, read within 25 s (ApiTimeoutException
    // labelled "read response body" otherwise).
    QCoro::Task<QString> readBody(ApiStreamedResponse response) const;

private:
    QString m_baseUrl;
    QString m_userId;
    std::optional<QString> m_sessionToken;
    Scheduler* m_scheduler;
    QPointer<QNetworkAccessManager> m_network;
};

} // namespace fc
