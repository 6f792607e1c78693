#include "ui/art/cover_pipeline.h"

#include "util/freed_memory.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <cmath>

namespace fc::ui {

namespace {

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

QString hostKey(const QUrl& url)
{
    return url.scheme() + QStringLiteral("://") + url.host() + QLatin1Char(':')
           + QString::number(url.port(url.scheme() == QLatin1String("https") ? 443 : 80));
}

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
    return kDecodeWidths[std::size(kDecodeWidths) - 1];
}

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

void CoverImageSource::resolve()
{
    if (m_status == Status::loading || m_status == Status::failed || !m_pipeline)
        return;
    if (m_status == Status::ready && !image().isNull())
        return;
    m_status = Status::loading;
    load();
}

QCoro::Task<> CoverImageSource::load()
{
    QPointer<CoverImageSource> self(this);
    QPointer<CoverImagePipeline> pipeline = m_pipeline;
    const QUrl url = fetchUrl();
    const int width = m_width;
    std::optional<QByteArray> bytes = co_await pipeline->fetch(url);
    QImage image;
    if (bytes && !bytes->isEmpty()) {
        QFuture<QImage> decoding = QtConcurrent::run(decodeScaled, *bytes, width);
        image = co_await decoding;
    }
    if (!self || !pipeline)
        co_return;
    if (image.isNull()) {
        m_status = Status::failed;
        emit failed();
        co_return;
    }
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

CoverImagePipeline::CoverImagePipeline(QNetworkAccessManager* network, QObject* parent)
    : QObject(parent)
    , m_network(network)
{
}

CoverImagePipeline::~CoverImagePipeline() = default;

std::shared_ptr<CoverImageSource> CoverImagePipeline::coverImageProvider(const QString& address, int width)
{
    const QString key = address + QLatin1Char('@') + QString::number(width);
    if (const auto it = m_sources.find(key); it != m_sources.end()) {
        m_sourceOrder.splice(m_sourceOrder.begin(), m_sourceOrder, it->second);
        return it->second->second;
    }
    while (m_sources.size() >= coverProviderCacheLimit) {
        m_sources.erase(m_sourceOrder.back().first);
        m_sourceOrder.pop_back();
    }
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

// Waits for a place among the fetches to one host; the fetch that ends hands its place over.
struct CoverImagePipeline::HostTurn {
    std::deque<std::coroutine_handle<>>* queue;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) { queue->push_back(waiting); }
    void await_resume() const noexcept {}
};

QCoro::Task<std::optional<QByteArray>> CoverImagePipeline::fetch(QUrl url)
{
    QPointer<CoverImagePipeline> self(this);
    const QString host = hostKey(url);
    const bool full = m_running[host] >= kFetchesPerHost;
    if (!full)
        ++m_running[host];
    HostTurn turn{&m_waiting[host]};
    if (full)
        co_await turn; // resumed holding the place of a fetch that ended
    Download download;
    try {
        download = co_await this->download(url);
    } catch (...) {
        download = {}; // a request that could not be made fails like any other
    }
    if (!self)
        co_return std::nullopt;
    // The place goes to the next fetch waiting for this host, resumed on the next turn of the
    // event loop (the pipeline gone by then, it never is); else it is free.
    auto& waiting = m_waiting[host];
    if (!waiting.empty()) {
        const std::coroutine_handle<> next = waiting.front();
        waiting.pop_front();
        QMetaObject::invokeMethod(this, [next] { next.resume(); }, Qt::QueuedConnection);
    } else {
        m_waiting.erase(host);
        if (--m_running[host] <= 0)
            m_running.erase(host);
    }
    if (!download.ok()) {
        // What a stopped download held goes back to the system once the burst is over.
        if (download.outcome != Download::Outcome::failed)
            releaseFreedMemorySoon();
        co_return std::nullopt; // the fallback stays in place
    }
    co_return std::move(download.body);
}

QCoro::Task<Download> CoverImagePipeline::download(const QUrl& url)
{
    const DownloadLimits limits{.maxBytes = kMaxPictureBytes, .deadline = kFetchDeadline};
    std::optional<ApiClient> client = m_serverClient ? m_serverClient() : std::nullopt;
    if (client && sameServer(url, client->baseUrl()))
        co_return co_await client->download(url, limits);
    QNetworkAccessManager* network = m_network ? m_network.data() : ApiClient::sharedNetwork();
    if (!network)
        co_return Download{}; // the application is ending
    if (!m_scheduler) {
        if (!m_ownScheduler)
            m_ownScheduler = std::make_unique<SystemScheduler>();
        m_scheduler = m_ownScheduler.get();
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    co_return co_await boundedGet(network, *m_scheduler, std::move(request), limits);
}

} // namespace fc::ui
