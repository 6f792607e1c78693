/*
 * Reduces a song's peaks to bar heights and fetches peak lists over HTTP, with a bounded cache and
 * one shared request per address. fetchWaveformPeaks() answers from the cache, joins a Pending
 * entry, or creates one and starts runFetch(), which stores the result and then resumes the
 * waiting callers. All of them work on a State held by shared_ptr, so a running fetch can finish
 * after the store is gone. Nothing here locks, so calls have to stay on one thread.
 */
#include "services/waveform_peaks.h"

#include "services/rest/api_client.h"
#include "services/rest/reply_deadline.h"
#include "util/detached_task.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <coroutine>

namespace fc {

const std::vector<float>& WaveformPeaks::bars(int count) const
{
    // Guards the divisions below; 0 and negative counts share the entry of count 1.
    count = std::max(count, 1);
    auto found = m_bars.find(count);
    if (found != m_bars.end())
        return found->second;
    const auto peaks = static_cast<long long>(m_values.size());
    std::vector<float> out(static_cast<std::size_t>(count), 0.0f);
    for (int i = 0; i < count; ++i) {
        // Five peaks in two bars: bar 0 covers indexes 0 to 2 and bar 1 covers 2 to 4, so the
        // middle peak counts in both. Two peaks in four bars: the bars read peaks 0, 0, 1, 1.
        const long long from = static_cast<long long>(i) * peaks / count;
        const long long ceilEnd = (static_cast<long long>(i + 1) * peaks + count - 1) / count;
        // The lower bound gives each bar at least one peak; the cap at `peaks` makes the range
        // empty for an empty list, whose bars then stay 0.
        const long long to = std::min(std::max(from + 1, ceilEnd), peaks);
        double loudest = 0;
        for (long long k = from; k < to; ++k)
            loudest = std::max(loudest, m_values[static_cast<std::size_t>(k)]);
        out[static_cast<std::size_t>(i)] = static_cast<float>(loudest);
    }
    // Map nodes do not move when other counts are added, so references returned earlier stay valid
    // as long as this object lives.
    return m_bars.emplace(count, std::move(out)).first->second;
}

std::optional<std::vector<double>> parseWaveformPeaks(const QByteArray& body)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue peaks = document.object().value(QStringLiteral("peaks"));
    if (!peaks.isArray())
        return std::nullopt;
    std::vector<double> values;
    for (const QJsonValue& element : peaks.toArray()) {
        // 50 becomes 0.5 and 140 is held at 1.0.
        if (element.isDouble())
            values.push_back(std::clamp(element.toDouble() / 100.0, 0.0, 1.0));
    }
    if (values.empty())
        return std::nullopt;
    return values;
}

QString waveformPeaksAddress(const QString& httpBase, const QString& contentHash)
{
    return httpBase + QStringLiteral("/api/blobs/") + encodePathSegment(contentHash) + QStringLiteral("/peaks");
}

// ---- store -------------------------------------------------------------------------------------

namespace {

// One fetch on its way, shared by every caller that asks for its address meanwhile.
struct Pending {
    bool done = false;
    WaveformPeaksPtr result;
    std::vector<std::coroutine_handle<>> waiters;
};

// Shares ownership of the Pending, so the result outlives runFetch() until the last waiter has
// read it. A fetch that is already done does not suspend the caller.
struct PendingAwaiter {
    std::shared_ptr<Pending> pending;
    bool await_ready() const noexcept { return pending->done; }
    void await_suspend(std::coroutine_handle<> waiter) { pending->waiters.push_back(waiter); }
    WaveformPeaksPtr await_resume() const { return pending->result; }
};

} // namespace

// `order` lists exactly the keys of `cache`, each once; both have to change together or eviction
// would remove the wrong entry.
struct WaveformPeaksStore::State {
    Scheduler* scheduler;
    QPointer<QNetworkAccessManager> network;
    QHash<QString, WaveformPeaksPtr> cache;
    std::deque<QString> order; // cache keys, oldest first
    QHash<QString, std::shared_ptr<Pending>> inflight;

