// Two devices in one room of the development server (in process): what the owner sets on the
// sharing page decides, at once, the owner's share level in the other device's room, what that
// device reads of the library and the playlists, what it may edit and which of the owner's songs it
// may queue: the profile default, then the room's override, then single folders.
#include "peer/dev_server.h"

#include "app/app_context.h"
#include "services/account/sharing_api.h"
#include "services/library/library_api.h"
#include "services/library/playlists_api.h"
#include "services/rest/api_errors.h"
#include "task_probe.h"
#include "util/detached_task.h"
#include "util/store/in_memory_secure_store.h"
#include "util/time/clock.h"

#include <gtest/gtest.h>

namespace fc {
namespace {

using protocol::MemberLibraryShareLevel;

// The upper limit of each wait, not a delay: a wait ends as soon as its condition holds.
constexpr int kWaitMs = 10'000;

class DevServerSharing : public ::testing::Test {
protected:
    // The library is filled before anyone signs in. Bob can join only once Ana's room has reached
    // her device, because the join code is read from there.
    void SetUp() override
    {
        ASSERT_TRUE(server.open());
        ASSERT_TRUE(server.listen()) << server.error().toStdString();
        auto& library = server.libraries();
        // One song in each folder and both in one playlist, so sharing a single folder must leave
        // exactly one song visible in the library and in the playlist.
        waltz = library.addFolder("ana", "Waltz");
        tango = library.addFolder("ana", "Tango");
        moonRiver = library.addTrack("ana", "Moon River", waltz);
        cumparsita = library.addTrack("ana", "La Cumparsita", tango);
        const std::string mix = library.addPlaylist("ana", "Mix");
        library.addPlaylistItem("ana", mix, moonRiver);
        library.addPlaylistItem("ana", mix, cumparsita);
        ana = signedIn(QStringLiteral("Ana"));
        bob = signedIn(QStringLiteral("Bob"));
        ana->connection().createRoom("Floor");
        ASSERT_TRUE(test::pumpUntil([&] { return ana->room().value() != nullptr; }, kWaitMs));
        roomId = ana->room().value()->id();
        bob->connection().joinRoom(ana->room().value()->joinCode().value());
        // Waits for both sides: Bob's device has the room, and Ana's lists two members.
        ASSERT_TRUE(test::pumpUntil([&] { return bob->room().value() && ana->room().value()->members().size() == 2; }, kWaitMs));
    }

    // Every call builds a separate client with its own store, so Ana and Bob hold separate
    // sessions, as two devices would.
    std::unique_ptr<AppContext> signedIn(const QString& name)
    {
        auto context = std::make_unique<AppContext>(std::make_unique<SystemScheduler>(), std::make_unique<InMemorySecureStore>());
        context->serverUrl().update(server.wsUrl().toString());
        startDetached(context->connection().connect(Session::dev(name)), QStringLiteral("sign-in"));
        EXPECT_TRUE(test::pumpUntil([&] { return context->connection().value().status() == Status::ready; }, kWaitMs));
        return context;
    }

    // Ana's share level as Bob's device sees it in the room.
    std::optional<MemberLibraryShareLevel> anasLevelForBob() const
    {
        // No value means that Bob has no room or Ana is not among its members, which differs from
        // the level `none`, where she is present but shares nothing.
        const auto room = bob->room().value();
        if (!room)
            return std::nullopt;
        for (const auto& member : room->members())
            if (member->userId() == "ana")
                return member->libraryShareLevel();
        return std::nullopt;
    }
    // A change reaches Bob's device through the room connection some time after Ana's request is
    // answered, so the level is waited for rather than read once. False means it did not come
    // within the limit.
    bool bobSees(MemberLibraryShareLevel level) const
    {
        return test::pumpUntil([&] { return anasLevelForBob() == level; }, kWaitMs);
    }

    SharingApi& sharing() { return *ana->sessionValues().sharingApi().value(); }
    // Acts as Bob over REST. With an owner given, calls are aimed at that owner's library as
    // shared in the given room; without one, no such context is sent along.
    LibraryApi bobsLibraryApi(std::optional<LibraryOwnerContext> owner = std::nullopt) const
    {
        return LibraryApi(server.httpBaseUrl(), QStringLiteral("bob"), std::nullopt, bob->scheduler(), std::move(owner));
    }
    auto sharedWithBob() const { return test::finish(bobsLibraryApi().fetchSharedLibrary(QStringLiteral("ana"), QString::fromStdString(roomId)), kWaitMs); }

