#include "screens/library/search/search_texts_preparer.h"

#include "util/background_release.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

namespace fc::screens::search {

SearchTextsPreparer::SearchTextsPreparer(QObject* parent)
    : QObject(parent)
{
}

SearchTextsPreparer::~SearchTextsPreparer()
{
    m_stop.request_stop();
    releaseInBackground(std::move(m_ready));
}

void SearchTextsPreparer::prepare(const protocol::Ptr<protocol::Library>& library)
{
    if (!library || library == m_wanted)
        return;
    m_wanted = library;
    releaseInBackground(std::exchange(m_ready, nullptr));
    // The run for an older value stops at its next check; whatever it made is dropped.
    m_stop.request_stop();
    m_stop = std::stop_source();
    m_running = true;
    const std::uint64_t run = ++m_run;
    auto* watcher = new QFutureWatcher<std::shared_ptr<const SearchTexts>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, run] {
        watcher->deleteLater();
        finished(run, watcher->result());
    });
    // The library value is immutable and shared: the worker only reads it.
    watcher->setFuture(QtConcurrent::run([library, stop = m_stop.get_token()]() -> std::shared_ptr<const SearchTexts> {
        auto texts = std::make_shared<const SearchTexts>(library, stop);
        return stop.stop_requested() ? nullptr : std::move(texts);
    }));
}

std::shared_ptr<const SearchTexts> SearchTextsPreparer::textsFor(const protocol::Ptr<protocol::Library>& library) const
{
    return m_ready && library && m_ready->library() == library ? m_ready : nullptr;
}

void SearchTextsPreparer::finished(std::uint64_t run, std::shared_ptr<const SearchTexts> texts)
{
    if (run != m_run || !texts) {
        releaseInBackground(std::move(texts)); // made for a value no longer wanted
        return;
    }
    m_ready = std::move(texts);
    m_running = false;
    emit prepared();
}

} // namespace fc::screens::search