    void store(const QString& address, WaveformPeaksPtr peaks)
    {
        // An existing entry keeps its place, and reads do not move it either, so eviction follows
        // the order of fetching, not of use.
        if (cache.contains(address))
            return;
        if (cache.size() >= static_cast<qsizetype>(kCapacity)) {
            cache.remove(order.front());
            order.pop_front();
        }
        cache.insert(address, std::move(peaks));
        order.push_back(address);
    }
};

namespace {

QCoro::Task<WaveformPeaksPtr> fetchPeaks(std::shared_ptr<WaveformPeaksStore::State> state, QString address)
{
    try {
        QNetworkRequest request{QUrl(address)};
        // A manager that was deleted in the meantime also reads as null here and falls back to the
        // shared one.
        QPointer<QNetworkAccessManager> network = state->network ? state->network.data() : ApiClient::sharedNetwork();
        // The task is made before it is awaited, so no temporary lives inside the co_await.
        QCoro::Task<ApiResponse> sending = detail::sendTimed(network, state->scheduler, std::move(request), QByteArray("GET"),
                                                             std::nullopt, WaveformPeaksStore::kTimeout,
                                                             QStringLiteral("GET peaks"));
        const ApiResponse response = co_await std::move(sending);
        if (response.status != 200)
            co_return WaveformPeaksPtr{};
        std::optional<std::vector<double>> values = parseWaveformPeaks(response.body);
        if (!values)
            co_return WaveformPeaksPtr{};
        co_return std::make_shared<const WaveformPeaks>(std::move(*values));
    } catch (...) {
        // Network failures, time-outs and refused addresses all mean: no peaks for this song.
        co_return WaveformPeaksPtr{};
    }
}

QCoro::Task<> runFetch(std::shared_ptr<WaveformPeaksStore::State> state, QString address, std::shared_ptr<Pending> pending)
{
    // fetchPeaks() turns its exceptions into a null result, so the clean-up below is reached;
    // otherwise the waiters would stay suspended.
    QCoro::Task<WaveformPeaksPtr> fetching = fetchPeaks(state, address);
    WaveformPeaksPtr peaks = co_await std::move(fetching);
    // A failure is stored as a null entry too, so that address is not asked again until it is
    // evicted. Cache and inflight are settled before anyone resumes, so a resumed caller that asks
    // again finds the cached answer.
    state->store(address, peaks);
    state->inflight.remove(address);
    pending->done = true;
    pending->result = std::move(peaks);
    // The list is moved out first because resume() runs the caller's code right here.
    for (std::coroutine_handle<> waiter : std::exchange(pending->waiters, {}))
        waiter.resume();
}

} // namespace

WaveformPeaksStore::WaveformPeaksStore(Scheduler& scheduler, QNetworkAccessManager* network)
    : m_state(std::make_shared<State>())
{
    m_state->scheduler = &scheduler;
    m_state->network = network; // none: the shared HTTP client, looked up at the first fetch
}

WaveformPeaksStore::~WaveformPeaksStore() = default;

QCoro::Task<WaveformPeaksPtr> WaveformPeaksStore::fetchWaveformPeaks(QString address)
{
    // A copy in the coroutine frame, as the store may be destroyed while this caller waits.
    const std::shared_ptr<State> state = m_state;
    if (auto found = state->cache.constFind(address); found != state->cache.constEnd())
        co_return found.value();
    std::shared_ptr<Pending> pending = state->inflight.value(address);
    if (!pending) {
        pending = std::make_shared<Pending>();
        // Entered before the fetch starts: runFetch() runs eagerly and may finish within the call,
        // and its removal has to find the entry.
        state->inflight.insert(address, pending);
        startDetached(runFetch(state, address, pending), QStringLiteral("fetch waveform peaks"));
    }
    PendingAwaiter awaiter{pending};
    co_return co_await awaiter;
}

WaveformPeaksPtr WaveformPeaksStore::cachedWaveformPeaks(const QString& address) const
{
    return m_state->cache.value(address);
}

bool WaveformPeaksStore::waveformPeaksCached(const QString& address) const
{
    return m_state->cache.contains(address);
}

} // namespace fc
