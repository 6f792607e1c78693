#pragma once
// The library screen's multi-selection of songs: a selection mode and the selected song ids.
//
// Songs are selected by id, so a song stays selected when a library delta replaces its record;
// ids of songs that are gone stay until the selection is cleared or settled, and resolve() skips
// them. Entering and leaving the mode is the screen's decision: toggling never changes it.

#include "protocol/track.h"

#include <QObject>

#include <string>
#include <unordered_set>
#include <vector>

namespace fc {

class LibraryBulkResult;

class LibrarySelection : public QObject {
    Q_OBJECT

public:
    explicit LibrarySelection(QObject* parent = nullptr);

    bool active() const { return m_active; }
    // In the order the ids were selected.
    const std::vector<std::string>& selectedIds() const { return m_ids; }

    // Turns the mode on; notifies only when it was off.
    void enter();
    // Turns the mode off and empties the selection; always notifies.
    void exit();
    void toggle(const std::string& songId);
    // Deselects all of the given songs when every one is selected (also for an empty list), else
    // selects them all; other selected songs stay. Always notifies.
    void toggleAll(const std::vector<std::string>& songIds);

    bool contains(const std::string& songId) const { return m_lookup.count(songId) > 0; }
    int count() const { return int(m_ids.size()); }

    // The selected songs of the library in library order; empty without a library.
    protocol::PtrList<protocol::Track> resolve(const protocol::Library* library) const;

    // After a bulk move or delete: exactly the failed songs stay selected (the mode unchanged);
    // without failures the mode ends.
    void settle(const LibraryBulkResult& result);

signals:
    void changed();

private:
    void add(const std::string& songId);
    void remove(const std::string& songId);
    void clearIds();

    bool m_active = false;
    std::vector<std::string> m_ids;
    std::unordered_set<std::string> m_lookup;
};

} // namespace fc
