/*
 * Carries out the operations that span the content slots, the share levels and the art times, all
 * keyed by owner. syncRoom() empties them through clear() when the room id changes. The
 * constructor and clear() each draw a new generation, so a number noted earlier shows whether the
 * cache was emptied since.
 */
#include "state/shared_view_cache.h"

#include <algorithm>
#include <atomic>

namespace fc {

namespace {

std::uint64_t nextGeneration()
{
    static std::atomic<std::uint64_t> counter{0};
    return ++counter;
}

} // namespace

SharedViewCache::SharedViewCache()
    : m_generation(nextGeneration())
{
}

void SharedViewCache::patchLibrary(const std::string& owner, const LibraryEdit& edit)
{
    // get() returns a copy, so the edited library reaches the cache only through the put() below.
    const std::optional<SharedLibraryFetch> cached = m_library.get(owner);
    if (!cached || !cached->library)
        return;
    m_library.put(owner, SharedLibraryFetch{edit(*cached->library), cached->canWrite});
}

void SharedViewCache::evictOwner(const std::string& owner)
{
    m_library.evict(owner);
    m_playlists.evict(owner);
    m_appleMusic.evict(owner);
}

bool SharedViewCache::noteShareLevel(const std::string& owner, ShareLevel level)
{
    const auto it = std::find_if(m_shareLevels.begin(), m_shareLevels.end(),
                                 [&owner](const auto& entry) { return entry.first == owner; });
    // A first sighting is no change: noting none, then a level, then that level again returns
    // false, true, false.
    if (it == m_shareLevels.end()) {
        m_shareLevels.emplace_back(owner, level);
        return false;
    }
    const bool changed = it->second != level;
    it->second = level;
    return changed;
}

std::vector<std::string> SharedViewCache::shareLevelOwners() const
{
    std::vector<std::string> owners;
    owners.reserve(m_shareLevels.size());
    for (const auto& entry : m_shareLevels)
        owners.push_back(entry.first);
    return owners;
}

std::optional<SharedViewCache::ShareLevel> SharedViewCache::shareLevelEntry(const std::string& owner) const
{
    for (const auto& entry : m_shareLevels) {
        if (entry.first == owner)
            return entry.second;
    }
    return std::nullopt;
}

void SharedViewCache::syncRoom(const std::optional<std::string>& roomId)
{
    if (roomId == m_roomId)
        return;
    m_roomId = roomId;
    clear();
}

void SharedViewCache::clear()
{
    m_generation = nextGeneration();
    m_library.clear();
    m_playlists.clear();
    m_appleMusic.clear();
    m_shareLevels.clear();
    m_artPendingSince.clear();
}

Millis SharedViewCache::artPendingSince(const std::string& owner, Millis now)
{
    // try_emplace keeps an existing time: calls with 100 and then 250 both return 100, until
    // resetArtPending() or clear().
    return m_artPendingSince.try_emplace(owner, now).first->second;
}

} // namespace fc
