/*
 * Keeps file contents under their SHA-256 text, in memory or, when a folder is set, as one file
 * per hash, and serves them to GET requests below "/api/blobs/". A request is split by its path:
 * one segment returns the bytes, whole or as a single range, and a further "peaks" segment returns
 * a loudness outline. Reads go through read(), which hides where the bytes live. A small WAV
 * header parser supplies both the duration and the sample positions for the peaks, which are
 * cached per hash.
 */
#include "peer/store/blob_store.h"

#include "protocol/json_fields.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace fc::test {

namespace {

using protocol::Json;

PeerHttpAnswer notFound()
{
    return PeerHttpAnswer::json(404, R"({"message":"Not found"})");
}

// Upper-case digits are refused, matching the lower-case text hashOf() produces. In folder mode
// this test also keeps separators and dots in a requested name from reaching the file lookup.
bool isHash(const QString& text)
{
    if (text.size() != 64)
        return false;
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
    });
}

// Sizes and offsets are in bytes; `blockAlign` is the size of one frame, a sample for each
// channel. A `dataOffset` of 0 means no data chunk was found, since a real one starts at 20 or
// later (12 bytes of file header plus 8 of chunk header).
struct WavLayout {
    int format = 0;
    int channels = 0;
    int rate = 0;
    int bits = 0;
    int blockAlign = 0;
    qsizetype dataOffset = 0;
    qsizetype dataSize = 0;
};

// The layout of a WAV file whose header reads: a format chunk (PCM, float or extensible) with its
// channels, rate and frame size, and a data chunk of at least one frame that ends within the file;
// none for anything else (a header cut short, no channels, a length past the end).
std::optional<WavLayout> wavLayout(const QByteArray& bytes)
{
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return std::nullopt;
    WavLayout layout;
    bool format = false;
    // 64 bits wide, because a chunk can claim almost 4 GiB and the sums below must not overflow.
    qint64 at = 12;
    while (at + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(at, 4);
        const qint64 size = qFromLittleEndian<quint32>(bytes.constData() + at + 4);
        const char* body = bytes.constData() + at + 8;
        // One chunk that claims more than the file holds rejects the whole file, even if it is
        // neither format nor data.
        if (at + 8 + size > bytes.size())
            return std::nullopt;
        if (id == "fmt " && size >= 16) {
            format = true;
            layout.format = qFromLittleEndian<quint16>(body);
            layout.channels = qFromLittleEndian<quint16>(body + 2);
            // Capped so that a huge unsigned rate cannot turn negative as an int.
            layout.rate = static_cast<int>(std::min<quint32>(qFromLittleEndian<quint32>(body + 4), INT32_MAX));
            layout.blockAlign = qFromLittleEndian<quint16>(body + 12);
            layout.bits = qFromLittleEndian<quint16>(body + 14);
        } else if (id == "data") {
            // The walk ends at the first data chunk, so a format chunk must come before it; one
            // that follows is never seen and the file is rejected.
            layout.dataOffset = at + 8;
            layout.dataSize = size;
            break;
        }
        // Chunks start on even offsets, so an odd size is followed by a pad byte: a 5-byte chunk
        // at 12 puts the next one at 12 + 8 + 5 + 1 = 26.
        at += 8 + size + (size % 2);
    }
    const bool known = layout.format == 1 || layout.format == 3 || layout.format == 0xFFFE;
    if (!format || !known || layout.channels < 1 || layout.rate < 1 || layout.blockAlign < 1 || layout.dataOffset == 0
        || layout.dataSize < layout.blockAlign)
        return std::nullopt;
    return layout;
}

// A single byte range of "Range: bytes=..." over a file of `size` bytes: (first, last), none when
// the header asks for no single range the server serves (then the whole file goes out), or
// (-1, -1) when it lies past the end.
std::optional<std::pair<qint64, qint64>> byteRange(const QByteArray& header, qint64 size)
{
    const QByteArray spec = header.trimmed();
    if (!spec.startsWith("bytes=") || spec.contains(','))
        return std::nullopt;
    const QByteArray range = spec.mid(6).trimmed();
    const qsizetype dash = range.indexOf('-');
    if (dash < 0)
        return std::nullopt;
    bool firstOk = false;
    bool lastOk = false;
    const QByteArray firstText = range.left(dash).trimmed();
    const QByteArray lastText = range.mid(dash + 1).trimmed();
    // For 100 bytes, "bytes=-30" gives (70, 99), and "bytes=-500" is clamped to (0, 99). A suffix
    // of 0 counts as no range.
    if (firstText.isEmpty()) { // the last n bytes
        const qint64 suffix = lastText.toLongLong(&lastOk);
        if (!lastOk || suffix <= 0)
            return std::nullopt;
        if (size == 0)
            return std::pair<qint64, qint64>{-1, -1};
        return std::pair<qint64, qint64>{std::max<qint64>(0, size - suffix), size - 1};
    }
    const qint64 first = firstText.toLongLong(&firstOk);
    // An open end becomes the largest number and is cut to the file below: for 100 bytes,
    // "bytes=90-" gives (90, 99), "bytes=100-" gives (-1, -1), and the reversed "bytes=50-20"
    // gives none.
    const qint64 last = lastText.isEmpty() ? std::numeric_limits<qint64>::max() : lastText.toLongLong(&lastOk);
    if (!firstOk || (!lastText.isEmpty() && !lastOk) || first < 0 || last < first)
        return std::nullopt;
    if (first >= size)
        return std::pair<qint64, qint64>{-1, -1};
    return std::pair<qint64, qint64>{first, std::min(last, size - 1)};
}

} // namespace

