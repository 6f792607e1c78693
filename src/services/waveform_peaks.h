#pragma once
// Waveform peaks of uploaded songs: the server computes a list of loudness peaks for every stored
// audio file (GET <http base>/api/blobs/<content hash>/peaks, a JSON object whose "peaks" array
// holds values on a 0..100 scale). The store fetches each address once: answers (also failures, as
// none) are kept for the 128 addresses fetched last, and callers that ask for an address while it
// is being fetched share that one request. Nothing is reported to the user; a song without peaks
// keeps its plain slider.

#include "util/time/clock.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QNetworkAccessManager;

namespace fc {

// One song's peaks (0..1, in time order), immutable. The bar heights drawn from them are computed
// once per bar count and kept with the peaks, so they go when the peaks go.
class WaveformPeaks {
public:
    explicit WaveformPeaks(std::vector<double> values)
        : m_values(std::move(values))
    {
    }

    const std::vector<double>& values() const { return m_values; }

    // `count` bar heights: bar i is the loudest of the peaks from floor(i·P/count) up to, not
    // including, max(that index + 1, ceil((i + 1)·P/count)), never past the end; 0 when all of them
    // are 0 or below. With more bars than peaks a peak fills several neighbouring bars.
    const std::vector<float>& bars(int count) const;

private:
    std::vector<double> m_values;
    mutable std::map<int, std::vector<float>> m_bars;
};

using WaveformPeaksPtr = std::shared_ptr<const WaveformPeaks>;

// The peaks of an answer body: every number of the "peaks" array divided by 100 and held in 0..1,
// other elements skipped. None for a body that is not such an object or gives no peaks at all.
std::optional<std::vector<double>> parseWaveformPeaks(const QByteArray& body);

// <httpBase>/api/blobs/<hash>/peaks, the hash encoded as one path segment.
QString waveformPeaksAddress(const QString& httpBase, const QString& contentHash);

class WaveformPeaksStore {
public:
    static constexpr std::size_t kCapacity = 128;
    static constexpr std::chrono::milliseconds kTimeout{25'000};

    // `scheduler` (time-outs) must outlive the store; a null `network` is the shared HTTP client.
    explicit WaveformPeaksStore(Scheduler& scheduler, QNetworkAccessManager* network = nullptr);
    ~WaveformPeaksStore();
    WaveformPeaksStore(const WaveformPeaksStore&) = delete;
    WaveformPeaksStore& operator=(const WaveformPeaksStore&) = delete;

    // The peaks of `address`, or none when they cannot be had. A cached entry answers at once; an
    // address being fetched joins that fetch; otherwise one GET without credentials, 25 s at most.
    QCoro::Task<WaveformPeaksPtr> fetchWaveformPeaks(QString address);
    // The cached peaks; none when absent or failed.
    WaveformPeaksPtr cachedWaveformPeaks(const QString& address) const;
    // Whether the cache holds an entry for `address` (a failed fetch counts).
    bool waveformPeaksCached(const QString& address) const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace fc
