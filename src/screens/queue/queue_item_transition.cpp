/*
 * Keeps a linear position per row id and shapes it into the value that rows read. enter(), exit()
 * and withdrawExit() go through runTo(), whose frame callback moves the position, emits
 * valuesChanged() and reports the end. A finished enter drops its entry, while a finished exit
 * keeps its entry at 0 until forget() or a new run.
 */
#include "screens/queue/queue_item_transition.h"

#include <algorithm>
#include <cmath>

namespace fc::screens {

double queueTransitionCurve(double c, bool forward)
{
    c = std::clamp(c, 0.0, 1.0);
    if (forward) {
        const double u = 1.0 - c;
        return 1.0 - u * u * u;
    }
    return c * c * c;
}

QueueItemTransitions::QueueItemTransitions(ui::AnimationDriver& driver, std::function<bool()> instant, QObject* parent)
    : QObject(parent)
    , m_driver(driver)
    , m_instant(std::move(instant))
{
}

QueueItemTransitions::~QueueItemTransitions() = default;

double QueueItemTransitions::value(const QString& id) const
{
    const auto it = m_entries.constFind(id);
    if (it == m_entries.cend())
        return 1.0;
    return queueTransitionCurve((*it)->controller, (*it)->forward);
}

// Stays true after the exit has reached 0, since the entry remains; runningExits() leaves such ids
// out.
bool QueueItemTransitions::isExiting(const QString& id) const
{
    const auto it = m_entries.constFind(id);
    return it != m_entries.cend() && !(*it)->forward;
}

bool QueueItemTransitions::isRunning(const QString& id) const
{
    const auto it = m_entries.constFind(id);
    return it != m_entries.cend() && (*it)->run && (*it)->run->isRunning();
}

QSet<QString> QueueItemTransitions::runningExits() const
{
    QSet<QString> ids;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        if (!(*it)->forward && (*it)->controller > 0)
            ids.insert(it.key());
    return ids;
}

void QueueItemTransitions::retire(std::unique_ptr<ui::Animation> run)
{
    if (run)
        m_retired.push_back(std::move(run));
}

void QueueItemTransitions::enter(const QString& id)
{
    auto& entry = m_entries[id];
    if (!entry)
        entry = std::make_shared<Entry>();
    entry->controller = 0;
    runTo(id, 1);
}

void QueueItemTransitions::exit(const QString& id)
{
    // A new entry starts at controller 1, so a row with no value of its own exits from fully
    // shown.
    auto& entry = m_entries[id];
    if (!entry)
        entry = std::make_shared<Entry>();
    runTo(id, 0);
}

void QueueItemTransitions::withdrawExit(const QString& id)
{
    if (!m_entries.contains(id))
        return;
    runTo(id, 1);
}

void QueueItemTransitions::forget(const QString& id)
{
    const auto it = m_entries.find(id);
    if (it == m_entries.end())
        return;
    retire(std::move((*it)->run));
    m_entries.erase(it);
    emit valuesChanged();
}

// Needs an entry for the id: callers create it or check for it first, as the lookup would
// otherwise give null.
void QueueItemTransitions::runTo(const QString& id, double target)
{
    std::shared_ptr<Entry> entry = m_entries.value(id);
    // Runs that ended earlier are freed here, outside their frames; the one being replaced waits.
    m_retired.clear();
    retire(std::move(entry->run));
    // The second half covers an exit withdrawn while still at 1, where target equals controller;
    // without it the entry would count as exiting.
    entry->forward = target > entry->controller || (target == 1.0 && entry->controller == 1.0);
    const double from = entry->controller;
    const double distance = std::abs(target - from);
    const bool instant = m_instant && m_instant();
    // From 0.5 to 1 the distance is 0.5, so the run takes 130 ms.
    const Millis duration = instant ? Millis(0) : Millis(std::llround(distance * double(kQueueItemTransition.count())));
    std::weak_ptr<Entry> weak = entry;
    entry->run = m_driver.animate(duration, ui::Easing::linear, [this, weak, id, from, target](double p) {
        const std::shared_ptr<Entry> e = weak.lock();
        if (!e || m_entries.value(id) != e)
            return; // forgotten: a cut-short run reports nothing
        e->controller = from + (target - from) * p;
        emit valuesChanged();
        if (p < 1.0)
            return;
        if (target >= 1.0) {
            // Fully shown: the id needs no value of its own any more.
            retire(std::move(e->run));
            m_entries.remove(id);
            emit entered(id);
        } else {
            emit exited(id);
        }
    });
}

} // namespace fc::screens
