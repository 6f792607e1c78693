#pragma once
// The queue entries that this client's waits have already taken for themselves: one set per room
// holder, shared by every action that adds an entry and then acts on it (the library's play next,
// the queue's break next, the dance actions). A wait that finds a new entry skips the ones claimed
// here and claims the one it takes, so two waits of this client never act on the same entry.
//
// The set is emptied when it holds more than kLimit ids at the moment a new id is claimed, so it
// never holds more than kLimit + 1. It goes away with its room holder. UI thread only.

#include "state/room_notifier.h"

#include <cstddef>
#include <set>
#include <string>

namespace fc {

class ClaimedQueueItems {
public:
    static constexpr std::size_t kLimit = 256;

    // The set of `room`, made empty on first use.
    static ClaimedQueueItems& of(const RoomNotifier& room);

    bool contains(const std::string& itemId) const { return m_ids.count(itemId) > 0; }
    void claim(const std::string& itemId);
    std::size_t size() const { return m_ids.size(); }

private:
    std::set<std::string> m_ids;
};

} // namespace fc
