/*
 * Downloads blobs into a folder and finds them there again by hash. A prefetch claims a hash,
 * looks for it on disk and, when it is missing, starts a detached download that waits for a free
 * slot, fetches the body and has a worker name, rename and evict. The set of claimed hashes and
 * the count of running downloads change only between waits on the calling thread, so they need no
 * lock; workers get copies of what they use. A coroutine that uses members after a wait first
 * checks that the cache still exists.
 */
#include "audio/cache/audio_cache.h"

#include "util/detached_task.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace fc::audio {

namespace {

using namespace std::chrono_literals;

// findCached looks for nothing but these, so an extension that fromMagic or fromMime can return
// must be listed here, or a file stored under it would never be found again.
constexpr std::array kExtensions{".mp3", ".m4a", ".wav", ".flac", ".ogg", ".aiff", ".caf", ".wma"};
constexpr auto kGatePoll = 120ms;
constexpr int kDownloadTimeoutMs = 60'000;
// Enough for the longest check below, which reads bytes 8 to 11 and so needs 12.
constexpr qsizetype kHeadBytes = 16;
const QString kPartSuffix = QStringLiteral(".part");

// Bounds are checked before comparing: a four-letter text at offset 8 needs at least 12 bytes, and
// shorter input simply does not match.
bool startsWith(const QByteArray& bytes, qsizetype offset, const char* text)
{
    const auto length = static_cast<qsizetype>(std::strlen(text));
    return bytes.size() >= offset + length && std::memcmp(bytes.constData() + offset, text, size_t(length)) == 0;
}

std::optional<QString> fromMagic(const QByteArray& head)
{
    const QByteArray b = head.left(kHeadBytes);
    // Does no range check of its own, so each use tests b.size() first.
    const auto byte = [&](int i) { return static_cast<unsigned char>(b[i]); };
    if (startsWith(b, 0, "ID3"))
        return QStringLiteral(".mp3");
    // An MPEG audio frame starts with eleven set bits: all of the first byte and the top three of
    // the second. FF FB matches, since FB & E0 is E0.
    if (b.size() >= 2 && byte(0) == 0xFF && (byte(1) & 0xE0) == 0xE0)
        return QStringLiteral(".mp3");
    // The first four bytes hold the box size, so the "ftyp" mark stands at offset 4.
    if (b.size() >= 8 && startsWith(b, 4, "ftyp"))
        return QStringLiteral(".m4a");
    // RIFF is a container for several formats: bytes 4 to 7 are its length, and only the form name
    // at offset 8 tells that it holds WAVE.
    if (b.size() >= 12 && startsWith(b, 0, "RIFF") && startsWith(b, 8, "WAVE"))
        return QStringLiteral(".wav");
    if (startsWith(b, 0, "fLaC"))
        return QStringLiteral(".flac");
    if (startsWith(b, 0, "OggS"))
        return QStringLiteral(".ogg");
    if (b.size() >= 12 && startsWith(b, 0, "FORM") && (startsWith(b, 8, "AIFF") || startsWith(b, 8, "AIFC")))
        return QStringLiteral(".aiff");
    if (startsWith(b, 0, "caff"))
        return QStringLiteral(".caf");
    if (b.size() >= 4 && byte(0) == 0x30 && byte(1) == 0x26 && byte(2) == 0xB2 && byte(3) == 0x75)
        return QStringLiteral(".wma");
    return std::nullopt;
}

std::optional<QString> fromMime(const std::optional<QString>& contentType)
{
    if (!contentType)
        return std::nullopt;
    // Parameters and letter case are dropped before the lookup: "Audio/MPEG; x=1" is looked up as
    // "audio/mpeg".
    const QString type = contentType->section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    static const std::array<std::pair<const char*, const char*>, 20> table{{
        {"audio/mpeg", ".mp3"},   {"audio/mp3", ".mp3"},        {"audio/x-mpeg", ".mp3"},
        {"audio/mp4", ".m4a"},    {"audio/m4a", ".m4a"},        {"audio/x-m4a", ".m4a"},
        {"audio/aac", ".m4a"},    {"video/mp4", ".m4a"},        {"audio/wav", ".wav"},
        {"audio/wave", ".wav"},   {"audio/x-wav", ".wav"},      {"audio/flac", ".flac"},
        {"audio/x-flac", ".flac"}, {"audio/ogg", ".ogg"},       {"application/ogg", ".ogg"},
        {"audio/opus", ".ogg"},   {"audio/aiff", ".aiff"},      {"audio/x-aiff", ".aiff"},
        {"audio/x-caf", ".caf"},  {"audio/x-ms-wma", ".wma"},
    }};
    for (const auto& [name, extension] : table) {
        if (type == QLatin1String(name))
            return QString::fromLatin1(extension);
    }
    return std::nullopt;
}

// Creates the folder and renames legacy files; the error text, or empty on success.
QString prepareFolder(const QString& directory)
{
    // instanceDirectory gives an empty path when the platform names no data folder; stopping here
    // turns that into an error text.
    if (directory.isEmpty())
        return QStringLiteral("no application-support folder");
    if (!QDir().mkpath(directory))
        return QStringLiteral("cannot create ") + directory;
    // Both ways of making a cache wait for this function before constructing it, so no lookup
    // through that cache meets a half-renamed folder.
    blob_files::migrateLegacyNames(directory);
    return {};
}

// The outcome of writing a downloaded body: the final path, or none.
std::optional<QString> storeBody(const QString& directory, const QString& hash, const QByteArray& body,
                                 const std::optional<QString>& contentType)
{
    // The suffix keeps an unfinished file out of findCached, migrateLegacyNames and evictIfNeeded.
    // One left behind by a crash is truncated by the next download of the same hash.
    const QString partial = directory + QLatin1Char('/') + hash + kPartSuffix;
    QFile file(partial);
    // A short write or a failed flush, as on a full disk, must show here, before the file gets a
    // name that lookups accept.
    bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(body) == body.size()
                   && file.flush();
    file.close();
    if (written) {
        const QString target = directory + QLatin1Char('/') + hash + AudioCache::audioExtension(body.left(kHeadBytes), contentType);
        // QFile::rename does not overwrite, so an older file of that name has to go first.
        QFile::remove(target);
        if (QFile::rename(partial, target)) {
            // Runs after the rename so that the new file counts towards the total.
            blob_files::evictIfNeeded(directory);
            return target;
        }
    }
    QFile::remove(partial);
    return std::nullopt;
}

// What the calls to instance() share. The preparation is started once; when it ends, either the
// cache or the failure is set, and neither changes afterwards.
struct InstanceState {
    std::optional<QFuture<QString>> preparing; // the folder's preparation, shared by every first call
    std::unique_ptr<AudioCache> cache;
    std::optional<QString> failure;
};

InstanceState& instanceState()
{
    static auto* state = new InstanceState; // lives until the process ends, like the cache
    return *state;
}

QString instanceDirectory()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return base.isEmpty() ? QString() : base + QStringLiteral("/audio_cache");
}

} // namespace