PeerBlobStore::PeerBlobStore(QObject* parent)
    : QObject(parent)
{
}

void PeerBlobStore::serveOver(PeerHttpServer& http)
{
    // The route holds a bare pointer to this store, so the store must live as long as `http` can
    // call it.
    http.addRouteFamily([this](const PeerHttpRequest& request) { return answer(request); });
}

std::string PeerBlobStore::hashOf(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
}

QByteArray PeerBlobStore::mediaType(const QByteArray& head)
{
    if (head.startsWith("RIFF") && head.mid(8, 4) == "WAVE")
        return "audio/wav";
    // An MPEG frame without a tag opens with eleven set bits: 0xFF, then a byte whose top three
    // bits are set, as in 0xFB & 0xE0 == 0xE0.
    if (head.startsWith("ID3") || (head.size() >= 2 && uchar(head[0]) == 0xFF && (uchar(head[1]) & 0xE0) == 0xE0))
        return "audio/mpeg";
    if (head.startsWith("fLaC"))
        return "audio/flac";
    if (head.startsWith("OggS"))
        return "audio/ogg";
    if (head.mid(4, 4) == "ftyp")
        return "audio/mp4";
    return "application/octet-stream";
}

std::optional<std::int64_t> PeerBlobStore::wavDurationMs(const QByteArray& bytes)
{
    const auto layout = wavLayout(bytes);
    if (!layout)
        return std::nullopt;
    // wavLayout() guarantees that both divisors are at least 1. 88200 data bytes at 4 per frame
    // are 22050 frames, which at 44100 per second make 500 ms; multiplying before dividing keeps
    // the milliseconds.
    const qint64 frames = layout->dataSize / layout->blockAlign;
    return frames * 1000 / layout->rate;
}

QString PeerBlobStore::pathOf(const std::string& sha) const
{
    // Needs a folder to be set; callers test `m_folder` first.
    return QDir(*m_folder).filePath(QString::fromStdString(sha));
}

// Storing a hash that is already there writes nothing, keeps the first bytes and still succeeds.
// None means the folder write failed.
std::optional<std::string> PeerBlobStore::put(const QByteArray& bytes, const std::string& sha)
{
    if (contains(sha))
        return sha;
    if (!m_folder) {
        m_memory[sha] = bytes;
        return sha;
    }
    // Written aside and renamed, so a file under its hash is always whole.
    const QString path = pathOf(sha);
    QFile file(path + QStringLiteral(".part"));
    // A short write counts as a failure, and the partial file is then removed.
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
    file.close();
    if (!written || !file.rename(path)) {
        file.remove();
        return std::nullopt;
    }
    return sha;
}

// Memory accepts any text as a key, while a folder finds nothing under a name that is not a hash.
bool PeerBlobStore::contains(const std::string& sha) const
{
    if (!m_folder)
        return m_memory.contains(sha);
    return isHash(QString::fromStdString(sha)) && QFile::exists(pathOf(sha));
}

std::size_t PeerBlobStore::count() const
{
    if (!m_folder)
        return m_memory.size();
    return static_cast<std::size_t>(QDir(*m_folder).entryList(QDir::Files).size());
}

std::optional<qint64> PeerBlobStore::sizeOf(const std::string& sha) const
{
    if (!m_folder) {
        const auto it = m_memory.find(sha);
        return it == m_memory.end() ? std::nullopt : std::optional<qint64>(it->second.size());
    }
    if (!contains(sha))
        return std::nullopt;
    return QFile(pathOf(sha)).size();
}

// A negative length reads to the end. A length beyond the end yields the bytes there are, not
// none.
std::optional<QByteArray> PeerBlobStore::read(const std::string& sha, qint64 offset, qint64 length) const
{
    if (!m_folder) {
        const auto it = m_memory.find(sha);
        if (it == m_memory.end())
            return std::nullopt;
        return it->second.mid(offset, length < 0 ? -1 : length);
    }
    if (!contains(sha))
        return std::nullopt;
    QFile file(pathOf(sha));
    if (!file.open(QIODevice::ReadOnly) || !file.seek(offset))
        return std::nullopt;
    return length < 0 ? file.readAll() : file.read(length);
}

