#pragma once
// Viewed member libraries and playlists: what the library screen shows. Either the signed-in
// user's own library, or inside a room the library of another member who shares it.
//
// ViewedLibraries owns the application-wide pieces: the shared-view cache and its prefetcher, the
// viewed library with the viewer's write permission, the viewed owner's playlists, Apple Music and
// Spotify playlists, and the viewed member's accent colour. Another member's content always goes
// through the shared-view cache; the own content comes from the holders the room session keeps
// current, or for the streaming services straight from the REST service.
//
// The asynchronous holders rebuild when a value they watch really changes (each selects its inputs
// and compares them with the last build's), keep their last value while a new build loads, and
// retry failed builds on viewedContentRetry's schedule. A result that arrives after a newer build
// started is dropped.
//
// These holders read the session's derived values (REST services, user) and the room holder, so they
// sit in the session layer, above the state holders they watch.

#include "session/connection_state.h"
#include "session/session_values.h"
#include "session/shared_view_prefetcher.h"
#include "state/room_notifier.h"
#include "state/shared_view_cache.h"
#include "state/topic_holders.h"
#include "state/value_holder.h"
#include "state/viewed_library_owner.h"
#include "util/time/clock.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace fc {

// The library the library screen shows.
struct ViewedLibraryState {
    protocol::Ptr<protocol::Library> library;
    std::string ownerId;
    // The own profile's display name or the member's name in the room; the user id without a name.
    std::string ownerName;
    // True for the own library; for a member's the permission that came with it.
    bool canWrite = false;
    bool isOwn = false;
};

struct ViewedPlaylists {
    std::string ownerId;
    PlaylistList playlists;
};

// The member accent seed when the member has none of their own.
inline constexpr std::int64_t kDefaultPeerAccentSeed = 0xff4c1d95;

// The wait before the next fetch of a member's library whose folder art is being drawn, by the time
// since the art was first seen pending: 10 s under 5 minutes, 60 s under 30 minutes, then none.
std::optional<Millis> peerArtPollDelay(Millis elapsed);

// The retry rule of the viewed holders: none for "not shared here" and "not linked" (they wait for
// an input to change) and for programming errors; otherwise retry n (from 0) after 200 ms × 2^n, at
// most 6.4 s, for at most ten retries.
std::optional<Millis> viewedContentRetry(int retryCount, const std::exception_ptr& error);

// A member's library as cached, without a request; none when nothing is cached. The name is the
// room member's display name, else the owner id.
std::optional<ViewedLibraryState> peekCachedSharedView(const SharedViewCache& cache, const std::string& owner,
                                                       const protocol::Room* room);

// An application-wide value built asynchronously from the holders it watches.
template <class T>
class ViewedAsyncHolder : public StateHolder {
public:
    bool isLoading() const { return m_loading; }
    const std::optional<T>& value() const { return m_value; }
    std::exception_ptr error() const { return m_error; }
    // Holds an error and is not loading.
    bool hasFailed() const { return m_error && !m_loading; }

    // Builds again now, as when an input changed.
    void rebuild()
    {
        m_retryCount = 0;
        start();
    }

protected:
    explicit ViewedAsyncHolder(Scheduler& scheduler, QObject* parent = nullptr)
        : StateHolder(parent)
        , m_scheduler(scheduler)
    {
    }

    // Reads the inputs now and returns the build's wait; must not touch the holder after its first
    // wait (follow-up work goes in settled()).
    virtual QCoro::Task<T> startBuild() = 0;
    // After a build of the current generation gave a value, before it is published.
    virtual void settled(const T&) {}
    // Called at the start of every build: timers of the previous build end here.
    virtual void cancelTimers() {}

    // Replaces the value at once (a local edit), without a build.
    void setValue(T value)
    {
        m_value = std::move(value);
        emit changed();
    }
    // Rebuilds when the watched selection differs from the last one.
    template <class Selection>
    void watch(std::function<Selection()> select, std::initializer_list<const StateHolder*> inputs)
    {
        auto last = std::make_shared<Selection>(select());
        for (const StateHolder* input : inputs) {
            if (!input)
                continue;
            connect(input, &StateHolder::changed, this, [this, select, last] {
                Selection next = select();
                if (next == *last)
                    return;
                *last = std::move(next);
                rebuild();
            });
        }
    }
    Scheduler& scheduler() const { return m_scheduler; }

private:
    void start()
    {
        cancelTimers();
        m_retry.reset();
        const std::uint64_t generation = ++m_generation;
        m_loading = true;
        run(QPointer<ViewedAsyncHolder>(this), generation, startBuild());
        if (m_generation == generation && m_loading)
            emit changed();
    }

    static QCoro::Task<> run(QPointer<ViewedAsyncHolder> self, std::uint64_t generation, QCoro::Task<T> build)
    {
        std::optional<T> value;
        std::exception_ptr error;
        try {
            value.emplace(co_await std::move(build));
        } catch (...) {
            error = std::current_exception();
        }
        if (!self || self->m_generation != generation)
            co_return;
        self->finish(std::move(value), error);
    }

    void finish(std::optional<T> value, std::exception_ptr error)
    {
        m_loading = false;
        if (value) {
            m_retryCount = 0;
            settled(*value);
            m_value = std::move(value);
            m_error = nullptr;
        } else {
            m_error = error;
            if (const auto delay = viewedContentRetry(m_retryCount, error)) {
                m_retry = m_scheduler.singleShot(*delay, [this] {
                    ++m_retryCount;
                    start();
                });
            }
        }
        emit changed();
    }

