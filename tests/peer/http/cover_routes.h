#pragma once
// Blob covers on the peer's HTTP half: GET /api/blobs/{sha}/cover, scaled by the server to the
// width asked with "w" (never enlarged), as PNG. A test stores a picture per content hash; an
// unknown hash answers 404, and a hash marked broken answers bytes that are not a picture.
//
// The requests are recorded by the HTTP server as usual (requestsTo("GET", "/api/blobs/<sha>/cover")).

#include "peer/http/http_server.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <map>
#include <set>

namespace fc::test {

class PeerCoverRoutes : public QObject {
    Q_OBJECT
public:
    // Adds the routes to `http`, which must outlive this object.
    explicit PeerCoverRoutes(PeerHttpServer& http, QObject* parent = nullptr);

    void setCover(const QString& sha, const QImage& image) { m_covers[sha] = image; }
    // Answers 200 with bytes no decoder reads.
    void setBroken(const QString& sha) { m_broken.insert(sha); }
    // "/api/blobs/<sha>/cover"
    static QByteArray coverPath(const QString& sha);

private:
    std::optional<PeerHttpAnswer> answer(const PeerHttpRequest& request) const;

    std::map<QString, QImage> m_covers;
    std::set<QString> m_broken;
};

} // namespace fc::test