    // Bob queues `trackId` (or draws a song of Ana's `folderId`), then a break: once the break is in,
    // the song was taken or refused.
    bool bobQueues(const std::string& trackId, std::optional<std::string> folderId = std::nullopt)
    {
        // The length before the request is also the index at which the song lands if it is taken.
        // With 3 entries before, a taken song gives 5 with the song at index 3; a refused one
        // gives 4, the break alone.
        const auto before = server.peer().rooms().room(roomId)->queue.size();
        if (folderId)
            bob->connection().addRandomFromFolder(*folderId, "Dance", std::string("ana"));
        else
            bob->connection().addToQueue(trackId);
        bob->connection().addSpacerToQueue(1'000);
        EXPECT_TRUE(test::pumpUntil(
            [&] {
                // Growth alone is not enough, since the song itself makes the queue longer; the
                // last entry must be the break, which has no track id.
                const auto& queue = server.peer().rooms().room(roomId)->queue;
                return queue.size() > before && !queue.back().trackId.has_value();
            },
            kWaitMs));
        const auto& queue = server.peer().rooms().room(roomId)->queue;
        // Comparing the id as well catches a wrong song being queued. For a draw from a folder,
        // `trackId` is the song expected to come out.
        return queue.size() == before + 2 && queue[before].trackId == trackId;
    }

    // Declared ahead of the two clients, so it outlives them when the fixture is destroyed.
    test::DevServer server{{.port = 0}};
    std::string waltz, tango, moonRiver, cumparsita, roomId;
    std::unique_ptr<AppContext> ana;
    std::unique_ptr<AppContext> bob;
};

// The steps build on each other: each setting stays in force until a later one replaces it, so
// their order matters.
TEST_F(DevServerSharing, TheOwnersSettingsDecideWhatTheOtherDeviceSeesEditsAndQueuesAtOnce)
{
    const QString room = QString::fromStdString(roomId);
    // Nothing is shared at first.
    EXPECT_TRUE(bobSees(MemberLibraryShareLevel::none));
    EXPECT_TRUE(test::failure<SharedLibraryNoAccessException>(sharedWithBob()));
    EXPECT_FALSE(bobQueues(moonRiver));

    // The profile shares the whole library, editable: in every room Ana joins, this one included.
    ASSERT_TRUE(test::finish(sharing().setProfileDefault({.scope = ShareScope::all, .writeDefault = true}), kWaitMs)->value);
    EXPECT_TRUE(bobSees(MemberLibraryShareLevel::write));
    auto whole = sharedWithBob();
    ASSERT_TRUE(whole->value);
    EXPECT_TRUE(whole->value->canWrite);
    EXPECT_EQ(whole->value->library->tracks().size(), 2u);
    ASSERT_TRUE(bobQueues(moonRiver));
    // The break that bobQueues() adds is last, so the song is the entry before it.
    const auto& queued = server.peer().rooms().room(roomId)->queue;
    ASSERT_TRUE(queued.at(queued.size() - 2).track.has_value());
    EXPECT_EQ(queued.at(queued.size() - 2).track->value("userId", std::string()), "ana") << "the owner's own song";
    // This client is used again after the override changes. What it may do is decided by the
    // server at each call, not when it is created.
    const LibraryApi intoAnas = bobsLibraryApi(LibraryOwnerContext{"ana", roomId});
    ASSERT_TRUE(test::finish(intoAnas.updateTrack(QString::fromStdString(cumparsita), {.title = "La Cumparsita (live)"}), kWaitMs)->value);
    EXPECT_EQ((*server.libraries().track("ana", cumparsita))["title"], "La Cumparsita (live)");

    // This room's override hides the library here, at once.
    ASSERT_TRUE(test::finish(sharing().setRoomOverride(room, {.mode = ShareMode::none, .write = false}), kWaitMs)->value);
    // The profile still shares everything for editing, so the room's override has to win over it.
    EXPECT_TRUE(bobSees(MemberLibraryShareLevel::none));
    EXPECT_TRUE(test::failure<SharedLibraryNoAccessException>(sharedWithBob()));
    EXPECT_FALSE(bobQueues(cumparsita));
    auto playlists = test::finish(PlaylistsApi(server.httpBaseUrl(), QStringLiteral("bob"), std::nullopt, bob->scheduler())
                                      .fetchPlaylists(QStringLiteral("ana"), room),
                                  kWaitMs);
    EXPECT_TRUE(playlists->error) << "no playlists of a library not shared here";

    // Only the Waltz folder here, to view: that folder and its songs, nothing else, and no edits.
    ASSERT_TRUE(test::finish(sharing().setRoomOverride(room, {.mode = ShareMode::specific, .write = false}), kWaitMs)->value);
    // The final `false` withholds editing, so the level becomes `read` and canWrite is false
    // below.
    ASSERT_FALSE(test::finish(sharing().setRoomFolderShare(QString::fromStdString(waltz), room, false), kWaitMs)->error);
    EXPECT_TRUE(bobSees(MemberLibraryShareLevel::read));
    auto oneFolder = sharedWithBob();
    ASSERT_TRUE(oneFolder->value);
    EXPECT_FALSE(oneFolder->value->canWrite);
    ASSERT_EQ(oneFolder->value->library->folders().size(), 1u);
    EXPECT_EQ(oneFolder->value->library->folders().front()->id(), waltz);
    ASSERT_EQ(oneFolder->value->library->tracks().size(), 1u);
    EXPECT_EQ(oneFolder->value->library->tracks().front()->id(), moonRiver);
    // The song is already in the queue from before; queueing it again is expected to work.
    EXPECT_TRUE(bobQueues(moonRiver));
    EXPECT_FALSE(bobQueues(cumparsita));
    // Waltz holds only Moon River, so the draw has one possible result.
    EXPECT_TRUE(bobQueues(moonRiver, waltz)) << "a song drawn from the shared folder";
    // No song is named because none should come; the queue growing by the break alone decides the
    // result.
    EXPECT_FALSE(bobQueues({}, tango)) << "nothing drawn from a folder not shared here";
    const auto refused = test::failure<ApiException>(test::finish(intoAnas.updateTrack(QString::fromStdString(moonRiver), {.title = "Mine"}), kWaitMs));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->statusCode(), 403);
    // The server's own copy is read, to show that the refused edit changed nothing.
    EXPECT_EQ((*server.libraries().track("ana", moonRiver))["title"], "Moon River");
    playlists = test::finish(PlaylistsApi(server.httpBaseUrl(), QStringLiteral("bob"), std::nullopt, bob->scheduler())
                                 .fetchPlaylists(QStringLiteral("ana"), room),
                             kWaitMs);
    ASSERT_TRUE(playlists->value);
    ASSERT_EQ(playlists->value->size(), 1u);
    // The playlist holds both songs, so it is filtered song by song rather than hidden or shown
    // whole.
    ASSERT_EQ(playlists->value->front()->items().size(), 1u) << "only the songs shared here";
    EXPECT_EQ(playlists->value->front()->items().front()->track()->id(), moonRiver);

