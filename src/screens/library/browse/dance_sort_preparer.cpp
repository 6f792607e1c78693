#include "screens/library/browse/dance_sort_preparer.h"

#include "util/background_release.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

namespace fc::screens {

namespace {

// The proposals and the library value they were made from; the worker that made them, or the one
// the UI thread hands them to, frees the value when it was the last reference.
struct Made {
    protocol::Ptr<protocol::Library> library;
    QList<DanceSortSuggestion> suggestions;
};

} // namespace

DanceSortPreparer::DanceSortPreparer(QObject* parent)
    : QObject(parent)
{
}

DanceSortPreparer::~DanceSortPreparer() = default;

void DanceSortPreparer::prepare(const protocol::Ptr<protocol::Library>& library)
{
    if (!library || library == m_wanted)
        return;
    m_wanted = library;
    m_ready.reset();
    m_running = true;
    const std::uint64_t run = ++m_run;
    auto* watcher = new QFutureWatcher<std::shared_ptr<const Made>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, run] {
        watcher->deleteLater();
        std::shared_ptr<const Made> made = watcher->result();
        // Made for a value no longer wanted: dropped, never shown.
        if (run == m_run && made) {
            m_ready = made->suggestions;
            m_running = false;
        }
        // The proposals hold songs of the value: its last reference is freed off this thread.
        releaseInBackground(std::move(made));
        if (run == m_run)
            emit prepared();
    });
    // The library value is immutable and shared: the worker only reads it.
    watcher->setFuture(QtConcurrent::run([library]() -> std::shared_ptr<const Made> {
        return std::make_shared<const Made>(Made{library, danceSortSuggestions(*library)});
    }));
}

std::optional<DanceSortPreparer::Suggestions> DanceSortPreparer::suggestionsFor(const protocol::Ptr<protocol::Library>& library) const
{
    return library && library == m_wanted ? m_ready : std::nullopt;
}

} // namespace fc::screens
