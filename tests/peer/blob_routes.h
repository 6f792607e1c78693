#pragma once
// Audio blobs on the peer's HTTP half: GET /api/blobs/{sha} answers the stored bytes, as a real
// server does: the whole body with "Accept-Ranges: bytes", or the part a "Range: bytes=a-b" (or
// "a-") header asks for as 206 with its "Content-Range"; a range past the end answers 416, an unknown
// hash 404. Every answer waits `latency` first (a server's time to first byte; none by default).
//
// A decking player opens a song with ranged reads while the audio cache fetches it whole, so both
// kinds of request reach the same bytes here. The requests are recorded by the HTTP server as usual.

#include "http_server.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <chrono>
#include <map>

namespace fc::test {

class PeerBlobRoutes : public QObject {
    Q_OBJECT
public:
    // Adds the route family to `http`, which must outlive this object.
    explicit PeerBlobRoutes(PeerHttpServer& http, QObject* parent = nullptr);

    void setBlob(const QString& sha, QByteArray bytes, QByteArray contentType = "audio/wav");
    void setLatency(std::chrono::milliseconds latency) { m_latency = latency; }
    // "/api/blobs/<sha>"
    static QByteArray blobPath(const QString& sha);

private:
    struct Blob {
        QByteArray bytes;
        QByteArray contentType;
    };
    std::optional<PeerHttpAnswer> answer(const PeerHttpRequest& request) const;

    std::map<QString, Blob> m_blobs;
    std::chrono::milliseconds m_latency{0};
};

} // namespace fc::test