    // Following the profile again brings its default back to the room; then the profile's own
    // folder grants decide.
    ASSERT_TRUE(test::finish(sharing().setRoomOverride(room, {.mode = ShareMode::useProfile, .write = false}), kWaitMs)->value);
    // The profile was not changed in the meantime, so its editable share of the whole library
    // applies again and the room's Waltz grant no longer limits it.
    EXPECT_TRUE(bobSees(MemberLibraryShareLevel::write));
    ASSERT_TRUE(test::finish(sharing().setProfileDefault({.scope = ShareScope::specific, .writeDefault = true}), kWaitMs)->value);
    // The write default is still on, but it gives no access by itself while no folder is chosen.
    EXPECT_TRUE(bobSees(MemberLibraryShareLevel::none)) << "no folder chosen yet";
    ASSERT_FALSE(test::finish(sharing().setProfileFolderShare(QString::fromStdString(tango), false), kWaitMs)->error);
    // The folder was granted without editing, and that decides over the profile's write default,
    // so the level is `read` and not `write`.
    EXPECT_TRUE(bobSees(MemberLibraryShareLevel::read));
    const auto tangoOnly = sharedWithBob();
    ASSERT_TRUE(tangoOnly->value);
    // Only Tango's song shows: the Waltz grant made earlier for this room must not count while the
    // room follows the profile.
    ASSERT_EQ(tangoOnly->value->library->tracks().size(), 1u);
    EXPECT_EQ(tangoOnly->value->library->tracks().front()->id(), cumparsita);
}

} // namespace
} // namespace fc
