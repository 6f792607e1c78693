#pragma once
// The dance-sort proposals of the library value the browse view shows, made on a worker thread:
// reading the dance in every unfiled title and matching the dances against 1,000 folders takes
// longer than a frame, and a library value arrives with every edit or upload.
//
// prepare() names the value wanted; its proposals are made on a worker unless ready or under way.
// suggestionsFor() gives the proposals of the value wanted once they are ready and nothing for any
// other value, so the offer never counts or moves songs of a library that is no longer shown; a
// run for an older value is dropped when it ends. prepared() is emitted on the UI thread when the
// proposals of the value wanted are ready.

#include "util/dance/dance_sort.h"

#include <QObject>

#include <cstdint>
#include <memory>
#include <optional>

namespace fc::screens {

class DanceSortPreparer final : public QObject {
    Q_OBJECT
public:
    using Suggestions = QList<DanceSortSuggestion>;

    explicit DanceSortPreparer(QObject* parent = nullptr);
    ~DanceSortPreparer() override;

    // `library` is the value wanted from now on: its proposals are made unless ready or under way.
    void prepare(const protocol::Ptr<protocol::Library>& library);
    // The proposals of `library` when it is the value wanted and they are ready; none otherwise.
    std::optional<Suggestions> suggestionsFor(const protocol::Ptr<protocol::Library>& library) const;
    // The proposals of the value wanted are being made.
    bool busy() const { return m_running; }

signals:
    // The proposals of the value wanted are ready.
    void prepared();

private:
    protocol::Ptr<protocol::Library> m_wanted;
    std::optional<Suggestions> m_ready; // of m_wanted
    std::uint64_t m_run = 0;            // counts the runs started: only the last one's proposals are kept
    bool m_running = false;
};

} // namespace fc::screens
