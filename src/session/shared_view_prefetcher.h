#pragma once
// The shared-view cache of the signed-in user, and the prefetcher that warms it.
//
// SharedViewCacheProvider holds one SharedViewCache and makes a fresh one whenever the signed-in
// user's id changes (sign-in, sign-out, another user); the old cache goes with everything in it,
// and answers still on their way land only in that old cache.
//
// SharedViewPrefetcher::warm fills the cache in the background for every member of a room who
// shares their library, so a member's library opens without a wait. It is called on every rebuild
// of the member rails, so its common case is one key compared with the last one.

#include "session/connection_state.h"
#include "session/session_values.h"
#include "state/shared_view_cache.h"
#include "state/value_holder.h"

#include <memory>
#include <string>

namespace fc {

class SharedViewCacheProvider final : public ValueHolder<std::shared_ptr<SharedViewCache>> {
public:
    // `connection` must outlive the holder.
    explicit SharedViewCacheProvider(const ValueHolder<ConnectionState>& connection, QObject* parent = nullptr);

    SharedViewCache& cache() const { return *value(); }

private:
    std::optional<std::string> m_userId;
};

class SharedViewPrefetcher {
public:
    // Every reference must outlive the prefetcher.
    SharedViewPrefetcher(const SharedViewCacheProvider& cache, const SessionValues& services);

    // Starts the fetches of the room's sharing members (the own user left out) that are not cached;
    // never waits, and drops their failures.
    void warm(const protocol::Room& room, const std::string& ownUserId);

private:
    const SharedViewCacheProvider& m_cache;
    const SessionValues& m_services;
    std::string m_lastKey;
};

} // namespace fc
