#include "actions/claimed_queue_items.h"

#include <map>

namespace fc {

ClaimedQueueItems& ClaimedQueueItems::of(const RoomNotifier& room)
{
    // Keyed by the holder's identity; the entry leaves with the holder, so a later holder at the
    // same address starts empty.
    static std::map<const RoomNotifier*, ClaimedQueueItems> sets;
    const auto found = sets.find(&room);
    if (found != sets.end())
        return found->second;
    QObject::connect(&room, &QObject::destroyed, [key = &room] { sets.erase(key); });
    return sets[&room];
}

void ClaimedQueueItems::claim(const std::string& itemId)
{
    if (m_ids.size() > kLimit)
        m_ids.clear();
    m_ids.insert(itemId);
}

} // namespace fc
