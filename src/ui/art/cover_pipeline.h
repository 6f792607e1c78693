#pragma once
// Where cover pictures come from: addresses resolved against the server, the few widths pictures
// are decoded at, the image sources (one per address and width, kept in a bounded LRU map so a
// long library cannot grow it) and the decoded-image cache they share.
//
// Pictures are fetched through the process-wide HTTP client and decoded on a worker thread; the
// results come back on the UI thread. Addresses on the session's own server are fetched by the
// session's REST client, with its credentials; any other address (a streaming service's picture)
// is fetched without them, so a session token never leaves its server.
//
// A picture's host is outside the client's control, so every fetch is bounded: at most 8 MiB
// (announced or received), at most 20 s from the request however the bytes trickle in, stopped
// when no byte of the picture came within 5 s of the request or its headers run past 64 KiB, and
// at most four fetches at a time to one host, which leaves the HTTP client's other connections to
// that host (the session's server often) for everything else. A stopped fetch counts as failed:
// the fallback art stays, its place goes to the next, and the memory it held goes back to the
// system. Pictures from other hosts are fetched on connections of their own (directGet), so a
// host that never ends its headers holds nothing but its own fetches.
//
// The fetches waiting for a place go in the order their covers were last wanted on screen (drawn,
// or first asked for): what is on screen now before what was scrolled away; covers wanted in the
// same turn of the event loop in the order they asked.

#include "services/rest/api_client.h"
#include "services/rest/bounded_download.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace fc::ui {

// A stored picture address made absolute: none for a missing or empty address; an address that
// begins with "http://" or "https://" as it is; otherwise the base and the address joined as they
// are when a base is given, else none.
std::optional<QString> resolveCoverUrl(const std::optional<QString>& address, const std::optional<QString>& base);

// The decode width of a cover shown at `size` logical pixels: the first of 80, 160, 320, 640 and
// 1024 that holds ceil(size × ratio) device pixels, else 1024.
int coverDecodeBucket(double size, double devicePixelRatio);

// A server blob cover ("/api/blobs/" and "/cover" in it) asks the server for that width ("w="
// after "?" or "&"); any other address is unchanged.
QString withServerWidth(const QString& address, int width);

class CoverImagePipeline;

// One picture at one decode width. It fetches and decodes when first resolved; the pixels live in
// the pipeline's decoded-image cache, so the same source shown by many rows costs one decode.
class CoverImageSource final : public QObject {
    Q_OBJECT
public:
    enum class Status { idle, loading, ready, failed };

    const QString& address() const { return m_address; }
    int width() const { return m_width; }
    const QString& key() const { return m_key; }
    // The address asked of the server (with its width for server blob covers).
    QUrl fetchUrl() const;
    Status status() const { return m_status; }
    // The decoded picture while the cache holds it; null otherwise.
    QImage image() const;
    // Starts loading unless the picture is cached, already loading, or failed before.
    void resolve();
    // Marks the picture as wanted on screen now: while it waits for a place, it goes before those
    // wanted earlier.
    void want();

signals:
    void loaded();
    void failed();

private:
    friend class CoverImagePipeline;
    CoverImageSource(CoverImagePipeline& pipeline, QString address, int width);
    QCoro::Task<> load();

    QPointer<CoverImagePipeline> m_pipeline;
    QString m_address;
    int m_width;
    QString m_key;
    Status m_status = Status::idle;
    quint64 m_wantedTurn = 0;
};

