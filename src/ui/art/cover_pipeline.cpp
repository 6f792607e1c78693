#include "ui/art/cover_pipeline.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcoronetworkreply.h>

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

QCoro::Task<std::optional<QByteArray>> CoverImagePipeline::fetch(QUrl url)
{
    std::optional<ApiClient> client = m_serverClient ? m_serverClient() : std::nullopt;
    if (client && sameServer(url, client->baseUrl())) {
        try {
            const ApiResponse response = co_await client->get(url, kFetchTimeout);
            if (response.status != 200)
                co_return std::nullopt;
            co_return response.body;
        } catch (...) {
            co_return std::nullopt; // a failed or timed-out fetch leaves the fallback in place
        }
    }
    QNetworkAccessManager* network = m_network ? m_network.data() : ApiClient::sharedNetwork();
    if (!network)
        co_return std::nullopt; // the application is ending
    QNetworkRequest request(url);
    request.setTransferTimeout(int(kFetchTimeout.count()));
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    std::unique_ptr<QNetworkReply> reply(network->get(request));
    QNetworkReply* pending = reply.get();
    co_await pending;
    if (reply->error() != QNetworkReply::NoError
        || reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        co_return std::nullopt;
    co_return reply->readAll();
}

} // namespace fc::ui
