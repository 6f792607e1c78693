#pragma once
// The search texts of the library value the library screen shows, made on a worker thread: making
// them for 20,000 songs takes tens of milliseconds, which the window must not wait for on a
// keystroke or when a library value arrives (every edit or upload sends the whole library again).
//
// prepare() names the value wanted. Its texts are made on a worker unless they are held or under
// way already; a newer value stops the run for an older one, whose texts are never kept. textsFor()
// gives the texts of the value wanted once they are ready, and nothing for any other value: a search
// never reads texts of a library that is no longer shown. prepared() is emitted on the UI thread when
// the texts of the value wanted are ready. The last reference to dropped texts is released on a
// worker.

#include "screens/library/search/library_search_rules.h"

#include <QObject>

#include <cstdint>
#include <memory>
#include <stop_token>

namespace fc::screens::search {

class SearchTextsPreparer final : public QObject {
    Q_OBJECT
public:
    explicit SearchTextsPreparer(QObject* parent = nullptr);
    ~SearchTextsPreparer() override;

    // `library` is the value wanted from now on: its texts are made unless held or under way.
    void prepare(const protocol::Ptr<protocol::Library>& library);
    // The texts of `library` when it is the value wanted and they are ready; null otherwise.
    std::shared_ptr<const SearchTexts> textsFor(const protocol::Ptr<protocol::Library>& library) const;
    // The texts of the value wanted are being made.
    bool busy() const { return m_running; }

signals:
    // The texts of the value wanted are ready.
    void prepared();

private:
    void finished(std::uint64_t run, std::shared_ptr<const SearchTexts> texts);

    protocol::Ptr<protocol::Library> m_wanted;
    std::shared_ptr<const SearchTexts> m_ready; // of m_wanted, or null
    std::stop_source m_stop;                    // of the run under way
    std::uint64_t m_run = 0;                    // counts the runs started: only the last one's texts are kept
    bool m_running = false;
};

} // namespace fc::screens::search
