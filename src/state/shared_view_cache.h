#pragma once
// SharedViewCache: what was fetched of other room members' shared content, per owner (the member's
// user id): the library with this user's write permission, the playlists and the Apple Music
// playlists.
//
// One request per owner and kind runs at a time: a fetch while one is in flight joins it. A request
// stores its answer only while it is still the owner's in-flight request, so an evict, a stale mark
// or a clear in the meantime makes its late answer harmless (the caller still receives it). The
// answer is stored before any caller resumes, so an awaiting caller finds it in the cache.
//
// The cache also remembers each owner's last seen share level and since when an owner's folder art
// has been waiting to be drawn. It belongs to one signed-in user; its owner makes a new one for the
// next user. Everything runs on the UI thread.

#include "services/library/library_api.h"
#include "services/library/playlists_api.h"
#include "protocol/enums.h"
#include "util/time/clock.h"

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fc {

namespace detail {

// The one outcome of a request that several callers wait for.
template <class T>
struct SharedOutcome {
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
    std::vector<std::coroutine_handle<>> waiters;

    struct Awaiter {
        SharedOutcome* outcome;
        bool await_ready() const noexcept { return outcome->done; }
        void await_suspend(std::coroutine_handle<> handle) { outcome->waiters.push_back(handle); }
        void await_resume() const noexcept {}
    };

    void settle()
    {
        done = true;
        auto resumed = std::move(waiters);
        waiters.clear();
        for (auto handle : resumed)
            handle.resume();
    }
};

} // namespace detail

// One kind of cached content: the last value per owner and the request in flight per owner.
template <class T>
class SharedViewSlot {
public:
    using Loader = std::function<QCoro::Task<T>()>;

    std::optional<T> get(const std::string& owner) const
    {
        const auto it = m_data->values.find(owner);
        return it == m_data->values.end() ? std::nullopt : std::optional<T>(it->second);
    }
    const T& put(const std::string& owner, T value) { return m_data->values[owner] = std::move(value); }
    bool isInFlight(const std::string& owner) const { return m_data->inFlight.contains(owner); }

    // The running request for the owner, else a new one from `loader`. Never looks at the cached
    // value: callers that want to reuse it ask get() first.
    QCoro::Task<T> fetch(const std::string& owner, Loader loader)
    {
        auto running = m_data->inFlight.find(owner);
        if (running != m_data->inFlight.end())
            return awaitOutcome(running->second);
        auto outcome = std::make_shared<::fc::detail::SharedOutcome<T>>();
        m_data->inFlight[owner] = outcome;
        run(std::move(loader), m_data, owner, outcome);
        return awaitOutcome(outcome);
    }

    void forgetInFlight(const std::string& owner) { m_data->inFlight.erase(owner); }
    void evict(const std::string& owner)
    {
        m_data->values.erase(owner);
        m_data->inFlight.erase(owner);
    }
    void clear()
    {
        m_data->values.clear();
        m_data->inFlight.clear();
    }

private:
    using Outcome = ::fc::detail::SharedOutcome<T>;
    struct Data {
        std::map<std::string, T> values;
        std::map<std::string, std::shared_ptr<Outcome>> inFlight;
    };

    static QCoro::Task<T> awaitOutcome(std::shared_ptr<Outcome> outcome)
    {
        co_await typename Outcome::Awaiter{outcome.get()};
        if (outcome->error)
            std::rethrow_exception(outcome->error);
        T value = *outcome->value;
        co_return value;
    }

    // The request lands only in the slot that started it (a dropped cache receives nothing), and only
    // while it is still the owner's in-flight request.
    static QCoro::Task<> run(Loader loader, std::weak_ptr<Data> data, std::string owner, std::shared_ptr<Outcome> outcome)
    {
        try {
            outcome->value.emplace(co_await loader());
        } catch (...) {
            outcome->error = std::current_exception();
        }
        if (const auto alive = data.lock()) {
            const auto it = alive->inFlight.find(owner);
            if (it != alive->inFlight.end() && it->second == outcome) {
                if (outcome->value)
                    alive->values[owner] = *outcome->value;
                alive->inFlight.erase(it);
            }
        }
        outcome->settle();
    }

    std::shared_ptr<Data> m_data = std::make_shared<Data>();
};

using AppleMusicPlaylistList = std::vector<AppleMusicPlaylistSummary>;

class SharedViewCache {
public:
    // A member's level; none means the owner was seen before and no longer shares, or left the room.
    using ShareLevel = std::optional<protocol::MemberLibraryShareLevel>;
    using LibraryEdit = std::function<protocol::Ptr<protocol::Library>(const protocol::Library&)>;

    SharedViewCache();

    std::optional<SharedLibraryFetch> libraryFor(const std::string& owner) const { return m_library.get(owner); }
    std::optional<PlaylistList> playlistsFor(const std::string& owner) const { return m_playlists.get(owner); }
    std::optional<AppleMusicPlaylistList> appleMusicFor(const std::string& owner) const { return m_appleMusic.get(owner); }

    QCoro::Task<SharedLibraryFetch> fetchLibrary(const std::string& owner, SharedViewSlot<SharedLibraryFetch>::Loader loader)
    {
        return m_library.fetch(owner, std::move(loader));
    }
    QCoro::Task<PlaylistList> fetchPlaylists(const std::string& owner, SharedViewSlot<PlaylistList>::Loader loader)
    {
        return m_playlists.fetch(owner, std::move(loader));
    }
    QCoro::Task<AppleMusicPlaylistList> fetchAppleMusic(const std::string& owner,
                                                        SharedViewSlot<AppleMusicPlaylistList>::Loader loader)
    {
        return m_appleMusic.fetch(owner, std::move(loader));
    }
    bool isLibraryInFlight(const std::string& owner) const { return m_library.isInFlight(owner); }

    // Replaces a cached library by edit(old), keeping its write permission; nothing when none is
    // cached. A request in flight is left alone.
    void patchLibrary(const std::string& owner, const LibraryEdit& edit);
    // The next fetchLibrary starts a new request even while one runs; the running one stores nothing.
    void staleLibrary(const std::string& owner) { m_library.forgetInFlight(owner); }
    // Forgets the owner's content of every kind, cached and in flight.
    void evictOwner(const std::string& owner);

    // True when the owner had an entry with another level; stores the level either way.
    bool noteShareLevel(const std::string& owner, ShareLevel level);
    // The owners with a share-level entry, in the order they were first noted.
    std::vector<std::string> shareLevelOwners() const;
    // The owner's entry: none without one; an entry may itself hold no level.
    std::optional<ShareLevel> shareLevelEntry(const std::string& owner) const;

    // Clears everything when the room differs from the one stored (none counts as a room).
    void syncRoom(const std::optional<std::string>& roomId);
    const std::optional<std::string>& roomId() const { return m_roomId; }
    // Forgets all content, levels and art times under a new generation; the room stays.
    void clear();
    // Increases across all caches of the process: a new cache or a clear never repeats a number.
    std::uint64_t generation() const { return m_generation; }

    // When the owner's art was first seen pending: `now` on the first call, the stored time after.
    Millis artPendingSince(const std::string& owner, Millis now);
    void resetArtPending(const std::string& owner) { m_artPendingSince.erase(owner); }

private:
    std::optional<std::string> m_roomId;
    SharedViewSlot<SharedLibraryFetch> m_library;
    SharedViewSlot<PlaylistList> m_playlists;
    SharedViewSlot<AppleMusicPlaylistList> m_appleMusic;
    std::vector<std::pair<std::string, ShareLevel>> m_shareLevels;
    std::map<std::string, Millis> m_artPendingSince;
    std::uint64_t m_generation;
};

} // namespace fc