class CoverImagePipeline final : public QObject {
    Q_OBJECT
public:
    static constexpr std::size_t coverProviderCacheLimit = 4096;
    static constexpr std::size_t kDecodedCountLimit = 4096;
    static constexpr qint64 kDecodedByteLimit = 256LL * 1024 * 1024;
    // Limits of the decoded-image cache until configureCoverImageCache() raises them.
    static constexpr std::size_t kDefaultDecodedCount = 1000;
    static constexpr qint64 kDefaultDecodedBytes = 100LL * 1024 * 1024;
    static constexpr qint64 kMaxPictureBytes = 8LL * 1024 * 1024;
    static constexpr std::chrono::milliseconds kFetchDeadline{20'000};
    static constexpr std::chrono::milliseconds kFirstByteDeadline{5'000};
    static constexpr qint64 kMaxHeaderBytes = 64 * 1024;
    static constexpr int kFetchesPerHost = 4;
    // A picture that would take more than this to decode is not decoded.
    static constexpr int kDecodeLimitMb = 64;

    // The REST client of the current session (none while nobody is signed in).
    using ServerClient = std::function<std::optional<ApiClient>()>;

    // The pipeline of the process, which the cover widgets use unless given another.
    static CoverImagePipeline& shared();

    explicit CoverImagePipeline(QObject* parent = nullptr);
    ~CoverImagePipeline() override;

    void setServerClient(ServerClient client) { m_serverClient = std::move(client); }
    // The time the deadlines of fetches from other hosts run on (a system timer unless given; the
    // session's server's fetches run on its REST client's). Must outlive the fetches.
    void setScheduler(Scheduler* scheduler) { m_scheduler = scheduler; }
    Scheduler* scheduler() const { return m_scheduler == m_ownScheduler.get() ? nullptr : m_scheduler; }
    // Fetches running now to the host of `url` (scheme, host and port), and those waiting for a place.
    int fetchesTo(const QUrl& url) const;
    int fetchesWaitingFor(const QUrl& url) const;

    // The source of an absolute address at a decode width: the same object for the same pair while
    // it stays among the 4,096 most recently asked.
    std::shared_ptr<CoverImageSource> coverImageProvider(const QString& address, int width);
    std::size_t sourceCount() const { return m_sources.size(); }

    // Sets the decoded-image cache to 4,096 pictures and 256 MiB; again changes nothing.
    void configureCoverImageCache();
    std::size_t decodedCountLimit() const { return m_decodedCountLimit; }
    qint64 decodedByteLimit() const { return m_decodedByteLimit; }

    QImage decoded(const QString& key) const;

private:
    friend class CoverImageSource;
    struct HostTurn;
    struct Waiting {
        std::coroutine_handle<> fetch;
        QPointer<CoverImageSource> source;
        quint64 order; // when it began to wait
    };
    void storeDecoded(const QString& key, const QImage& image);
    // The turn of the event loop a cover is wanted in.
    quint64 wantTurn();
    QCoro::Task<std::optional<QByteArray>> fetch(QPointer<CoverImageSource> source, QUrl url);
    // Hands a place at `host` to the waiting fetch wanted last, or frees it.
    void passPlace(const QString& host);
    QCoro::Task<Download> download(const QUrl& url);

    ServerClient m_serverClient;
    Scheduler* m_scheduler = nullptr;
    std::unique_ptr<Scheduler> m_ownScheduler;
    std::unordered_map<QString, int> m_running;                  // fetches running per host
    std::unordered_map<QString, std::vector<Waiting>> m_waiting; // fetches waiting per host
    quint64 m_waitOrder = 0;
    quint64 m_turn = 0;
    bool m_turnOpen = false;

    // LRU map of sources: most recently used at the front.
    using SourceList = std::list<std::pair<QString, std::shared_ptr<CoverImageSource>>>;
    SourceList m_sourceOrder;
    std::unordered_map<QString, SourceList::iterator> m_sources;

    using ImageList = std::list<std::pair<QString, QImage>>;
    ImageList m_imageOrder;
    std::unordered_map<QString, ImageList::iterator> m_images;
    qint64 m_decodedBytes = 0;
    std::size_t m_decodedCountLimit = kDefaultDecodedCount;
    qint64 m_decodedByteLimit = kDefaultDecodedBytes;
};

} // namespace fc::ui