// Returns the text unchanged, letter case included. Separators and dots fail the test, so "../a"
// is refused at its first character and a result cannot lead out of the cache folder.
std::optional<QString> hexBlobHash(const QString& blobSha)
{
    if (blobSha.isEmpty() || blobSha.size() > 128)
        return std::nullopt;
    for (const QChar c : blobSha) {
        const bool hex = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
                         || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
        if (!hex)
            return std::nullopt;
    }
    return blobSha;
}

QUrl blobAddress(const QString& httpBase, const QString& blobSha)
{
    QUrl base(httpBase);
    base.setUserInfo(QString());
    QString text = base.toString(QUrl::FullyEncoded);
    // Trailing slashes would double the one that follows: a base path of "/x//" and the hash "ab"
    // give "/x/api/blobs/ab".
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return QUrl(text + QStringLiteral("/api/blobs/") + QString::fromLatin1(QUrl::toPercentEncoding(blobSha)),
                QUrl::StrictMode);
}

// The bytes outrank the declared type: a body that starts with "fLaC" but is sent as "audio/mpeg"
// becomes ".flac".
QString AudioCache::audioExtension(const QByteArray& head, const std::optional<QString>& contentType)
{
    if (auto magic = fromMagic(head))
        return *magic;
    if (auto mime = fromMime(contentType))
        return *mime;
    return QStringLiteral(".mp3");
}

