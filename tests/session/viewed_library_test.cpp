// Viewed member libraries and playlists against the test peer's library model, in virtual time:
// the owner's reset on a room change, one request per member while one runs, eviction on a new share
// level and on refusal, the folder-art poll and the retry schedule, the prefetcher, local patches,
// the playlists for the selected owner and the accent colour.
#include "session/viewed_library.h"

#include "peer/http/http_server.h"
#include "peer/models/library_model.h"
#include "recording_secure_store.h"
#include "services/rest/api_errors.h"
#include "services/task_probe.h"
#include "state/server_url_notifier.h"
#include "virtual_time.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace fc {
namespace {

using protocol::Member;
using protocol::MemberLibraryShareLevel;
using protocol::Room;
using protocol::User;
using test::PeerHttpAnswer;
using test::PeerHttpServer;
using test::PeerLibraryModel;
using Level = MemberLibraryShareLevel;

// The display name differs from the id ("bob name" for bob), so a test can tell whether a name
// came from the room or is the id used in its place.
protocol::Ptr<Member> member(const std::string& id, Level level, std::optional<std::int64_t> seed = std::nullopt)
{
    return std::make_shared<const Member>(
        Member({.userId = id, .displayName = id + " name", .libraryShareLevel = level, .colorSeed = seed}));
}

class ViewedLibraryTest : public ::testing::Test {
protected:
    // Signs alice in without a token, so the services work with whatever port the peer was given.
    // The address is set first, since the port exists only after listen().
    void SetUp() override
    {
        ASSERT_TRUE(peer.listen());
        serverUrl.update(QStringLiteral("ws://127.0.0.1:%1/ws").arg(peer.port()));
        auto user = std::make_shared<const User>(User({.id = "alice", .displayName = "Alice"}));
        connection.set(ConnectionState().copyWith({.status = Status::ready, .user = user}));
    }

    // Applies a new Room object on every call. With the same id this is an update of the room,
    // with another id a change of room.
    void enterRoom(const std::string& id, std::vector<protocol::Ptr<Member>> members)
    {
        room.apply(std::make_shared<const Room>(Room({.id = id, .members = std::move(members)})));
    }
    // Alice's own level stays fixed, so only bob's level or seed differs between two calls.
    void enterRoomWithBob(Level level, std::optional<std::int64_t> seed = std::nullopt)
    {
        enterRoom("r1", {member("alice", Level::write), member("bob", level, seed)});
    }
    // A running total since the start of the test; the tests compare it before and after a step.
    qsizetype sharedRequests(const QByteArray& ownerId = "bob") const
    {
        return peer.requestsTo("GET", "/api/library/shared/" + ownerId).size();
    }
    // Turns the event loop until the viewed library settled.
    bool settled() { return test::pumpUntil([this] { return !viewed.library().isLoading(); }); }
    // Returns null both while no value has arrived and when the value says that there is no
    // library. The pointer leads into the holder's current value, so call this again after each
    // change instead of keeping it.
    const ViewedLibraryState* shown()
    {
        const auto& value = viewed.library().value();
        return value && *value ? &**value : nullptr;
    }

