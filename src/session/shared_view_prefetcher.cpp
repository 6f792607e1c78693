/*
 * Ties the shared-view cache to the signed-in user's id and loads members' shared content into it
 * ahead of use. The provider swaps in an empty cache when the id changes, and warm() takes
 * whichever cache is current at each call. It brings that cache in line with the room and its
 * share levels first and starts requests afterwards, so content evicted by a call can be fetched
 * again by the same call.
 */
#include "session/shared_view_prefetcher.h"

#include <algorithm>
#include <set>

namespace fc {

namespace {

using protocol::MemberLibraryShareLevel;

std::optional<std::string> userIdOf(const ConnectionState& state)
{
    return state.user() ? std::optional(state.user()->id()) : std::nullopt;
}

// Awaits a request whose outcome nobody needs.
template <class T>
QCoro::Task<> dropOutcome(QCoro::Task<T> task)
{
    // The caller drops the returned task and QCoro lets the coroutine run on, so a failure has to
    // end here: nobody is left to catch it.
    try {
        co_await std::move(task);
    } catch (...) {
    }
}

} // namespace

SharedViewCacheProvider::SharedViewCacheProvider(const ValueHolder<ConnectionState>& connection, QObject* parent)
    : ValueHolder<std::shared_ptr<SharedViewCache>>(std::make_shared<SharedViewCache>(), parent)
    , m_userId(userIdOf(connection.value()))
{
    connect(&connection, &StateHolder::changed, this, [this, &connection] {
        std::optional<std::string> userId = userIdOf(connection.value());
        if (userId == m_userId)
            return;
        m_userId = std::move(userId);
        replace(std::make_shared<SharedViewCache>());
    });
}

SharedViewPrefetcher::SharedViewPrefetcher(const SharedViewCacheProvider& cache, const SessionValues& services)
    : m_cache(cache)
    , m_services(services)
{
}

void SharedViewPrefetcher::warm(const protocol::Room& room, const std::string& ownUserId)
{
    // The first entry of each user wins: a user with several devices counts once.
    std::vector<std::pair<std::string, MemberLibraryShareLevel>> sharing;
    std::set<std::string> seen;
    for (const auto& member : room.members()) {
        if (member->userId() == ownUserId || !seen.insert(member->userId()).second)
            continue;
        // A user whose first entry shares nothing is already marked as seen, so a later entry of
        // theirs cannot add them.
        if (member->libraryShareLevel() != MemberLibraryShareLevel::none)
            sharing.emplace_back(member->userId(), member->libraryShareLevel());
    }
    // Sorted by user id, so the same members in another order give the same key.
    std::sort(sharing.begin(), sharing.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    const std::shared_ptr<SharedViewCache> cache = m_cache.value();
    cache->syncRoom(room.id());

    // With generation 3, room r1 and sharing members b and a, the key reads 3|r1|a:level,b:level.
    // A new generation alone makes it differ.
    std::string key = std::to_string(cache->generation()) + "|" + room.id() + "|";
    for (std::size_t i = 0; i < sharing.size(); ++i) {
        if (i > 0)
            key += ",";
        key += sharing[i].first + ":" + std::string(protocol::toJson(sharing[i].second));
    }
    if (key == m_lastKey)
        return;
    m_lastKey = key;

    std::set<std::string> owners;
    for (const auto& entry : sharing)
        owners.insert(entry.first);
    for (const std::string& owner : cache->shareLevelOwners()) {
        if (owners.contains(owner))
            continue;
        // An owner already noted without a level is passed over, so someone who stopped sharing is
        // evicted once.
        const auto entry = cache->shareLevelEntry(owner);
        if (entry && *entry) {
            cache->noteShareLevel(owner, std::nullopt);
            cache->evictOwner(owner);
        }
    }
    for (const auto& [owner, level] : sharing) {
        if (cache->noteShareLevel(owner, level))
            cache->evictOwner(owner);
    }

    const std::shared_ptr<LibraryApi> library = m_services.libraryApi().value();
    const std::shared_ptr<PlaylistsApi> playlists = m_services.playlistsApi().value();
    const QString roomId = QString::fromStdString(room.id());
    for (const auto& [owner, level] : sharing) {
        const QString ownerId = QString::fromStdString(owner);
        // The loaders hold their own copies of the service pointer and the ids, so they depend on
        // nothing local to this call.
        if (library && !cache->libraryFor(owner)) {
            dropOutcome(cache->fetchLibrary(owner, [library, ownerId, roomId] {
                return library->fetchSharedLibrary(ownerId, roomId);
            }));
        }
        if (playlists && !cache->playlistsFor(owner)) {
            dropOutcome(cache->fetchPlaylists(owner, [playlists, ownerId, roomId] {
                return playlists->fetchPlaylists(ownerId, roomId);
            }));
        }
    }
}

} // namespace fc