AudioCache::AudioCache(QString directory)
    : m_directory(std::move(directory))
{
    // Blobs are public to the room's server: no cookies and no stored credentials go with them.
    m_network.setCookieJar(nullptr);
}

AudioCache::~AudioCache() = default;

QCoro::Task<AudioCache*> AudioCache::instance()
{
    InstanceState& state = instanceState();
    if (!state.cache && !state.failure) {
        if (!state.preparing)
            state.preparing = QtConcurrent::run(prepareFolder, instanceDirectory());
        // Each caller waits on its own copy of the future, while the shared one stays in place for
        // callers that arrive during the wait.
        QFuture<QString> preparing = *state.preparing;
        const QString error = co_await preparing;
        if (!state.cache && !state.failure) { // the first caller to resume settles it for everyone
            if (error.isEmpty())
                state.cache.reset(new AudioCache(instanceDirectory()));
            else
                state.failure = QStringLiteral("audio cache unavailable: ") + error;
        }
    }
    if (state.failure)
        throw std::runtime_error(state.failure->toStdString());
    co_return state.cache.get();
}

// Nothing is shared between calls: two caches on one folder have separate in-flight sets and could
// download the same hash at once.
QCoro::Task<std::unique_ptr<AudioCache>> AudioCache::forDirectory(QString directory)
{
    QFuture<QString> preparing = QtConcurrent::run(prepareFolder, directory);
    const QString error = co_await preparing;
    if (!error.isEmpty())
        throw std::runtime_error(("audio cache unavailable: " + error).toStdString());
    co_return std::unique_ptr<AudioCache>(new AudioCache(std::move(directory)));
}

QCoro::Task<std::optional<QString>> AudioCache::cachedPath(QString blobSha)
{
    const std::optional<QString> hash = hexBlobHash(blobSha);
    if (!hash)
        co_return std::nullopt;
    // The folder and hash are captured by value, so the worker does not touch the cache object.
    QFuture<std::optional<QString>> lookup = QtConcurrent::run([directory = m_directory, hash = *hash] {
        std::optional<QString> found = blob_files::findCached(directory, hash);
        if (found) {
            QFile file(*found);
            // Setting the time needs an open file, and ReadWrite opens it without truncating,
            // which WriteOnly alone would do. The new time moves the file to the end of
            // evictIfNeeded's order.
            if (file.open(QIODevice::ReadWrite)) // a failure to mark the last use is ignored
                file.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime);
        }
        return found;
    });
    co_return co_await lookup;
}

QCoro::Task<> AudioCache::ensureCached(QStringList blobShas, QString httpBase)
{
    QPointer<AudioCache> self(this);
    for (const QString& blobSha : blobShas) {
        const std::optional<QString> hash = hexBlobHash(blobSha);
        // A hash listed twice and not stored is fetched once: the second entry finds the claim of
        // the first.
        if (!hash || m_inFlight.contains(*hash))
            continue;
        m_inFlight.insert(*hash); // no wait between the check and the claim
        QFuture<std::optional<QString>> lookup = QtConcurrent::run(blob_files::findCached, m_directory, *hash);
        const std::optional<QString> stored = co_await lookup;
        if (!self)
            co_return;
        // A stored blob gives its claim back here; otherwise the claim passes to downloadGated,
        // which releases it when the download ends.
        if (stored) {
            m_inFlight.remove(*hash);
            continue;
        }
        startDetached(downloadGated(*hash, httpBase), QStringLiteral("audio cache download"));
    }
}

