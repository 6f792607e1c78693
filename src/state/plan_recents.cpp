/*
 * Keeps a capped map of plan use times in memory and mirrors it to the store as JSON. A touch
 * publishes a new map and queues its text; a single coroutine drains the queue, and m_writing
 * tells touch whether one is running. The constructor's read ends in hydrate, which lays the
 * current map over the stored one. Maps are not changed in place: with and newest return copies.
 */
#include "state/plan_recents.h"

#include "protocol/json_fields.h"
#include "state/background_store.h"
#include "util/detached_task.h"

#include <QPointer>

#include <algorithm>
#include <exception>

namespace fc {

std::optional<std::int64_t> PlanRecentUses::timeOf(const std::string& key) const
{
    for (const auto& [name, time] : m_entries) {
        if (name == key)
            return time;
    }
    return std::nullopt;
}

PlanRecentUses PlanRecentUses::with(const std::string& key, std::int64_t time) const
{
    std::vector<Entry> entries = m_entries;
    const auto found = std::find_if(entries.begin(), entries.end(), [&](const Entry& entry) { return entry.first == key; });
    if (found != entries.end())
        found->second = time;
    else
        entries.emplace_back(key, time);
    return PlanRecentUses(std::move(entries));
}

PlanRecentUses PlanRecentUses::newest(std::size_t capacity) const
{
    if (m_entries.size() <= capacity)
        return *this;
    // The oldest (count - capacity) times go; the rest keep their order.
    std::vector<std::int64_t> times;
    times.reserve(m_entries.size());
    for (const auto& entry : m_entries)
        times.push_back(entry.second);
    std::sort(times.begin(), times.end());
    std::size_t toDrop = m_entries.size() - capacity;
    // Times 30, 10, 20, 20 with capacity 2 give toDrop 2 and sorted 10, 20, 20, 30, so the cut is
    // 20. One entry lies below it, so one of the two 20s goes too, the first, leaving 30 and 20.
    // The early return makes toDrop at least 1, which keeps the index in range.
    const std::int64_t cut = times[toDrop - 1];
    // Entries older than the cut all go; of those at the cut, the first ones in the map's order go
    // until enough are gone.
    std::size_t belowCut = std::size_t(std::count_if(times.begin(), times.end(), [&](std::int64_t t) { return t < cut; }));
    std::size_t atCutToDrop = toDrop - belowCut;
    std::vector<Entry> kept;
    kept.reserve(capacity);
    for (const auto& entry : m_entries) {
        if (entry.second < cut)
            continue;
        if (entry.second == cut && atCutToDrop > 0) {
            --atCutToDrop;
            continue;
        }
        kept.push_back(entry);
    }
    return PlanRecentUses(std::move(kept));
}

PlanRecentsNotifier::PlanRecentsNotifier(SecureStore& store, const Clock& clock, QObject* parent)
    : ValueHolder<PlanRecentUses>(PlanRecentUses(), parent)
    , m_store(store)
    , m_clock(clock)
{
    readInBackground(this, m_store, kStoreKey, [this](const QString& text) { hydrate(text); });
}

std::int64_t PlanRecentsNotifier::nextTime()
{
    const std::int64_t wall = m_clock.wallMs();
    // With 1000 issued last, a wall clock of 1000 gives 1001, and one set back to 900 then gives
    // 1002.
    m_lastIssued = m_lastIssued >= wall ? m_lastIssued + 1 : wall;
    return m_lastIssued;
}

void PlanRecentsNotifier::touch(PlanKind kind, const std::string& templateId)
{
    const PlanRecentUses next = value().with(planKey(kind, templateId), nextTime()).newest(kCapacity);
    replace(next);
    m_writes.push_back(encode(next));
    // A running writer picks up the new text itself; a second one would let writes overlap.
    if (!m_writing) {
        m_writing = true;
        startDetached(writeQueued(), QStringLiteral("plan recents write"));
    }
}

QCoro::Task<> PlanRecentsNotifier::writeQueued()
{
    // One write at a time, in touch order: an older map never lands after a newer one.
    QPointer<PlanRecentsNotifier> self(this);
    // Taken before the first wait, because m_store cannot be reached through a notifier destroyed
    // during a write.
    SecureStore& store = m_store;
    while (self && !self->m_writes.empty()) {
        // Taken off the queue before the wait, since touch may append while the write runs.
        QString text = std::move(self->m_writes.front());
        self->m_writes.pop_front();
        try {
            co_await store.write(kStoreKey, std::move(text));
        } catch (const std::exception&) {
            // Only this touch's persistence is lost.
        }
    }
    // Nothing waits between finding the queue empty and this line, so a touch cannot slip in
    // between and be left unwritten.
    if (self)
        self->m_writing = false;
}

void PlanRecentsNotifier::hydrate(const QString& text)
{
    std::optional<PlanRecentUses> stored = decode(text);
    if (!stored)
        return;
    // Touches made while the store was being read keep their times.
    PlanRecentUses merged = std::move(*stored);
    // Stored a at 100 and b at 200, with b touched at 300 and c at 301, give a 100, b 300, c 301.
    for (const auto& [key, time] : value().entries())
        merged = merged.with(key, time);
    replace(std::move(merged));
}

QString PlanRecentsNotifier::encode(const PlanRecentUses& uses)
{
    protocol::Json object = protocol::Json::object();
    for (const auto& [key, time] : uses.entries())
        object[key] = time;
    return QString::fromStdString(protocol::field::dump(object));
}

std::optional<PlanRecentUses> PlanRecentsNotifier::decode(const QString& text)
{
    protocol::Json json;
    try {
        json = protocol::field::parse(text.toStdString());
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!json.is_object())
        return std::nullopt;
    std::vector<PlanRecentUses::Entry> entries;
    for (const auto& [key, stored] : json.items()) {
        // An unsigned number above the int64 maximum would not keep its value in the conversion,
        // so it is skipped like a non-integer.
        if (stored.is_number_integer() && !(stored.is_number_unsigned() && stored.get<std::uint64_t>() > std::uint64_t(INT64_MAX)))
            entries.emplace_back(key, stored.get<std::int64_t>());
    }
    return PlanRecentUses(std::move(entries));
}

} // namespace fc