    Scheduler& m_scheduler;
    std::uint64_t m_generation = 0;
    bool m_loading = false;
    std::optional<T> m_value;
    std::exception_ptr m_error;
    int m_retryCount = 0;
    std::unique_ptr<Timer> m_retry;
};

// What the viewed holders read.
struct ViewedInputs {
    Scheduler& scheduler;
    const ValueHolder<ConnectionState>& connection;
    const RoomNotifier& room;
    const LibraryNotifier& library;
    const PlaylistsNotifier& playlists;
    const SessionValues& services;
    const ViewedLibraryOwnerNotifier& owner;
    const SharedViewCacheProvider& cache;

    std::optional<std::string> ownUserId() const;
    std::optional<std::string> roomId() const;
    // The first member entry of that user in the current room.
    const protocol::Member* member(const std::string& userId) const;
};

// The library the screen shows: none signed out, not in a room (for a member), without a REST
// client, or while the own library has not arrived.
class ViewedLibraryNotifier final : public ViewedAsyncHolder<std::optional<ViewedLibraryState>> {
public:
    explicit ViewedLibraryNotifier(const ViewedInputs& inputs, QObject* parent = nullptr);

    // After this user changed a member's library on the server: the next fetch is a new request;
    // the viewed owner's holder fetches again at once.
    void refreshAfterWrite(const std::string& owner);
    // A local edit of a member's library before the server confirms: the cache, and the shown
    // library when it is that member's. No request.
    void patchPeerLibrary(const std::string& owner, const SharedViewCache::LibraryEdit& edit);

private:
    QCoro::Task<std::optional<ViewedLibraryState>> startBuild() override;
    void settled(const std::optional<ViewedLibraryState>& state) override;
    void cancelTimers() override { m_artPoll.reset(); }
    static QCoro::Task<std::optional<ViewedLibraryState>> memberView(std::shared_ptr<SharedViewCache> cache,
                                                                    std::shared_ptr<LibraryApi> api, std::string owner,
                                                                    std::string roomId, std::string name);

    const ViewedInputs& m_in;
    std::unique_ptr<Timer> m_artPoll;
};

// The viewed owner's playlists.
class ViewedPlaylistsNotifier final : public ViewedAsyncHolder<std::optional<ViewedPlaylists>> {
public:
    explicit ViewedPlaylistsNotifier(const ViewedInputs& inputs, QObject* parent = nullptr);

private:
    QCoro::Task<std::optional<ViewedPlaylists>> startBuild() override;
    const ViewedInputs& m_in;
};

// The viewed owner's Apple Music playlists: the own straight from the server, a member's from the
// cache when there (no request), else fetched through it.
class ViewedAppleMusicPlaylistsNotifier final : public ViewedAsyncHolder<AppleMusicPlaylistList> {
public:
    explicit ViewedAppleMusicPlaylistsNotifier(const ViewedInputs& inputs, QObject* parent = nullptr);

private:
    QCoro::Task<AppleMusicPlaylistList> startBuild() override;
    const ViewedInputs& m_in;
};

// The viewed owner's Spotify playlists; never cached, always asked of the server.
class ViewedSpotifyPlaylists final : public ViewedAsyncHolder<std::vector<SpotifyPlaylistSummary>> {
public:
    explicit ViewedSpotifyPlaylists(const ViewedInputs& inputs, QObject* parent = nullptr);

private:
    QCoro::Task<std::vector<SpotifyPlaylistSummary>> startBuild() override;
    const ViewedInputs& m_in;
};

class ViewedLibraries final : public QObject {
public:
    // Every reference must outlive this object. The holders build at once.
    ViewedLibraries(Scheduler& scheduler, const ValueHolder<ConnectionState>& connection, const RoomNotifier& room,
                    const LibraryNotifier& library, const PlaylistsNotifier& playlists, const SessionValues& services,
                    const ViewedLibraryOwnerNotifier& owner, QObject* parent = nullptr);

    const SharedViewCacheProvider& cacheProvider() const { return m_cache; }
    SharedViewCache& cache() const { return m_cache.cache(); }
    SharedViewPrefetcher& prefetcher() { return m_prefetcher; }

    ViewedLibraryNotifier& library() { return m_library; }
    ViewedPlaylistsNotifier& playlists() { return m_playlists; }
    ViewedAppleMusicPlaylistsNotifier& appleMusicPlaylists() { return m_appleMusic; }
    ViewedSpotifyPlaylists& spotifyPlaylists() { return m_spotify; }
    // The viewed member's colour seed (kDefaultPeerAccentSeed when they have none); none for the
    // own library or a member not in the room.
    const ValueHolder<std::optional<std::int64_t>>& peerAccentSeed() const { return m_accentSeed; }

    // The playlists to show for the selected owner: the own from the session; a member's from the
    // holder while it holds that owner's list, is not failed and the cache still has the owner;
    // otherwise the cached list, or none at all once the member's content was evicted. Watchers
    // follow the own playlists, the viewed owner, the user and the playlists holder.
    PlaylistList watchPlaylistsForSelectedOwner() const;
    // Whether that list is the selected owner's as loaded: the own list always; a member's only while
    // the cache holds it (not while it loads again after an eviction, nor after a failure), when an
    // empty list says nothing about which playlists exist.
    bool playlistsKnownForSelectedOwner() const;

private:
    SharedViewCacheProvider m_cache;
    SharedViewPrefetcher m_prefetcher;
    ViewedInputs m_inputs;
    ViewedLibraryNotifier m_library;
    ViewedPlaylistsNotifier m_playlists;
    ViewedAppleMusicPlaylistsNotifier m_appleMusic;
    ViewedSpotifyPlaylists m_spotify;
    DerivedValue<std::optional<std::int64_t>> m_accentSeed;
};

} // namespace fc
