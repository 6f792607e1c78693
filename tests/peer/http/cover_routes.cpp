/*
 * Serves pictures held in memory by content hash as one route family of the HTTP server. answer()
 * matches the path, looks in the broken set before the stored pictures, then scales and encodes
 * the picture anew for each request.
 */
#include "peer/http/cover_routes.h"

#include <QBuffer>
#include <QRegularExpression>

namespace fc::test {

PeerCoverRoutes::PeerCoverRoutes(PeerHttpServer& http, QObject* parent)
    : QObject(parent)
{
    http.addRouteFamily([this](const PeerHttpRequest& request) { return answer(request); });
}

QByteArray PeerCoverRoutes::coverPath(const QString& sha) { return "/api/blobs/" + sha.toUtf8() + "/cover"; }

std::optional<PeerHttpAnswer> PeerCoverRoutes::answer(const PeerHttpRequest& request) const
{
    static const QRegularExpression route(QStringLiteral("^/api/blobs/([^/]+)/cover$"));
    const QRegularExpressionMatch match = route.match(QString::fromUtf8(request.rawPath));
    // None passes the request on to the next family; HEAD arrives here already rewritten to GET.
    if (request.method != "GET" || !match.hasMatch())
        return std::nullopt;
    const QString sha = match.captured(1);
    if (m_broken.contains(sha))
        return PeerHttpAnswer{200, "not a picture", {{"Content-Type", "image/png"}}};
    const auto it = m_covers.find(sha);
    if (it == m_covers.end())
        return PeerHttpAnswer::json(404, R"({"message":"Not found"})");
    QImage image = it->second;
    // A missing or non-numeric "w" becomes 0, meaning no scaling; w=200 turns 600x300 into
    // 200x100.
    const int width = request.queryValue(QStringLiteral("w")).value_or(QString()).toInt();
    if (width > 0 && image.width() > width)
        image = image.scaledToWidth(width, Qt::SmoothTransformation);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return PeerHttpAnswer{200, png, {{"Content-Type", "image/png"}}};
}

} // namespace fc::test