QCoro::Task<> AudioCache::downloadGated(QString blobSha, QString httpBase)
{
    QPointer<AudioCache> self(this);
    // Several waiters may wake after a single slot was freed, so each checks the count again
    // before taking it.
    while (m_running >= kMaxDownloads) {
        co_await QCoro::sleepFor(kGatePoll);
        if (!self)
            co_return;
    }
    ++m_running; // checked and taken without a wait in between
    try {
        co_await download(blobSha, httpBase);
    } catch (...) {
        // A failed download is the same as an unavailable blob: nothing stored, asked again later.
    }
    // Success and failure both come through here. Skipping either step below would lose a slot for
    // good or keep the hash from being asked for again.
    if (!self)
        co_return;
    --m_running;
    m_inFlight.remove(blobSha);
}

QCoro::Task<> AudioCache::download(QString blobSha, QString httpBase)
{
    QPointer<AudioCache> self(this);
    QNetworkRequest request(blobAddress(httpBase, blobSha));
    // Qt counts this from the last bytes transferred, so a slow download may take longer than 60 s
    // as long as data keeps coming.
    request.setTransferTimeout(kDownloadTimeoutMs);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    std::unique_ptr<QNetworkReply> reply(m_network.get(request));
    QNetworkReply* pending = reply.get();
    co_await pending;
    if (!self)
        co_return;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Only a full 200 reply is stored; another success status, such as 206 with part of the body,
    // is dropped.
    if (reply->error() != QNetworkReply::NoError || status != 200)
        co_return;
    const QByteArray body = reply->readAll();
    if (body.isEmpty())
        co_return;
    const QVariant header = reply->header(QNetworkRequest::ContentTypeHeader);
    const std::optional<QString> contentType =
        header.isValid() ? std::optional(header.toString()) : std::nullopt;
    QFuture<std::optional<QString>> storing = QtConcurrent::run(storeBody, m_directory, blobSha, body, contentType);
    // Waiting for the worker keeps the slot and the claim until the file has its final name, so a
    // second download cannot write the same partial file meanwhile.
    co_await storing;
}

namespace blob_files {

std::optional<QString> findCached(const QString& directory, const QString& hexHash)
{
    for (const char* extension : kExtensions) {
        const QString path = directory + QLatin1Char('/') + hexHash + QLatin1String(extension);
        if (QFileInfo(path).isFile())
            return path;
    }
    return std::nullopt;
}

void migrateLegacyNames(const QString& directory)
{
    const QFileInfoList entries = QDir(directory).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                                                                QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        // A dot means the name already has an extension or is a partial download.
        if (entry.isSymLink() || !entry.isFile() || entry.fileName().contains(QLatin1Char('.')))
            continue;
        const QString path = entry.absoluteFilePath();
        QFile file(path);
        bool moved = false;
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray head = file.read(kHeadBytes);
            file.close();
            // A file "ab12" that starts with "OggS" becomes "ab12.ogg", and unknown content
            // becomes ".mp3". If the target exists the rename fails, and the bare file is deleted
            // below.
            moved = QFile::rename(path, path + fromMagic(head).value_or(QStringLiteral(".mp3")));
        }
        if (!moved)
            QFile::remove(path);
    }
}

void evictIfNeeded(const QString& directory, std::int64_t limit)
{
    struct Stored {
        QString path;
        std::int64_t size;
        QDateTime modified;
    };
    std::vector<Stored> files;
    std::int64_t total = 0;
    const QFileInfoList entries = QDir(directory).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                                                                QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        // Partial files are neither counted nor deleted, since a download may still be writing
        // them.
        if (!entry.isFile() || entry.fileName().endsWith(kPartSuffix))
            continue;
        files.push_back({entry.absoluteFilePath(), entry.size(), entry.lastModified()});
        total += entry.size();
    }
    if (total <= limit)
        return;
    std::sort(files.begin(), files.end(), [](const Stored& a, const Stored& b) { return a.modified < b.modified; });
    // With a limit of 100 and sizes 60, 30 and 40 from oldest to newest, the total of 130 drops to
    // 70 after the first deletion and the loop stops.
    for (const Stored& file : files) {
        if (total <= limit)
            return;
        // A file that cannot be deleted still counts, so the next oldest is tried instead.
        if (QFile::remove(file.path))
            total -= file.size;
    }
}

} // namespace blob_files

} // namespace fc::audio
