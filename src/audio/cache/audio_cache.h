#pragma once
// AudioCache: the server's audio blobs on disk, one file per content hash, kept at or below 2 GiB by
// deleting the least recently used files (last use = modification time, refreshed by every lookup).
//
// A stored blob is "<hash><extension>" with one of eight extensions chosen from its first bytes (or
// its media type), so the decks recognise the format by name. A download is written to
// "<hash>.part" and renamed once the whole body is on disk, so a lookup never sees a partial file.
// Files named by a bare hash (an earlier layout) get their extension when the cache opens.
//
// The hash comes from the server and becomes a file name and an address segment: only a hex digest
// (hexBlobHash) is ever used for a file operation or fetched; anything else reads as not cached.
// Addresses carry the hash percent-encoded and never carry credentials.
//
// Everything runs on the UI thread; file-system work runs on worker threads and is awaited. At most
// three downloads run at once, and each hash is downloaded at most once at a time. Failures are
// swallowed: a failed download leaves no file and its hash is asked for again by the next prefetch.

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <optional>

namespace fc::audio {

class AudioCache : public QObject {
    Q_OBJECT
public:
    // The folder's limit: 2 GiB.
    static constexpr std::int64_t kLimitBytes = 2'147'483'648LL;
    static constexpr int kMaxDownloads = 3;

    // The process-wide cache on "<application support>/audio_cache". Concurrent first calls share
    // one creation; a failed creation is remembered and every call then throws the same failure.
    static QCoro::Task<AudioCache*> instance();
    // A cache on `directory`: creates the folder with its parents and renames legacy files. Throws
    // when the folder cannot be made.
    static QCoro::Task<std::unique_ptr<AudioCache>> forDirectory(QString directory);

    ~AudioCache() override;

    QString directory() const { return m_directory; }

    // The stored blob's path (its last use set to now), or none. Never a partial file; none for a
    // hash that is not a hex digest.
    QCoro::Task<std::optional<QString>> cachedPath(QString blobSha);
    // Scans the list in order and starts a download for each hex hash that is neither stored nor in
    // flight; completes once the list has been scanned (downloads go on).
    QCoro::Task<> ensureCached(QStringList blobShas, QString httpBase);

    // Downloads running now (for tests and diagnostics).
    int runningDownloads() const { return m_running; }

    // The extension of a file from its first bytes (at most 16 looked at), else from its media type,
    // else ".mp3".
    static QString audioExtension(const QByteArray& head, const std::optional<QString>& contentType = std::nullopt);

private:
    explicit AudioCache(QString directory);

    QCoro::Task<> downloadGated(QString blobSha, QString httpBase);
    QCoro::Task<> download(QString blobSha, QString httpBase);

    QString m_directory;
    QSet<QString> m_inFlight;
    int m_running = 0;
    QNetworkAccessManager m_network;
};

// The hash when it is a hex digest (digits and a–f in either case, 1 to 128 characters), else none.
// Only such a hash is used as a file name or fetched.
std::optional<QString> hexBlobHash(const QString& blobSha);

// GET address of a blob: the HTTP base, "/api/blobs/" and the hash percent-encoded; any user
// information in the base is dropped, so the address carries no credentials. A deck opens the same
// address when the blob is not cached.
QUrl blobAddress(const QString& httpBase, const QString& blobSha);

// The cache's file work, run on worker threads by AudioCache and called directly by tests.
namespace blob_files {

// The first of "<hash>.mp3", ".m4a", ".wav", ".flac", ".ogg", ".aiff", ".caf", ".wma" that exists.
std::optional<QString> findCached(const QString& directory, const QString& hexHash);
// Renames every regular file without "." after its content; a file that cannot be read or renamed is
// deleted.
void migrateLegacyNames(const QString& directory);
// Deletes the oldest files (partial files aside) until the total is at or under `limit`.
void evictIfNeeded(const QString& directory, std::int64_t limit = AudioCache::kLimitBytes);

} // namespace blob_files

} // namespace fc::audio
