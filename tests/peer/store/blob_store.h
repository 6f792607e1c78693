#pragma once
// The peer's audio files by content hash: the bytes of every uploaded or generated song, kept in
// memory or as plain files in a folder, and the routes that serve them on the HTTP half.
//
//   GET  /api/blobs/{sha}         the file; "Range: bytes=a-b" (also "a-" and "-n") answers 206 with
//                                 Content-Range, a range past the end 416; HEAD answers the headers
//   GET  /api/blobs/{sha}/peaks   {"peaks": [0..100, ...]} of a 16-bit PCM WAV file; 404 for others
//
// The hash is SHA-256 in lower-case hex; anything else, and a hash the store does not hold, answers
// 404. Blobs are public to the server's clients: the routes ask for no caller.

#include "peer/http/http_server.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fc::test {

class PeerBlobStore : public QObject {
    Q_OBJECT
public:
    // Peaks in the answer of the peaks route.
    static constexpr int kPeakCount = 200;

    // Keeps the files in memory until setFolder.
    explicit PeerBlobStore(QObject* parent = nullptr);

    // Keeps the files in `folder` from now on (one file per hash, written whole before it counts).
    // The folder must exist.
    void setFolder(const QString& folder) { m_folder = folder; }
    // Adds the routes to `http`, which must outlive this object.
    void serveOver(PeerHttpServer& http);

    // Stores `bytes` and returns their hash (the same bytes twice are stored once); none when the
    // file cannot be written.
    std::optional<std::string> put(const QByteArray& bytes) { return put(bytes, hashOf(bytes)); }
    // The same for bytes whose hash the caller already has.
    std::optional<std::string> put(const QByteArray& bytes, const std::string& sha);
    bool contains(const std::string& sha) const;
    // The stored bytes, or none.
    std::optional<QByteArray> bytes(const std::string& sha) const;
    std::size_t count() const;

    static std::string hashOf(const QByteArray& bytes);
    // The media type of a file from its first bytes (WAV, MP3, FLAC, Ogg, MP4 audio; otherwise
    // "application/octet-stream").
    static QByteArray mediaType(const QByteArray& head);
    // The length in milliseconds of a WAV file whose header reads (a format with channels and a
    // rate, and audio that ends within the file), or none for anything else.
    static std::optional<std::int64_t> wavDurationMs(const QByteArray& bytes);

private:
    std::optional<PeerHttpAnswer> answer(const PeerHttpRequest& request);
    PeerHttpAnswer file(const PeerHttpRequest& request, const std::string& sha) const;
    PeerHttpAnswer peaks(const std::string& sha);
    QString pathOf(const std::string& sha) const;
    // `length` bytes from `offset` (all of them when length is negative).
    std::optional<QByteArray> read(const std::string& sha, qint64 offset, qint64 length) const;
    std::optional<qint64> sizeOf(const std::string& sha) const;

    std::optional<QString> m_folder;
    std::map<std::string, QByteArray> m_memory;
    std::map<std::string, std::vector<int>> m_peaks;
};

} // namespace fc::test
