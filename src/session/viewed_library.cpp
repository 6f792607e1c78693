/*
 * Builds what the library screen shows for the selected owner: the viewed user, else the signed-in
 * one. Each holder's constructor hands watch() a selection of the inputs that matter to it and
 * then builds once; from then on a changed selection starts the next build. startBuild() reads its
 * inputs before any wait, answers known or absent content through ready(), and otherwise asks the
 * cache or the service. A loaded member library then passes settled(), which keeps polling while
 * folder art is pending. All holders refer to one ViewedInputs, which ViewedLibraries therefore
 * declares before them.
 */
#include "session/viewed_library.h"

#include "services/rest/api_errors.h"
#include "util/color_seed.h"

#include <stdexcept>

namespace fc {

namespace {

using protocol::MemberLibraryShareLevel;
using ShareLevel = std::optional<MemberLibraryShareLevel>;

// Leaving out the time the requests take, art that stays pending is polled 30 times at the fast
// pace (300 s / 10 s) and 25 times at the slow one (1,500 s / 60 s).
constexpr Millis kArtFastPoll{10'000};
constexpr Millis kArtSlowPoll{60'000};
constexpr Millis kArtFastWindow{300'000};
constexpr Millis kArtGiveUp{1'800'000};
// The ten waits are 200, 400, 800, 1,600 and 3,200 ms and then five times 6,400 ms, about 38 s in
// all before a holder stays failed.
constexpr Millis kRetryBase{200};
constexpr Millis kRetryMax{6'400};
constexpr int kMaxRetries = 10;

// One pending folder is enough; a library without folders has nothing pending.
bool hasPendingArt(const protocol::Library& library)
{
    for (const auto& folder : library.folders()) {
        if (folder->artAi() == protocol::FolderArtAi::pending)
            return true;
    }
    return false;
}

// Wraps a value that is already known as a finished task. Awaiting it does not suspend, so the
// holder's build ends inside rebuild() and the value is there when that call returns.
template <class T>
QCoro::Task<T> ready(T value)
{
    co_return value;
}

} // namespace

// Both limits belong to the slower side: exactly 5 minutes already gives 60 s, and exactly 30
// minutes gives none.
std::optional<Millis> peerArtPollDelay(Millis elapsed)
{
    if (elapsed < kArtFastWindow)
        return kArtFastPoll;
    if (elapsed < kArtGiveUp)
        return kArtSlowPoll;
    return std::nullopt;
}

// Sorts the error by rethrowing it, since an exception_ptr does not reveal its type otherwise.
// Without an error there is nothing to retry.
std::optional<Millis> viewedContentRetry(int retryCount, const std::exception_ptr& error)
{
    if (!error || retryCount >= kMaxRetries)
        return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const SharedLibraryNoAccessException&) {
        return std::nullopt;
    } catch (const AppleMusicNotLinkedException&) {
        return std::nullopt;
    } catch (const SpotifyNotLinkedException&) {
        return std::nullopt;
    } catch (const std::logic_error&) {
        return std::nullopt;
    } catch (...) {
    }
    // Retry count 3 doubles three times: 200, 400, 800, 1,600 ms. The loop stops once the maximum
    // is reached, so a large count cannot overflow the delay.
    Millis delay = kRetryBase;
    for (int i = 0; i < retryCount && delay < kRetryMax; ++i)
        delay *= 2;
    return std::min(delay, kRetryMax);
}

// Makes no request and changes nothing in the cache, which it takes as const. Without a room, or
// with the owner not in it, the name stays the owner id.
std::optional<ViewedLibraryState> peekCachedSharedView(const SharedViewCache& cache, const std::string& owner,
                                                       const protocol::Room* room)
{
    const std::optional<SharedLibraryFetch> cached = cache.libraryFor(owner);
    if (!cached)
        return std::nullopt;
    std::string name = owner;
    if (room) {
        for (const auto& member : room->members()) {
            if (member->userId() == owner) {
                name = member->displayName();
                break;
            }
        }
    }
    return ViewedLibraryState{cached->library, owner, name, cached->canWrite, false};
}

// ---- inputs ---------------------------------------------------------------------------------------

std::optional<std::string> ViewedInputs::ownUserId() const
{
    const auto& user = connection.value().user();
    return user ? std::optional(user->id()) : std::nullopt;
}

std::optional<std::string> ViewedInputs::roomId() const
{
    return room.value() ? std::optional(room.value()->id()) : std::nullopt;
}

// The pointer belongs to the room's member list, so use it at once and do not keep it across a
// wait; null outside a room or for a user who is not in it.
const protocol::Member* ViewedInputs::member(const std::string& userId) const
{
    if (!room.value())
        return nullptr;
    for (const auto& entry : room.value()->members()) {
        if (entry->userId() == userId)
            return entry.get();
    }
    return nullptr;
}

namespace {

// The owner the screen shows: the viewed one, else the signed-in user; none signed out.
std::optional<std::string> selectedOwner(const ViewedInputs& in)
{
    // Being signed out outranks a viewed owner that is still set: there is nothing to show then.
    const auto own = in.ownUserId();
    if (!own)
        return std::nullopt;
    return in.owner.value().value_or(*own);
}

// Says that the owner is somebody other than the signed-in user, not that they are in the room.
// Signed out it would be true for every owner, so callers ask selectedOwner() first.
bool isMember(const ViewedInputs& in, const std::string& owner)
{
    return in.ownUserId() != owner;
}

// None means the user is not in the current room, which differs from a member whose level is
// MemberLibraryShareLevel::none.
ShareLevel levelOf(const ViewedInputs& in, const std::string& owner)
{
    const protocol::Member* member = in.member(owner);
    return member ? ShareLevel(member->libraryShareLevel()) : std::nullopt;
}

} // namespace

// ---- viewed library -------------------------------------------------------------------------------

ViewedLibraryNotifier::ViewedLibraryNotifier(const ViewedInputs& in, QObject* parent)
    : ViewedAsyncHolder(in.scheduler, parent)
    , m_in(in)
{
    using Selection = std::tuple<std::optional<std::string>, std::optional<std::string>, std::optional<std::string>,
                                 std::optional<std::string>, std::optional<std::string>, ShareLevel, const void*,
                                 const void*>;
    // The selection holds just what the present case depends on. For the own library the room
    // fields stay empty, so members coming and going cause no rebuild; for a member the own
    // library is left out. Library and cache are compared by address, so a new object counts as a
    // change.
    watch<Selection>(
        [this]() -> Selection {
            const auto& user = m_in.connection.value().user();
            const auto own = m_in.ownUserId();
            const auto owner = selectedOwner(m_in);
            if (!owner)
                return {};
            const std::optional<std::string> ownName = user ? std::optional(user->displayName()) : std::nullopt;
            if (!isMember(m_in, *owner))
                return {own, ownName, m_in.owner.value(), std::nullopt, std::nullopt, std::nullopt, nullptr,
                        m_in.library.value().get()};
            const protocol::Member* member = m_in.member(*owner);
            return {own,
                    ownName,
                    m_in.owner.value(),
                    m_in.roomId(),
                    member ? std::optional(member->displayName()) : std::nullopt,
                    levelOf(m_in, *owner),
                    m_in.cache.value().get(),
                    nullptr};
        },
        {&m_in.connection, &m_in.owner, &m_in.library, &m_in.room, &m_in.cache});
    // watch() records the selection without building, so the first build is started here. It
    // cannot move to the base constructor, where startBuild() is still pure virtual.
    rebuild();
}

// Not a coroutine itself: it reads every input now and passes copies on, so nothing of the holder
// is touched after a wait.
QCoro::Task<std::optional<ViewedLibraryState>> ViewedLibraryNotifier::startBuild()
{
    using Result = std::optional<ViewedLibraryState>;
    const auto owner = selectedOwner(m_in);
    if (!owner)
        return ready<Result>(std::nullopt);
    if (!isMember(m_in, *owner)) {
        const auto& library = m_in.library.value();
        if (!library)
            return ready<Result>(std::nullopt);
        const auto& user = m_in.connection.value().user();
        // An empty display name counts as no name and gives way to the user id.
        const std::string name = user && !user->displayName().empty() ? user->displayName() : *owner;
        return ready<Result>(ViewedLibraryState{library, *owner, name, true, true});
    }

    const auto roomId = m_in.roomId();
    const std::shared_ptr<LibraryApi> api = m_in.services.libraryApi().value();
    if (!roomId || !api)
        return ready<Result>(std::nullopt);
    const protocol::Member* member = m_in.member(*owner);
    const std::string name = member && !member->displayName().empty() ? member->displayName() : *owner;
    const std::shared_ptr<SharedViewCache> cache = m_in.cache.value();
    // The room and the share level are settled before the fetch: when noteShareLevel() answers
    // true the owner's content is evicted, so the fetch cannot be served what was cached under the
    // earlier level.
    cache->syncRoom(roomId);
    if (cache->noteShareLevel(*owner, levelOf(m_in, *owner)))
        cache->evictOwner(*owner);
    return memberView(cache, api, *owner, *roomId, name);
}

// Static with parameters by value, because they live in the coroutine's frame: the holder may be
// gone, or the provider may hold another cache, by the time the answer arrives.
QCoro::Task<std::optional<ViewedLibraryState>> ViewedLibraryNotifier::memberView(std::shared_ptr<SharedViewCache> cache,
                                                                                std::shared_ptr<LibraryApi> api,
                                                                                std::string owner, std::string roomId,
                                                                                std::string name)
{
    const QString ownerId = QString::fromStdString(owner);
    const QString room = QString::fromStdString(roomId);
    try {
        // The loader is a named value: temporaries inside a co_await expression are best avoided here.
        SharedViewSlot<SharedLibraryFetch>::Loader loader = [api, ownerId, room] {
            return api->fetchSharedLibrary(ownerId, room);
        };
        const SharedLibraryFetch fetched = co_await cache->fetchLibrary(owner, std::move(loader));
        co_return ViewedLibraryState{fetched.library, owner, name, fetched.canWrite, false};
    } catch (const SharedLibraryNoAccessException&) {
        // Drops what is cached for an owner who no longer gives access, in the same cache the
        // fetch used. The rethrown error reaches viewedContentRetry(), which plans no retry for
        // it.
        cache->evictOwner(owner);
        throw;
    }
}

void ViewedLibraryNotifier::settled(const std::optional<ViewedLibraryState>& state)
{
    // Only a member's library is polled; the own one is replaced through its holder, which the
    // selection watches.
    if (!state || state->isOwn || !state->library)
        return;
    SharedViewCache& cache = *m_in.cache.value();
    if (!hasPendingArt(*state->library)) {
        // Forgets the start time, so art that becomes pending later gets a full fast window of its
        // own.
        cache.resetArtPending(state->ownerId);
        return;
    }
    // The time comes from the cache rather than the holder, so it carries over from one poll to
    // the next. First seen at 1,000 s and now 1,290 s gives 290 s and a wait of 10 s; at 1,320 s
    // it is 320 s and a wait of 60 s.
    const Millis now = scheduler().clock().now();
    const Millis since = cache.artPendingSince(state->ownerId, now);
    // Without a delay no timer is set, and polling rests until something else rebuilds. The next
    // build's cancelTimers() ends a timer still running.
    if (const auto delay = peerArtPollDelay(now - since))
        m_artPoll = scheduler().singleShot(*delay, [this] { rebuild(); });
}

void ViewedLibraryNotifier::refreshAfterWrite(const std::string& owner)
{
    SharedViewCache& cache = *m_in.cache.value();
    // Marked stale before the rebuild, so that the rebuild's own fetch is already the new request.
    // The art clock is reset as well, which puts polling back to the fast pace.
    cache.staleLibrary(owner);
    cache.resetArtPending(owner);
    if (m_in.owner.value() == owner)
        rebuild();
}

void ViewedLibraryNotifier::patchPeerLibrary(const std::string& owner, const SharedViewCache::LibraryEdit& edit)
{
    // The edit runs separately on the cached and on the shown library, so it must give the same
    // result when applied twice to equal input and must not count its calls.
    m_in.cache.value()->patchLibrary(owner, edit);
    const auto& current = value();
    // The outer optional is empty until a build has given a value, the inner one when that build
    // had nothing to show.
    if (!current || !*current)
        return;
    const ViewedLibraryState& shown = **current;
    if (shown.isOwn || shown.ownerId != owner || !shown.library)
        return;
    // The new state is complete before setValue() overwrites the value that `shown` refers to. A
    // build under way is not cancelled, and its result replaces this edit.
    setValue(ViewedLibraryState{edit(*shown.library), shown.ownerId, shown.ownerName, shown.canWrite, false});
}

// ---- viewed playlists -----------------------------------------------------------------------------

ViewedPlaylistsNotifier::ViewedPlaylistsNotifier(const ViewedInputs& in, QObject* parent)
    : ViewedAsyncHolder(in.scheduler, parent)
    , m_in(in)
{
    using Selection = std::tuple<std::optional<std::string>, std::optional<std::string>, std::optional<std::string>,
                                 const void*, ShareLevel, const void*, const void*>;
    // Unlike the library's selection this one includes the REST service, so a new service object
    // loads a member's playlists again. The own case leaves it null, as those lists come from the
    // playlists holder.
    watch<Selection>(
        [this]() -> Selection {
            const auto owner = selectedOwner(m_in);
            if (!owner)
                return {};
            if (!isMember(m_in, *owner))
                return {m_in.ownUserId(), m_in.owner.value(), std::nullopt, nullptr, std::nullopt, nullptr,
                        m_in.playlists.value().get()};
            return {m_in.ownUserId(),
                    m_in.owner.value(),
                    m_in.roomId(),
                    m_in.services.playlistsApi().value().get(),
                    levelOf(m_in, *owner),
                    m_in.cache.value().get(),
                    nullptr};
        },
        {&m_in.connection, &m_in.owner, &m_in.playlists, &m_in.room, &m_in.cache, &m_in.services.playlistsApi()});
    rebuild();
}

QCoro::Task<std::optional<ViewedPlaylists>> ViewedPlaylistsNotifier::startBuild()
{
    using Result = std::optional<ViewedPlaylists>;
    const auto owner = selectedOwner(m_in);
    if (!owner)
        return ready<Result>(std::nullopt);
    // Own playlists that have not arrived give an empty list under the owner's id, not none.
    if (!isMember(m_in, *owner))
        return ready<Result>(ViewedPlaylists{*owner, m_in.playlists.value() ? *m_in.playlists.value() : PlaylistList{}});
    const auto roomId = m_in.roomId();
    const std::shared_ptr<PlaylistsApi> api = m_in.services.playlistsApi().value();
    if (!roomId || !api)
        return ready<Result>(std::nullopt);
    const std::shared_ptr<SharedViewCache> cache = m_in.cache.value();
    // The share level is noted by the library holder, not here. ViewedLibraries creates that
    // holder first, and Qt calls slots in the order they were connected, so on a room change its
    // eviction comes before this build.
    cache->syncRoom(roomId);
    // A coroutine lambda without captures: its arguments live in its frame.
    return [](std::shared_ptr<SharedViewCache> shared, std::shared_ptr<PlaylistsApi> service, std::string member,
              QString room) -> QCoro::Task<Result> {
        const QString ownerId = QString::fromStdString(member);
        SharedViewSlot<PlaylistList>::Loader loader = [service, ownerId, room] {
            return service->fetchPlaylists(ownerId, room);
        };
        PlaylistList list = co_await shared->fetchPlaylists(member, std::move(loader));
        co_return ViewedPlaylists{member, std::move(list)};
    }(cache, api, *owner, QString::fromStdString(*roomId));
}

// ---- streaming playlists --------------------------------------------------------------------------

ViewedAppleMusicPlaylistsNotifier::ViewedAppleMusicPlaylistsNotifier(const ViewedInputs& in, QObject* parent)
    : ViewedAsyncHolder(in.scheduler, parent)
    , m_in(in)
{
    using Selection = std::tuple<std::optional<std::string>, const void*, std::optional<std::string>, ShareLevel,
                                 const void*>;
    // Without a viewed owner the list depends on the service alone, so room, level and cache stay
    // out of the selection and their changes cause no request.
    watch<Selection>(
        [this]() -> Selection {
            const auto& owner = m_in.owner.value();
            const void* api = m_in.services.playlistsApi().value().get();
            if (!owner || !api)
                return {owner, api, std::nullopt, std::nullopt, nullptr};
            return {owner, api, m_in.roomId(), levelOf(m_in, *owner), m_in.cache.value().get()};
        },
        {&m_in.owner, &m_in.room, &m_in.cache, &m_in.services.playlistsApi()});
    rebuild();
}

QCoro::Task<AppleMusicPlaylistList> ViewedAppleMusicPlaylistsNotifier::startBuild()
{
    const std::shared_ptr<PlaylistsApi> api = m_in.services.playlistsApi().value();
    // No service gives an empty list rather than an error, so no retry is planned; the service is
    // watched, and a new one starts the next build.
    if (!api)
        return ready(AppleMusicPlaylistList{});
    const auto& owner = m_in.owner.value();
    if (!owner)
        return api->fetchAppleMusicPlaylists();
    const auto roomId = m_in.roomId();
    if (!roomId)
        return ready(AppleMusicPlaylistList{});
    const std::shared_ptr<SharedViewCache> cache = m_in.cache.value();
    cache->syncRoom(roomId);
    // A cached list settles the build without a wait, so the screen does not pass through a
    // loading state.
    if (auto cached = cache->appleMusicFor(*owner))
        return ready(std::move(*cached));
    const QString ownerId = QString::fromStdString(*owner);
    const QString room = QString::fromStdString(*roomId);
    return cache->fetchAppleMusic(*owner, [api, ownerId, room] { return api->fetchAppleMusicPlaylists(ownerId, room); });
}

ViewedSpotifyPlaylists::ViewedSpotifyPlaylists(const ViewedInputs& in, QObject* parent)
    : ViewedAsyncHolder(in.scheduler, parent)
    , m_in(in)
{
    using Selection = std::tuple<std::optional<std::string>, const void*, std::optional<std::string>>;
    // Share level and cache are left out because this list is not cached; the room id counts only
    // when a member's list can be asked for.
    watch<Selection>(
        [this]() -> Selection {
            const auto& owner = m_in.owner.value();
            const void* api = m_in.services.playlistsApi().value().get();
            return {owner, api, owner && api ? m_in.roomId() : std::nullopt};
        },
        {&m_in.owner, &m_in.room, &m_in.services.playlistsApi()});
    rebuild();
}

QCoro::Task<std::vector<SpotifyPlaylistSummary>> ViewedSpotifyPlaylists::startBuild()
{
    using Result = std::vector<SpotifyPlaylistSummary>;
    const std::shared_ptr<PlaylistsApi> api = m_in.services.playlistsApi().value();
    if (!api)
        return ready(Result{});
    const auto& owner = m_in.owner.value();
    // The call without arguments asks for the signed-in user's own playlists; a member's needs
    // both the owner and the room.
    if (!owner)
        return api->fetchSpotifyPlaylists();
    const auto roomId = m_in.roomId();
    if (!roomId)
        return ready(Result{});
    return api->fetchSpotifyPlaylists(QString::fromStdString(*owner), QString::fromStdString(*roomId));
}

// ---- the whole ------------------------------------------------------------------------------------

ViewedLibraries::ViewedLibraries(Scheduler& scheduler, const ValueHolder<ConnectionState>& connection,
                                 const RoomNotifier& room, const LibraryNotifier& library,
                                 const PlaylistsNotifier& playlists, const SessionValues& services,
                                 const ViewedLibraryOwnerNotifier& owner, QObject* parent)
    : QObject(parent)
    , m_cache(connection)
    , m_prefetcher(m_cache, services)
    , m_inputs{scheduler, connection, room, library, playlists, services, owner, m_cache}
    , m_library(m_inputs)
    , m_playlists(m_inputs)
    , m_appleMusic(m_inputs)
    , m_spotify(m_inputs)
    , m_accentSeed(
          [this]() -> std::optional<std::int64_t> {
              // Viewing oneself explicitly counts as the own library. m_inputs is declared before
              // m_accentSeed, so it is complete whenever this runs.
              const auto& viewed = m_inputs.owner.value();
              if (!viewed || viewed == m_inputs.ownUserId())
                  return std::nullopt;
              const protocol::Member* member = m_inputs.member(*viewed);
              if (!member)
                  return std::nullopt;
              return static_cast<std::int64_t>(opaqueSeed(member->colorSeed().value_or(kDefaultPeerAccentSeed)));
          },
          {&owner, &connection, &room})
{
}

PlaylistList ViewedLibraries::watchPlaylistsForSelectedOwner() const
{
    const auto owner = selectedOwner(m_inputs);
    if (!owner)
        return {};
    if (!isMember(m_inputs, *owner))
        return m_inputs.playlists.value() ? *m_inputs.playlists.value() : PlaylistList{};
    // The cache decides whether a member's list may still be shown: after an eviction the holder
    // can keep its old value while it loads, and that must not appear.
    const std::optional<PlaylistList> cached = m_cache.value()->playlistsFor(*owner);
    const auto& held = m_playlists.value();
    // The owner is compared because the holder keeps its last value during a build. After a switch
    // from member a to member b it still holds a's list, so b's cached list is returned, or an
    // empty one.
    if (held && *held && (*held)->ownerId == *owner && !m_playlists.hasFailed() && cached)
        return (*held)->playlists;
    return cached.value_or(PlaylistList{});
}

bool ViewedLibraries::playlistsKnownForSelectedOwner() const
{
    const auto owner = selectedOwner(m_inputs);
    if (!owner || !isMember(m_inputs, *owner))
        return true;
    // A cached empty list counts as known: that member really has no playlists to show.
    return m_cache.value()->playlistsFor(*owner).has_value();
}

} // namespace fc
