#pragma once
// When each plan was last started, so the plan list can show the most recently used plans first.
// The start operations touch a plan once the server has accepted its start; the map survives
// restarts in the secure store under "plan_recent_use" (one JSON object: plan key -> milliseconds
// since the epoch, in the map's order).
//
// The notifier starts empty and reads the stored map at once without waiting; touches made before
// the read completes win over the stored times. Every touch writes the whole map in the background,
// the writes one after another in the order of their touches, so the newest map is the one stored.
// Every store or JSON failure is silent: a failed read leaves the map as it was, a failed write
// loses only that touch's persistence.

#include "state/value_holder.h"
#include "util/plans/plan_launch_rules.h"
#include "util/store/secure_store.h"
#include "util/time/clock.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fc {

// Plan key -> last-use time (ms since the epoch), in insertion order (first inserted first).
class PlanRecentUses {
public:
    using Entry = std::pair<std::string, std::int64_t>;

    PlanRecentUses() = default;
    explicit PlanRecentUses(std::vector<Entry> entries)
        : m_entries(std::move(entries))
    {
    }

    const std::vector<Entry>& entries() const { return m_entries; }
    std::size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    std::optional<std::int64_t> timeOf(const std::string& key) const;

    // A copy with `key` at `time`: a new key goes last, an existing one keeps its place.
    PlanRecentUses with(const std::string& key, std::int64_t time) const;
    // A copy that keeps only the `capacity` newest entries (in their order).
    PlanRecentUses newest(std::size_t capacity) const;

    friend bool operator==(const PlanRecentUses&, const PlanRecentUses&) = default;

private:
    std::vector<Entry> m_entries;
};

class PlanRecentsNotifier final : public ValueHolder<PlanRecentUses> {
public:
    static constexpr std::size_t kCapacity = 64;
    static inline const QString kStoreKey = QStringLiteral("plan_recent_use");

    // Starts reading the stored map at once. `store` and `clock` must outlive the notifier.
    PlanRecentsNotifier(SecureStore& store, const Clock& clock, QObject* parent = nullptr);

    // Records the plan as used now, keeps the 64 newest and stores the map in the background.
    void touch(PlanKind kind, const std::string& templateId);

    // The stored form of a map, and the map a stored text holds (none unless a JSON object; entries
    // whose value is no integer are left out).
    static QString encode(const PlanRecentUses& uses);
    static std::optional<PlanRecentUses> decode(const QString& text);

private:
    // The next time stamp: the wall clock in ms, or one more than the last issued when the clock
    // has not moved past it, so the times of one run only grow.
    std::int64_t nextTime();
    void hydrate(const QString& text);
    QCoro::Task<> writeQueued();

    SecureStore& m_store;
    const Clock& m_clock;
    std::int64_t m_lastIssued = 0;
    std::deque<QString> m_writes;
    bool m_writing = false;
};

} // namespace fc
