/*
 * Serves stored audio by hash from an in-memory map, whole or as one byte range. The constructor
 * registers answer() with the HTTP server once, and it looks in the map on each request, so a blob
 * set later is found too.
 */
#include "blob_routes.h"

#include <QRegularExpression>

#include <algorithm>

namespace fc::test {

PeerBlobRoutes::PeerBlobRoutes(PeerHttpServer& http, QObject* parent)
    : QObject(parent)
{
    http.addRouteFamily([this](const PeerHttpRequest& request) { return answer(request); });
}

void PeerBlobRoutes::setBlob(const QString& sha, QByteArray bytes, QByteArray contentType)
{
    m_blobs[sha] = Blob{std::move(bytes), std::move(contentType)};
}

QByteArray PeerBlobRoutes::blobPath(const QString& sha) { return "/api/blobs/" + sha.toUtf8(); }

std::optional<PeerHttpAnswer> PeerBlobRoutes::answer(const PeerHttpRequest& request) const
{
    // Hex digits of either case match, but the map compares exactly: a request must spell the hash
    // as setBlob() was given it.
    static const QRegularExpression route(QStringLiteral("^/api/blobs/([0-9A-Fa-f]+)$"));
    const QRegularExpressionMatch match = route.match(QString::fromUtf8(request.rawPath));
    if (request.method != "GET" || !match.hasMatch())
        return std::nullopt;
    const auto found = m_blobs.find(match.captured(1));
    if (found == m_blobs.end())
        return std::nullopt; // not ours: a scripted answer or the 404 of unknown routes
    const Blob& blob = found->second;
    const auto size = static_cast<qint64>(blob.bytes.size());
    PeerHttpAnswer out{.status = 200, .body = blob.bytes, .headers = {{"Content-Type", blob.contentType}, {"Accept-Ranges", "bytes"}},
                       .delay = m_latency};

    static const QRegularExpression ranged(QStringLiteral("^bytes=(\\d*)-(\\d*)$"));
    const QRegularExpressionMatch range = ranged.match(QString::fromLatin1(request.header("Range")).trimmed());
    // Several ranges, or a bare "bytes=-", count as no range and get the whole body with 200.
    if (!range.hasMatch() || (range.captured(1).isEmpty() && range.captured(2).isEmpty()))
        return out;
    qint64 first = 0, last = size - 1;
    if (range.captured(1).isEmpty()) { // the last n bytes
        // Of 1000 bytes, "bytes=-200" starts at 800; a count above the size starts at 0.
        first = std::max<qint64>(0, size - range.captured(2).toLongLong());
    } else {
        first = range.captured(1).toLongLong();
        if (!range.captured(2).isEmpty())
            last = std::min(last, range.captured(2).toLongLong());
    }
    // Also catches "bytes=5-2", "bytes=-0" and any range of an empty blob, where last is -1.
    if (first >= size || first > last) {
        return PeerHttpAnswer{.status = 416, .body = {}, .headers = {{"Content-Range", "bytes */" + QByteArray::number(size)}},
                              .delay = m_latency};
    }
    out.status = 206;
    // Both ends are inclusive: 0-99 is 100 bytes.
    out.body = blob.bytes.mid(first, last - first + 1);
    out.headers.append({"Content-Range", "bytes " + QByteArray::number(first) + '-' + QByteArray::number(last) + '/'
                                             + QByteArray::number(size)});
    return out;
}

} // namespace fc::test
