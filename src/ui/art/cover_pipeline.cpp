/*
 * Turns cover addresses into decoded pictures, sharing the work between all covers that ask for
 * the same address and width. A source's resolve() starts a coroutine that waits for a place at
 * the host, downloads, decodes on a worker, stores the pixels in the pipeline's cache and then
 * signals. The pipeline's maps and counters have no locks: only decodeScaled runs elsewhere, and
 * it works on its own arguments. Coroutines can outlast the objects that started them, so they
 * hold guarded pointers and test them after waiting.
 */
#include "ui/art/cover_pipeline.h"

#include "services/rest/direct_download.h"
#include "util/freed_memory.h"

#include <QBuffer>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <cmath>

namespace fc::ui {

namespace {

// Must stay in ascending order: coverDecodeBucket takes the first width that is large enough and
// uses the last as its ceiling.
constexpr int kDecodeWidths[] = {80, 160, 320, 640, 1024};

// Decodes on a worker: scaled down to fit width × width, keeping the aspect ratio, never enlarged.
QImage decodeScaled(const QByteArray& bytes, int width)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // A small file can describe a huge picture: one that would take more memory than this to
    // decode is refused instead.
    reader.setAllocationLimit(CoverImagePipeline::kDecodeLimitMb);
    // The size comes from the picture's header, so the reader can be told to scale before any
    // pixels are decoded. At width 320, a 3000 × 2000 picture is read as 320 × 213.
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > width || size.height() > width))
        reader.setScaledSize(size.scaled(width, width, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull())
        return {};
    if (image.width() > width || image.height() > width) // formats without scaled reading
        image = image.scaled(width, width, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Default ports are filled in, so an https address without a port and one naming 443 count as one
// host and share its places.
QString hostKey(const QUrl& url)
{
    return url.scheme() + QStringLiteral("://") + url.host() + QLatin1Char(':')
           + QString::number(url.port(url.scheme() == QLatin1String("https") ? 443 : 80));
}

// Decides whether the session's client is used, so scheme, host and port must all match; a
// different port on the same host is another server.
bool sameServer(const QUrl& url, const QString& base)
{
    const QUrl server(base);
    return server.isValid() && url.scheme() == server.scheme() && url.host() == server.host()
           && url.port(url.scheme() == QLatin1String("https") ? 443 : 80)
                  == server.port(server.scheme() == QLatin1String("https") ? 443 : 80);
}

} // namespace

std::optional<QString> resolveCoverUrl(const std::optional<QString>& address, const std::optional<QString>& base)
{
    if (!address || address->isEmpty())
        return std::nullopt;
    if (address->startsWith(QLatin1String("http://")) || address->startsWith(QLatin1String("https://")))
        return address;
    if (base && !base->isEmpty())
        return *base + *address;
    return std::nullopt;
}

int coverDecodeBucket(double size, double devicePixelRatio)
{
    const double c = std::ceil(size * devicePixelRatio);
    for (const int width : kDecodeWidths) {
        if (width >= c)
            return width;
    }
    // Beyond the largest width the picture is enlarged when drawn instead.
    return kDecodeWidths[std::size(kDecodeWidths) - 1];
}

// At width 320, "/api/blobs/7/cover" gains "?w=320", and the same address ending in "?v=2" gains
// "&w=320".
QString withServerWidth(const QString& address, int width)
{
    if (!address.contains(QLatin1String("/api/blobs/")) || !address.contains(QLatin1String("/cover")))
        return address;
    return address + (address.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?'))
           + QStringLiteral("w=") + QString::number(width);
}

// ---- source -------------------------------------------------------------------------------------

CoverImageSource::CoverImageSource(CoverImagePipeline& pipeline, QString address, int width)
    : m_pipeline(&pipeline)
    , m_address(std::move(address))
    , m_width(width)
    , m_key(m_address + QLatin1Char('@') + QString::number(width))
{
}

QUrl CoverImageSource::fetchUrl() const { return QUrl(withServerWidth(m_address, m_width)); }

QImage CoverImageSource::image() const { return m_pipeline ? m_pipeline->decoded(m_key) : QImage(); }

// A ready source whose pixels have been evicted loads again. A failed one stays failed for as long
// as the object lives, so repeated requests for a broken address cause no new fetches.
void CoverImageSource::resolve()
{
    if (m_status == Status::loading || m_status == Status::failed || !m_pipeline)
        return;
    if (m_status == Status::ready && !image().isNull())
        return;
    // Set before load() starts, so another resolve() during the fetch returns early. want() also
    // comes first, so the source has its turn before it can join a queue.
    m_status = Status::loading;
    want();
    load();
}

void CoverImageSource::want()
{
    if (m_pipeline)
        m_wantedTurn = m_pipeline->wantTurn();
}

// Runs inside resolve() up to its first suspension and then carries on by itself; the result is
// reported through the status and signals, not the returned task.
QCoro::Task<> CoverImageSource::load()
{
    QPointer<CoverImageSource> self(this);
    QPointer<CoverImagePipeline> pipeline = m_pipeline;
    // Whatever is needed after the first wait is copied into locals, because the source may be
    // gone by then.
    const QUrl url = fetchUrl();
    const int width = m_width;
    std::optional<QByteArray> bytes = co_await pipeline->fetch(self, url);
    QImage image;
    if (bytes && !bytes->isEmpty()) {
        // The worker gets its own QByteArray and a plain width, so it never touches this object.
        QFuture<QImage> decoding = QtConcurrent::run(decodeScaled, *bytes, width);
        image = co_await decoding;
    }
    // Either object may have died during the waits; no member may be used before this check.
    if (!self || !pipeline)
        co_return;
    if (image.isNull()) {
        m_status = Status::failed;
        emit failed();
        co_return;
    }
    // Stored before the signal, since listeners read the picture back through image() while
    // handling it.
    pipeline->storeDecoded(m_key, image);
    m_status = Status::ready;
    emit loaded();
}

// ---- pipeline -----------------------------------------------------------------------------------

CoverImagePipeline& CoverImagePipeline::shared()
{
    static CoverImagePipeline* pipeline = new CoverImagePipeline; // lives as long as the process
    return *pipeline;
}

CoverImagePipeline::CoverImagePipeline(QObject* parent) : QObject(parent) {}

CoverImagePipeline::~CoverImagePipeline() = default;

std::shared_ptr<CoverImageSource> CoverImagePipeline::coverImageProvider(const QString& address, int width)
{
    const QString key = address + QLatin1Char('@') + QString::number(width);
    if (const auto it = m_sources.find(key); it != m_sources.end()) {
        // splice moves the node without copying it, so the iterator kept in the map stays valid.
        m_sourceOrder.splice(m_sourceOrder.begin(), m_sourceOrder, it->second);
        return it->second->second;
    }
    // Eviction only drops the pipeline's reference: a cover still holding the source keeps it
    // alive, and a later request for that key creates a second object.
    while (m_sources.size() >= coverProviderCacheLimit) {
        m_sources.erase(m_sourceOrder.back().first);
        m_sourceOrder.pop_back();
    }
    // Deletion is left to the event loop, so dropping the last reference from a slot doesn't
    // destroy the source while it is still emitting.
    std::shared_ptr<CoverImageSource> source(new CoverImageSource(*this, address, width),
                                             [](CoverImageSource* s) { s->deleteLater(); });
    m_sourceOrder.emplace_front(key, source);
    m_sources.emplace(key, m_sourceOrder.begin());
    return source;
}

void CoverImagePipeline::configureCoverImageCache()
{
    m_decodedCountLimit = kDecodedCountLimit;
    m_decodedByteLimit = kDecodedByteLimit;
}

QImage CoverImagePipeline::decoded(const QString& key) const
{
    const auto it = m_images.find(key);
    return it == m_images.end() ? QImage() : it->second->second;
}

// Keeps list, map and byte count in step. An entry with the same key is removed first, so its
// bytes are not counted twice.
void CoverImagePipeline::storeDecoded(const QString& key, const QImage& image)
{
    if (const auto it = m_images.find(key); it != m_images.end()) {
        m_decodedBytes -= it->second->second.sizeInBytes();
        m_imageOrder.erase(it->second);
        m_images.erase(it);
    }
    m_imageOrder.emplace_front(key, image);
    m_images.emplace(key, m_imageOrder.begin());
    m_decodedBytes += image.sizeInBytes();
    // Either limit causes eviction from the back, but the newest picture stays even if it alone
    // exceeds the byte limit; otherwise its loaded signal would announce a picture that is no
    // longer there.
    while (m_imageOrder.size() > 1
           && (m_imageOrder.size() > m_decodedCountLimit || m_decodedBytes > m_decodedByteLimit)) {
        m_decodedBytes -= m_imageOrder.back().second.sizeInBytes();
        m_images.erase(m_imageOrder.back().first);
        m_imageOrder.pop_back();
    }
}

int CoverImagePipeline::fetchesTo(const QUrl& url) const
{
    const auto found = m_running.find(hostKey(url));
    return found == m_running.end() ? 0 : found->second;
}

int CoverImagePipeline::fetchesWaitingFor(const QUrl& url) const
{
    const auto found = m_waiting.find(hostKey(url));
    return found == m_waiting.end() ? 0 : int(found->second.size());
}

// The count is raised before it is returned, so real turns start at 1 and 0 ranks below them. If
// one list paint gets turn 7, covers wanted after the queued reset has run get 8.
quint64 CoverImagePipeline::wantTurn()
{
    // Everything wanted before the event loop turns (one paint of a list) shares one turn.
    if (!m_turnOpen) {
        m_turnOpen = true;
        ++m_turn;
        QMetaObject::invokeMethod(this, [this] { m_turnOpen = false; }, Qt::QueuedConnection);
    }
    return m_turn;
}

// Waits for a place among the fetches to one host; the fetch that ends hands its place over.
struct CoverImagePipeline::HostTurn {
    CoverImagePipeline* pipeline;
    QString host;
    QPointer<CoverImageSource> source;
    // Suspends without looking at the count: fetch() has already found the host full.
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        pipeline->m_waiting[host].push_back(Waiting{waiting, source, ++pipeline->m_waitOrder});
    }
    void await_resume() const noexcept {}
};

// When a fetch is waiting, the running count is left alone because the place changes hands. With 4
// running and 2 waiting, one ending leaves 4 running and 1 waiting; only with an empty queue does
// the count fall to 3.
void CoverImagePipeline::passPlace(const QString& host)
{
    const auto found = m_waiting.find(host);
    if (found == m_waiting.end() || found->second.empty()) {
        if (found != m_waiting.end())
            m_waiting.erase(found);
        // Entries that reach zero are removed, so the map holds no idle hosts.
        if (--m_running[host] <= 0)
            m_running.erase(host);
        return;
    }
    // The cover wanted last goes first (a source gone by now last: it only passes the place on).
    std::vector<Waiting>& waiting = found->second;
    // The turn is read from the source now, not when it joined the queue, so a cover painted again
    // while waiting moves ahead.
    const auto turnOf = [](const Waiting& w) { return w.source ? w.source->m_wantedTurn : 0; };
    auto next = waiting.begin();
    for (auto it = waiting.begin(); it != waiting.end(); ++it) {
        // With turns 5, 8 and 8, one of the two 8s goes, and of those the one with the lower
        // `order`, which began waiting first.
        if (turnOf(*it) > turnOf(*next) || (turnOf(*it) == turnOf(*next) && it->order < next->order))
            next = it;
    }
    // Copied out first, because the erase invalidates `next`.
    const std::coroutine_handle<> resumed = next->fetch;
    waiting.erase(next);
    // Resumed on the next turn of the event loop (the pipeline gone by then, it never is).
    QMetaObject::invokeMethod(this, [resumed] { resumed.resume(); }, Qt::QueuedConnection);
}

// Holds one place at the host from here until passPlace(), whether it was free at once or handed
// over.
QCoro::Task<std::optional<QByteArray>> CoverImagePipeline::fetch(QPointer<CoverImageSource> source, QUrl url)
{
    QPointer<CoverImagePipeline> self(this);
    const QString host = hostKey(url);
    // Decided once, before any wait. A fetch that finds a free place counts itself; one that has
    // to wait doesn't, since the place it is handed is already counted.
    const bool full = m_running[host] >= kFetchesPerHost;
    if (!full)
        ++m_running[host];
    HostTurn turn{this, host, source}; // named: GCC destroys a temporary awaited in a branch twice
    if (full)
        co_await turn; // resumed holding the place of a fetch that ended
    Download download;
    if (source) { // nobody wants a picture whose source is gone
        try {
            download = co_await this->download(url);
        } catch (...) {
            download = {}; // a request that could not be made fails like any other
        }
    }
    if (!self)
        co_return std::nullopt;
    // Given back before the result is examined, so success, failure and a skipped download all
    // release the place. A path that missed this call would leave the host one place short for
    // good.
    passPlace(host);
    if (!download.ok()) {
        // What a stopped download held goes back to the system once the burst is over.
        if (download.outcome != Download::Outcome::failed)
            releaseFreedMemorySoon();
        co_return std::nullopt; // the fallback stays in place
    }
    co_return std::move(download.body);
}

// The client is asked for on every download, so a sign-in or sign-out applies from the next fetch
// on.
QCoro::Task<Download> CoverImagePipeline::download(const QUrl& url)
{
    const DownloadLimits limits{.maxBytes = kMaxPictureBytes,
                                .deadline = kFetchDeadline,
                                .firstByte = kFirstByteDeadline,
                                .maxHeaderBytes = kMaxHeaderBytes};
    std::optional<ApiClient> client = m_serverClient ? m_serverClient() : std::nullopt;
    if (client && sameServer(url, client->baseUrl()))
        co_return co_await client->download(url, limits);
    // The system scheduler is created at the first direct fetch that finds none set, then kept for
    // later ones.
    if (!m_scheduler) {
        if (!m_ownScheduler)
            m_ownScheduler = std::make_unique<SystemScheduler>();
        m_scheduler = m_ownScheduler.get();
    }
    co_return co_await directGet(*m_scheduler, url, limits);
}

} // namespace fc::ui