std::optional<QByteArray> PeerBlobStore::bytes(const std::string& sha) const
{
    return read(sha, 0, -1);
}

// None means the path does not belong to this family. A matching path with a malformed or unknown
// hash is answered here with a 404 instead.
std::optional<PeerHttpAnswer> PeerBlobStore::answer(const PeerHttpRequest& request)
{
    if (request.method != "GET" || !request.rawPath.startsWith("/api/blobs/"))
        return std::nullopt;
    // 11 is the length of "/api/blobs/".
    const QList<QByteArray> segments = request.rawPath.mid(11).split('/');
    if (segments.size() == 1)
        return file(request, segments[0].toStdString());
    if (segments.size() == 2 && segments[1] == "peaks")
        return peaks(segments[0].toStdString());
    return std::nullopt;
}

PeerHttpAnswer PeerBlobStore::file(const PeerHttpRequest& request, const std::string& sha) const
{
    const std::optional<qint64> size = isHash(QString::fromStdString(sha)) ? sizeOf(sha) : std::nullopt;
    if (!size)
        return notFound();
    // Always taken from the start of the file, so a range from its middle gets the same type as
    // the whole. The signatures tested end by byte 12, so 16 bytes suffice.
    const std::optional<QByteArray> head = read(sha, 0, 16);
    const QByteArray type = mediaType(head.value_or(QByteArray()));
    const auto range = request.hasHeader("Range") ? byteRange(request.header("Range"), *size) : std::nullopt;
    if (range && range->first < 0) {
        PeerHttpAnswer refused = PeerHttpAnswer::json(416, R"({"message":"The range lies past the end of the file."})");
        refused.headers.emplaceBack("Content-Range", "bytes */" + QByteArray::number(*size));
        return refused;
    }
    const bool partial = range.has_value();
    // For an empty file `last` is -1 and the length below becomes 0, which reads nothing; a
    // negative length would mean "to the end".
    const auto [first, last] = range.value_or(std::pair<qint64, qint64>{0, *size - 1});
    std::optional<QByteArray> body = read(sha, first, last - first + 1);
    if (!body)
        return notFound();
    PeerHttpAnswer answer{.status = partial ? 206 : 200, .body = std::move(*body), .headers = {{"Content-Type", type}}};
    answer.headers.emplaceBack("Accept-Ranges", "bytes");
    if (partial)
        answer.headers.emplaceBack("Content-Range", "bytes " + QByteArray::number(first) + '-' + QByteArray::number(last) + '/'
                                                        + QByteArray::number(*size));
    return answer;
}

PeerHttpAnswer PeerBlobStore::peaks(const std::string& sha)
{
    // Bytes under a hash do not change, so a cached result needs no expiry. Failures are not
    // cached, which lets a file stored later still get its peaks.
    auto cached = m_peaks.find(sha);
    if (cached == m_peaks.end()) {
        const std::optional<QByteArray> stored = isHash(QString::fromStdString(sha)) ? bytes(sha) : std::nullopt;
        const auto layout = stored ? wavLayout(*stored) : std::nullopt;
        // Peaks are read from 16-bit PCM.
        if (!layout || layout->format != 1 || layout->bits != 16 || layout->blockAlign != 2 * layout->channels)
            return PeerHttpAnswer::json(404, R"({"message":"No peaks for this file."})");
        const qsizetype frames = layout->dataSize / layout->blockAlign;
        std::vector<int> values(kPeakCount, 0);
        for (qsizetype frame = 0; frame < frames; ++frame) {
            // Reads the first channel only; the step of 2 * channels bytes skips the others.
            const auto sample = qFromLittleEndian<qint16>(stored->constData() + layout->dataOffset + frame * 2 * layout->channels);
            // Spreads the frames evenly over the peaks. `frame` stays below `frames`, so the index
            // stays below the count. With 4 frames and 8 peaks, 0, 2, 4 and 6 are filled and the
            // rest stay 0.
            int& peak = values[static_cast<std::size_t>(frame * kPeakCount / frames)];
            // Scales to 0..100: 16384 gives 50, 32767 gives 99 and -32768 gives 100. The sample is
            // widened to int first because 32768 does not fit in 16 signed bits.
            peak = std::max(peak, std::abs(int(sample)) * 100 / 32768);
        }
        cached = m_peaks.emplace(sha, std::move(values)).first;
    }
    Json list = Json::array();
    for (const int value : cached->second)
        list.push_back(value);
    Json body = Json::object();
    body["peaks"] = std::move(list);
    return PeerHttpAnswer::json(200, QByteArray::fromStdString(protocol::field::dump(body)));
}

} // namespace fc::test