    // The order follows the dependencies: services borrows owner, and viewed borrows nearly
    // everything above it. Being last, viewed is destroyed first.
    PeerHttpServer peer;
    PeerLibraryModel model{peer};
    test::VirtualTime time;
    test::RecordingSecureStore store;
    SettableHolder<ConnectionState> connection{ConnectionState()};
    RoomNotifier room{time};
    ServerUrlNotifier serverUrl{store};
    LibraryNotifier library;
    PlaylistsNotifier playlists;
    ViewedLibraryOwnerNotifier owner{room};
    // Given the same owner holder as viewed, so that selecting a member also changes the owner
    // context of the library service.
    SessionValues services{time, connection, room, serverUrl, &owner, nullptr};
    ViewedLibraries viewed{time, connection, room, library, playlists, services, owner};
};

TEST_F(ViewedLibraryTest, OwnLibraryNeedsNoRequestAndTheOwnerResetsOnlyOnAnotherRoom)
{
    // The own library comes from the LibraryNotifier and not from a request, so nothing is shown
    // until it is set.
    EXPECT_EQ(shown(), nullptr); // the own library has not arrived
    library.set(std::make_shared<const protocol::Library>(protocol::Library({.userId = "alice"})));
    ASSERT_NE(shown(), nullptr);
    EXPECT_TRUE(shown()->isOwn);
    EXPECT_TRUE(shown()->canWrite);
    EXPECT_EQ(shown()->ownerName, "Alice");

    enterRoomWithBob(Level::read);
    owner.set("bob");
    // Selecting bob reaches the REST service at once, with the current room as part of the
    // context.
    EXPECT_EQ(services.libraryApi().value()->owner(), (LibraryOwnerContext{"bob", "r1"}));
    enterRoomWithBob(Level::read); // the same room again: the owner stays
    EXPECT_EQ(owner.value(), "bob");
    // Bob was chosen inside r1, and his library is shared through that room. In r2 the choice is
    // dropped, and the owner context goes with it.
    enterRoom("r2", {member("alice", Level::none)});
    EXPECT_EQ(owner.value(), std::nullopt);
    EXPECT_EQ(services.libraryApi().value()->owner(), std::nullopt);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(shown()->isOwn);
    // Both sides count requests, so any call made for the own library would make the total larger
    // than bob's share.
    EXPECT_EQ(peer.requests().size(), sharedRequests()); // only the member fetch went out
}

TEST_F(ViewedLibraryTest, RebuildsWhileARequestRunsShareItAndANewLevelFetchesAgain)
{
    model.addTrack("bob", "Bob's song");
    model.shareWithRoom("bob", "r1", false);
    enterRoomWithBob(Level::read);
    owner.set("bob");
    // Two rebuilds while the first request is still running. They join it, which is why the total
    // stays at one.
    viewed.library().rebuild();
    viewed.library().rebuild();
    ASSERT_TRUE(settled());
    EXPECT_EQ(sharedRequests(), 1);
    ASSERT_NE(shown(), nullptr);
    EXPECT_EQ(shown()->ownerName, "bob name");
    EXPECT_FALSE(shown()->canWrite);
    EXPECT_FALSE(shown()->isOwn);

    // Read becomes write: the cached content goes and the library is fetched again.
    model.shareWithRoom("bob", "r1", true);
    // The room update alone triggers the change; nobody calls rebuild(). Dropping the old content
    // is checked before the event loop runs, so a view cannot go on with the old rights in the
    // meantime.
    enterRoomWithBob(Level::write);
    EXPECT_FALSE(viewed.cache().libraryFor("bob"));
    ASSERT_TRUE(settled());
    EXPECT_EQ(sharedRequests(), 2);
    EXPECT_TRUE(shown()->canWrite);
    EXPECT_TRUE(viewed.cache().libraryFor("bob")->canWrite);
}

TEST_F(ViewedLibraryTest, RefusalEvictsTheMemberAndIsNotRetried)
{
    model.addPlaylist("bob", "Bob's list");
    model.shareWithRoom("bob", "r1", false);
    enterRoomWithBob(Level::read);
    const protocol::Room& current = *room.value();
    // Fills the cache for bob without selecting him, so there is content to lose when access is
    // refused later.
    viewed.prefetcher().warm(current, "alice");
    ASSERT_TRUE(test::pumpUntil([this] { return viewed.cache().playlistsFor("bob").has_value(); }));

    model.setShare("bob", "r1", std::nullopt); // the server no longer lets alice in
    // With the library still cached, selecting bob would not ask the server and the refusal would
    // not be seen.
    viewed.cache().evictOwner("bob");
    owner.set("bob");
    ASSERT_TRUE(settled());
    // The error is held as an exception_ptr, so it has to be thrown again to check its type.
    EXPECT_THROW(std::rethrow_exception(viewed.library().error()), SharedLibraryNoAccessException);
    EXPECT_TRUE(viewed.library().hasFailed());
    EXPECT_FALSE(viewed.cache().playlistsFor("bob"));
    const auto requests = sharedRequests();
    // Far longer than the longest retry delay of 6.4 s, so a planned retry would have shown
    // itself.
    time.advance(60s);
    EXPECT_FALSE(viewed.library().isLoading());
    EXPECT_EQ(sharedRequests(), requests);
}

TEST_F(ViewedLibraryTest, ServerFailuresAreRetriedOnTheBackOffScheduleTenTimes)
{
    // The delay doubles from 200 ms and stops growing at 6400 ms: count 3 gives 200 * 8 = 1600,
    // count 5 gives 6400, and so does count 6. From count 10 there is no further try.
    const std::pair<int, std::optional<int>> table[] = {{0, 200},   {1, 400},   {2, 800},   {3, 1600},
                                                       {4, 3200},  {5, 6400},  {6, 6400},  {9, 6400},
                                                       {10, std::nullopt}};
    const auto failure = std::make_exception_ptr(std::runtime_error("offline"));
    for (const auto& [count, delay] : table) {
        const auto expected = delay ? std::optional<Millis>(*delay) : std::nullopt;
        EXPECT_EQ(viewedContentRetry(count, failure), expected) << count;
    }
    // These are not retried even at count 0: asking again cannot grant access or link an account,
    // and invalid_argument marks a fault in the program.
    for (const auto& kind : {std::make_exception_ptr(SharedLibraryNoAccessException()),
                             std::make_exception_ptr(SpotifyNotLinkedException()),
                             std::make_exception_ptr(AppleMusicNotLinkedException()),
                             std::make_exception_ptr(std::invalid_argument("bug"))})
        EXPECT_EQ(viewedContentRetry(0, kind), std::nullopt);

    peer.setAnswer("GET", "/api/library/shared/bob", PeerHttpAnswer::json(500, "{}"));
    enterRoomWithBob(Level::read);
    owner.set("bob");
    std::vector<Millis> at;
    // Steps of 100 ms divide every delay evenly, so each retry falls exactly on a step. Letting
    // the request settle within the step costs no virtual time, and the next delay counts from
    // there.
    for (Millis now{0}; now <= 45s; now += 100ms) {
        if (now > 0ms)
            time.advance(100ms);
        const auto before = sharedRequests();
        ASSERT_TRUE(settled());
        // The first request may already be out before the loop takes its count, so at time zero a
        // total of one is accepted as well.
        if (sharedRequests() > before || (now == 0ms && sharedRequests() == 1))
            at.push_back(time.now());
    }
    // Sums of the delays: 0, 200, 200 + 400 = 600, then 1400 and so on up to 38200. That makes
    // eleven requests, the first and ten retries. Another would fall at 44600, which the 45 s loop
    // would still catch.
    const std::vector<Millis> expected{0ms,    200ms,   600ms,   1400ms,  3000ms, 6200ms,
                                       12600ms, 19000ms, 25400ms, 31800ms, 38200ms};
    EXPECT_EQ(at, expected);
    EXPECT_TRUE(viewed.library().hasFailed());
}

TEST_F(ViewedLibraryTest, PendingFolderArtIsPolledEveryTenThenSixtySecondsThenNoMore)
{
    // The limits belong to the later step: just under 300 s the delay is still 10 s, at exactly
    // 300 s it is 60 s, and at 1800 s polling ends.
    const std::pair<Millis, std::optional<Millis>> table[] = {
        {0ms, 10s}, {299'999ms, 10s}, {300s, 60s}, {1'799'999ms, 60s}, {1800s, std::nullopt}};
    for (const auto& [elapsed, delay] : table)
        EXPECT_EQ(peerArtPollDelay(elapsed), delay) << elapsed.count();

    const std::string folder = model.addFolder("bob", "Tango");
    model.patchFolder("bob", folder, {{"artAi", "pending"}});
    model.shareWithRoom("bob", "r1", false);
    enterRoomWithBob(Level::read);
    owner.set("bob");
    std::vector<Millis> at;
    // Runs five minutes past the end of polling, so a poll that went on would be recorded.
    for (Millis now{0}; now <= 35min; now += 1s) {
        if (now > 0ms)
            time.advance(1s);
        const auto before = sharedRequests();
        ASSERT_TRUE(settled());
        if (sharedRequests() > before || (now == 0ms && sharedRequests() == 1))
            at.push_back(time.now());
    }
    // 31 requests from 0 to 300 s and 25 from 360 to 1800 s. The one at 300 s was still planned
    // with the short delay; from there the long one applies.
    std::vector<Millis> expected;
    for (Millis t{0}; t <= 300s; t += 10s)
        expected.push_back(t);
    for (Millis t{360s}; t <= 1800s; t += 60s)
        expected.push_back(t);
    EXPECT_EQ(at, expected);

    // Once the art is drawn, a write starts the clock again.
    model.patchFolder("bob", folder, {{"artAi", "done"}});
    // The clock had run out at 1800 s. Seeing the art finished resets it, so the next pending art
    // is polled every 10 s again.
    viewed.library().refreshAfterWrite("bob");
    ASSERT_TRUE(settled());
    model.patchFolder("bob", folder, {{"artAi", "pending"}});
    viewed.library().refreshAfterWrite("bob");
    ASSERT_TRUE(settled());
    const auto requests = sharedRequests();
    time.advance(10s);
    ASSERT_TRUE(settled());
    EXPECT_EQ(sharedRequests(), requests + 1);
}

TEST_F(ViewedLibraryTest, PrefetcherWarmsSharingMembersOnceAndAgainAfterANewLevel)
{
    model.shareWithRoom("bob", "r1", false);
    model.shareWithRoom("carol", "r1", false);
    // Bob is listed twice to show that a duplicate costs no second request. Alice is the viewer
    // herself and dave shares nothing, so neither is fetched.
    enterRoom("r1", {member("alice", Level::read), member("bob", Level::read), member("bob", Level::read),
                     member("carol", Level::read), member("dave", Level::none)});
    viewed.prefetcher().warm(*room.value(), "alice");
    ASSERT_TRUE(test::pumpUntil([this] { return viewed.cache().playlistsFor("carol").has_value(); }));
    // Nothing has changed since the first call, so this one must send nothing.
    viewed.prefetcher().warm(*room.value(), "alice");
    EXPECT_EQ(sharedRequests("bob"), 1);
    EXPECT_EQ(sharedRequests("carol"), 1);
    EXPECT_EQ(sharedRequests("alice") + sharedRequests("dave"), 0);
    EXPECT_EQ(peer.requestsTo("GET", "/api/playlists").size(), 2);

    model.shareWithRoom("bob", "r1", true);
    enterRoom("r1", {member("alice", Level::read), member("bob", Level::write), member("carol", Level::read)});
    viewed.prefetcher().warm(*room.value(), "alice");
    // Checked right after warm() and before the event loop runs: the old read-only content goes
    // first, then the new one is fetched. Carol's level is unchanged and her content is left
    // alone.
    EXPECT_FALSE(viewed.cache().libraryFor("bob"));
    ASSERT_TRUE(test::pumpUntil([this] { return viewed.cache().libraryFor("bob").has_value(); }));
    EXPECT_TRUE(viewed.cache().libraryFor("bob")->canWrite);
    EXPECT_EQ(sharedRequests("bob"), 2);
    EXPECT_EQ(sharedRequests("carol"), 1);

    // Carol leaves: her content goes once.
    enterRoom("r1", {member("alice", Level::read), member("bob", Level::write)});
    viewed.prefetcher().warm(*room.value(), "alice");
    EXPECT_FALSE(viewed.cache().libraryFor("carol"));
    // The entry remains, holding an empty level instead of being absent. It records that her
    // departure has been dealt with, so later calls need not evict her again.
    EXPECT_EQ(viewed.cache().shareLevelEntry("carol"), std::optional<SharedViewCache::ShareLevel>(SharedViewCache::ShareLevel{}));
}

TEST_F(ViewedLibraryTest, PatchesPlaylistsForTheSelectedOwnerAndAccentColour)
{
    model.addTrack("bob", "One");
    model.addPlaylist("bob", "Bob's list");
    model.shareWithRoom("bob", "r1", false);
    model.shareWithRoom("carol", "r1", false);
    enterRoom("r1", {member("alice", Level::read, 7), member("bob", Level::read), member("carol", Level::read, 42)});
    // With the own library selected there is no accent, although alice has a seed in this room.
    EXPECT_EQ(viewed.peerAccentSeed().value(), std::nullopt);
    owner.set("bob");
    // Bob has no seed, and the default stands in for it.
    EXPECT_EQ(viewed.peerAccentSeed().value(), kDefaultPeerAccentSeed);
    EXPECT_EQ(kDefaultPeerAccentSeed, 4283178389);
    ASSERT_TRUE(settled());
    ASSERT_TRUE(test::pumpUntil([this] { return !viewed.playlists().isLoading(); }));
    ASSERT_EQ(viewed.watchPlaylistsForSelectedOwner().size(), 1u);

    // A patch of another member changes only the cache; of the viewed one, the shown library too.
    viewed.prefetcher().warm(*room.value(), "alice");
    ASSERT_TRUE(test::pumpUntil([this] { return viewed.cache().libraryFor("carol").has_value(); }));
    // Builds a new library instead of changing the old one, since libraries are shared as const
    // objects. The owner's id is kept.
    const auto empty = [](const protocol::Library& lib) {
        return std::make_shared<const protocol::Library>(protocol::Library({.userId = lib.userId()}));
    };
    viewed.library().patchPeerLibrary("carol", empty);
    EXPECT_TRUE(viewed.cache().libraryFor("carol")->library->tracks().empty());
    // Peeking reads only the cache and the given room. The name comes from the room's member list;
    // without a room the id is used, and a member who is not cached gives nothing.
    const auto peeked = peekCachedSharedView(viewed.cache(), "carol", room.value().get());
    ASSERT_TRUE(peeked);
    EXPECT_EQ(peeked->ownerName, "carol name");
    EXPECT_FALSE(peeked->isOwn);
    EXPECT_EQ(peekCachedSharedView(viewed.cache(), "carol", nullptr)->ownerName, "carol");
    EXPECT_FALSE(peekCachedSharedView(viewed.cache(), "zed", room.value().get()));
    // Patching carol left bob's shown library alone. It still has its one track until the patch
    // for bob arrives.
    EXPECT_EQ(shown()->library->tracks().size(), 1u);
    viewed.library().patchPeerLibrary("bob", empty);
    EXPECT_TRUE(shown()->library->tracks().empty());
    // Both patches worked on local data, so bob was fetched just once.
    EXPECT_EQ(sharedRequests("bob"), 1);

    // Evicted content shows no playlists even while the holder still has the old list.
    viewed.cache().evictOwner("bob");
    EXPECT_TRUE(viewed.playlists().value().has_value());
    // The list is tied to what the cache holds. This keeps evicted content out of view until the
    // holder has fetched again.
    EXPECT_TRUE(viewed.watchPlaylistsForSelectedOwner().empty());

    // A seed without its alpha byte (42 is 0x0000002A) is the same colour, opaque.
    owner.set("carol");
    EXPECT_EQ(viewed.peerAccentSeed().value(), 0xFF00002A);
}

TEST_F(ViewedLibraryTest, AnotherUserGetsAFreshCacheAndTheHoldersFetchAgain)
{
    model.shareWithRoom("bob", "r1", false);
    enterRoomWithBob(Level::read);
    owner.set("bob");
    ASSERT_TRUE(settled());
    // Only the address is compared later. The cache behind this pointer must not be used once the
    // user has changed.
    const SharedViewCache* before = &viewed.cache();
    EXPECT_TRUE(before->libraryFor("bob"));

    // The same user with a new status keeps the cache; another user does not.
    connection.set(connection.value().copyWith({.status = Status::connecting}));
    EXPECT_EQ(&viewed.cache(), before);
    auto carol = std::make_shared<const User>(User({.id = "carol", .displayName = "Carol"}));
    // What alice may see says nothing about carol's rights, so the cache is not carried over. The
    // selected owner stays, which is why bob is fetched a second time.
    connection.set(ConnectionState().copyWith({.status = Status::ready, .user = carol}));
    EXPECT_NE(&viewed.cache(), before);
    ASSERT_TRUE(settled());
    EXPECT_EQ(sharedRequests(), 2);
    ASSERT_NE(shown(), nullptr);
    EXPECT_EQ(shown()->ownerId, "bob");
    EXPECT_TRUE(viewed.cache().libraryFor("bob"));

    connection.set(ConnectionState());
    ASSERT_TRUE(settled());
    // Nobody is signed in, so neither bob's library nor an own one is shown.
    EXPECT_EQ(shown(), nullptr);
}

TEST_F(ViewedLibraryTest, AppleMusicOfAMemberComesFromTheCacheSpotifyAlwaysAsks)
{
    peer.setAnswer("GET", "/api/playlists/appleMusic", PeerHttpAnswer::json(200, R"([{"id":"a","name":"A"}])"));
    peer.setAnswer("GET", "/api/playlists/spotify", PeerHttpAnswer::json(200, "[]"));
    model.shareWithRoom("bob", "r1", false); // a refused library would evict bob's lists too
    enterRoomWithBob(Level::read);
    owner.set("bob");
    // Both lists load on their own, so the wait covers the two of them before the requests are
    // counted.
    ASSERT_TRUE(test::pumpUntil([this] {
        return !viewed.appleMusicPlaylists().isLoading() && !viewed.spotifyPlaylists().isLoading();
    }));
    EXPECT_EQ(viewed.appleMusicPlaylists().value()->size(), 1u);
    const auto apple = peer.requestsTo("GET", "/api/playlists/appleMusic").size();
    const auto spotify = peer.requestsTo("GET", "/api/playlists/spotify").size();
    EXPECT_EQ(peer.requestsTo("GET", "/api/playlists/spotify").last().rawQuery, "ownerId=bob&roomId=r1");

    // The same rebuild on both holders: the Apple Music list is served from the cache and its
    // count stays, while the Spotify count rises by one.
    viewed.appleMusicPlaylists().rebuild();
    viewed.spotifyPlaylists().rebuild();
    ASSERT_TRUE(test::pumpUntil([this] {
        return !viewed.appleMusicPlaylists().isLoading() && !viewed.spotifyPlaylists().isLoading();
    }));
    EXPECT_EQ(peer.requestsTo("GET", "/api/playlists/appleMusic").size(), apple);
    EXPECT_EQ(peer.requestsTo("GET", "/api/playlists/spotify").size(), spotify + 1);
}

} // namespace
} // namespace fc
