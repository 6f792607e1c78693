// The library action controller against the test peer's library model, in virtual time: the busy
// status and its error, quiet notices, disposal, the refetch of a member's library after writes,
// bulk runs, results and copy destinations, optimistic moves and reorders (with the renumbering of
// a list whose neighbours leave no room), locked folders and the sync of source-locked folders on open.
#include "actions/library_actions.h"

#include "l10n/app_localizations.h"
#include "peer/http/http_server.h"
#include "peer/models/library_model.h"
#include "recording_secure_store.h"
#include "services/task_probe.h"
#include "state/library_selection.h"
#include "virtual_time.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace std::chrono_literals;

namespace fc {
namespace {

using protocol::Folder;
using protocol::Library;
using protocol::Member;
using protocol::Ptr;
using protocol::Room;
using protocol::Track;
using protocol::User;
using test::PeerHttpAnswer;
using Level = protocol::MemberLibraryShareLevel;
using Json = protocol::Json;
using Text = l10n::AppLocalizations;

// Song ids in the order a library shows them (by sort order, ties in list order).
std::vector<std::string> shownOrder(const Library& library, const std::optional<std::string>& folderId = std::nullopt)
{
    // Without a folder id only the songs at the top level are taken, not the whole library,
    // because an empty folder id equals only another empty one.
    protocol::PtrList<Track> songs;
    for (const auto& track : library.tracks()) {
        if (track->folderId() == folderId)
            songs.push_back(track);
    }
    // The sort has to be stable: two songs that both hold 2.0 stay in list order, which the tests
    // on renumbering rely on.
    std::stable_sort(songs.begin(), songs.end(), [](const auto& a, const auto& b) { return a->sortOrder() < b->sortOrder(); });
    std::vector<std::string> ids;
    for (const auto& song : songs)
        ids.push_back(song->id());
    return ids;
}

// Returns null for an unknown id. The result belongs to the snapshot it was taken from, so after a
// move or a rename it has to be looked up again in the new library.
Ptr<Track> trackIn(const Library& library, const std::string& id)
{
    for (const auto& track : library.tracks()) {
        if (track->id() == id)
            return track;
    }
    return nullptr;
}

Ptr<Folder> folderIn(const Library& library, const std::string& id)
{
    for (const auto& folder : library.folders()) {
        if (folder->id() == id)
            return folder;
    }
    return nullptr;
}

// Alice is signed in against a library server in memory. Her own library is set by hand through
// loadOwnLibrary(), while bob's is fetched over HTTP once viewBobsLibrary() has made it the viewed
// one.
class LibraryActionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The port is known only after listening, so this comes before the server address is set.
        ASSERT_TRUE(peer.listen());
        serverUrl.update(QStringLiteral("ws://127.0.0.1:%1/ws").arg(peer.port()));
        auto user = std::make_shared<const User>(User({.id = "alice", .displayName = "Alice"}));
        connection.set(ConnectionState().copyWith({.status = Status::ready, .user = user}));
        // Each change of status is kept, so a test can still see a busy phase that was over before
        // it looked. The initial status is no change and is not in the list.
        QObject::connect(&actions.status(), &StateHolder::changed, [this] { statuses.push_back(actions.status().value()); });
    }

    // The own library as the server holds it, with the given songs' sort orders changed.
    void loadOwnLibrary(const std::map<std::string, double>& orders = {})
    {
        // Takes a snapshot of the peer's data without a request. Songs and folders added to the
        // model later are unknown to the client until this is called again.
        Json json = model.library("alice");
        for (Json& track : json["tracks"]) {
            // Only the client's copy gets the new order; the peer keeps its own number. A song not
            // in the map shows the order the server gave it.
            const auto it = orders.find(track["id"].get<std::string>());
            if (it != orders.end())
                track["sortOrder"] = it->second;
        }
        library.set(std::make_shared<const Library>(Library::fromJson(json)));
    }
    // Bob shares his library with write access in room r1, and alice looks at it.
    void viewBobsLibrary()
    {
        // The share has to exist on the peer and the room has to list bob before he is chosen as
        // owner, because choosing him starts the fetch that needs both.
        model.shareWithRoom("bob", "r1", true);
        auto member = [](const std::string& id) {
            return std::make_shared<const Member>(Member({.userId = id, .displayName = id, .libraryShareLevel = Level::write}));
        };
        room.apply(std::make_shared<const Room>(Room({.id = "r1", .members = {member("alice"), member("bob")}})));
        owner.set("bob");
        ASSERT_TRUE(settled());
    }
    // The library writes the peer received (the viewed holders' reads left out).
    QList<test::PeerHttpRequest> writes() const
    {
        // Whatever is not a GET counts as a write, including the sync and analysis requests sent
        // by POST.
        QList<test::PeerHttpRequest> out;
        for (const auto& request : peer.requests()) {
            if (request.method != "GET")
                out.append(request);
        }
        return out;
    }
    // Returns at once when nothing is being loaded, so it waits for a refetch only if that has
    // already begun. A write begins it before its task is done.
    bool settled() { return test::pumpUntil([this] { return !viewed.library().isLoading(); }); }
    // Needs a library that has arrived; call it after viewBobsLibrary(). The reference is good
    // only as long as that snapshot is held, so the tests ask again after each change.
    const Library& bobsShownLibrary() { return *(*viewed.library().value())->library; }
    // Counts the fetches since the start of the test, the first one by viewBobsLibrary() included,
    // so tests compare with a count taken beforehand.
    qsizetype sharedRequests() const { return peer.requestsTo("GET", "/api/library/shared/bob").size(); }
    // Looks through the recorded changes and not at the present status, so it also finds a run
    // that has ended.
    bool everBusy() const
    {
        return std::any_of(statuses.begin(), statuses.end(), [](const LibraryOpStatus& s) { return s.busy; });
    }
    template <class T>
    auto finish(QCoro::Task<T> task)
    {
        return test::finish(std::move(task));
    }

    // The members below are built on those above them and are destroyed in reverse, so their order
    // matters: the model needs the peer, and the services need the room and the server address.
    test::PeerHttpServer peer;
    test::PeerLibraryModel model{peer};
    test::VirtualTime time;
    test::RecordingSecureStore store;
    SettableHolder<ConnectionState> connection{ConnectionState()};
    RoomNotifier room{time};
    ServerUrlNotifier serverUrl{store};
    LibraryNotifier library;
    PlaylistsNotifier playlists;
    ViewedLibraryOwnerNotifier owner{room};
    SessionValues services{time, connection, room, serverUrl, &owner, nullptr};
    ViewedLibraries viewed{time, connection, room, library, playlists, services, owner};
    QStringList notices;
    // Declared before `actions`, like the notices, because the callbacks of `actions` write into
    // both until it is destroyed.
    std::vector<LibraryOpStatus> statuses;
    LibraryActions actions{LibraryActionInputs{.clock = time,
                                               .connection = connection,
                                               .room = room,
                                               .library = library,
                                               .services = services,
                                               .viewedOwner = owner,
                                               .viewedLibrary = viewed.library()},
                           [this](const QString& text) { notices.append(text); }};
};

// ---- status, runners and disposal -----------------------------------------------------------------

TEST_F(LibraryActionsTest, ARunKeepsItsFailureAsTheStatusErrorAQuietOneOnlyNotifies)
{
    const std::string folder = model.addFolder("alice", "Waltz");
    const QByteArray path = "/api/folders/" + QByteArray::fromStdString(folder);
    // The queued answer serves a single request. The rename at the end of the test uses the same
    // path and reaches the model normally.
    peer.queueAnswer("PATCH", path, PeerHttpAnswer::json(500, "{}"));
    finish(actions.renameFolder(folder, QStringLiteral("Tango")));
    EXPECT_EQ(notices, QStringList{Text::errorServer()});
    EXPECT_EQ(actions.status().value().error, Text::errorServer());
    EXPECT_FALSE(actions.busy());
    ASSERT_FALSE(statuses.empty());
    // The run was busy first and idle again at the end, with the error kept in the status.
    EXPECT_TRUE(statuses.front().busy);

    // A failing copy (quiet): a notice, the status error untouched.
    const auto copied = finish(actions.copyItem(std::nullopt, "alice", "t9", CopyItem::Kind::song));
    // The song t9 does not exist on the peer, so the copy fails by itself. The task still ends
    // with a value.
    ASSERT_TRUE(copied->value);
    // The outer value says that the task ended without throwing; the empty inner one is the result
    // that stands for a failed copy.
    EXPECT_EQ(*copied->value, std::nullopt);
    EXPECT_EQ(notices.size(), 2);
    EXPECT_EQ(actions.status().value().error, Text::errorServer());

    // The next run clears the error as it starts.
    finish(actions.renameFolder(folder, QStringLiteral("Tango")));
    // Equal to a fresh status, so the error of the first run is gone and nothing is left of the
    // busy phase.
    EXPECT_EQ(actions.status().value(), LibraryOpStatus());
    EXPECT_EQ((*model.folder("alice", folder))["name"], "Tango");
    EXPECT_EQ(notices.size(), 2);
}

TEST_F(LibraryActionsTest, AfterDisposeTheCallStillGoesOutButNothingIsPublishedReportedOrRefreshed)
{
    // Done before dispose(), so that a write would normally be followed by a refetch of bob's
    // library.
    viewBobsLibrary();
    const std::string song = model.addTrack("bob", "Bob's song");
    const auto before = sharedRequests();
    actions.dispose();
    // A failing answer would give a status, a notice and a refetch, so the one call covers all
    // three things that must not happen.
    peer.queueAnswer("PATCH", "/api/tracks/" + QByteArray::fromStdString(song), PeerHttpAnswer::json(500, "{}"));
    finish(actions.renameTrack(song, QStringLiteral("New")));
    // The write itself is not dropped: a change the user asked for still reaches the server after
    // the screen is gone.
    EXPECT_EQ(peer.requestsTo("PATCH", "/api/tracks/" + QByteArray::fromStdString(song)).size(), 1);
    EXPECT_TRUE(statuses.empty());
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_TRUE(settled());
    EXPECT_EQ(sharedRequests(), before);
}

TEST_F(LibraryActionsTest, WritesToAMembersLibraryFetchItAgainFailedOrNotTheOwnLibraryNever)
{
    const std::string own = model.addTrack("alice", "Mine");
    finish(actions.renameTrack(own, QStringLiteral("Still mine")));
    // No member's library is being viewed yet, so there is nothing to fetch again.
    EXPECT_EQ(sharedRequests(), 0);

    viewBobsLibrary();
    const std::string song = model.addTrack("bob", "Bob's song");
    const QByteArray path = "/api/tracks/" + QByteArray::fromStdString(song);
    const auto before = sharedRequests();
    finish(actions.renameTrack(song, QStringLiteral("Renamed")));
    ASSERT_TRUE(settled());
    EXPECT_EQ(sharedRequests(), before + 1);
    // The query names the owner of the song and the room through which his library is shared,
    // which is how the server can tell that alice may write to it.
    EXPECT_EQ(peer.requestsTo("PATCH", path).last().rawQuery, "ownerId=bob&roomId=r1");
    EXPECT_EQ((*model.track("bob", song))["title"], "Renamed");

    peer.queueAnswer("PATCH", path, PeerHttpAnswer::json(500, "{}"));
    finish(actions.renameTrack(song, QStringLiteral("Again")));
    ASSERT_TRUE(settled());
    // A failed write fetches as well, since the client can't tell from an error what the server
    // now holds. The count rises by one for each of the two writes.
    EXPECT_EQ(sharedRequests(), before + 2);
    EXPECT_EQ(notices.size(), 1);
}

TEST_F(LibraryActionsTest, WhileAMembersLibraryIsFetchedAgainItsFolderStillGivesItsSongs)
{
    const std::string folder = model.addFolder("bob", "Waltz");
    const std::string first = model.addTrack("bob", "One", folder);
    model.addTrack("bob", "Two", folder);
    viewBobsLibrary();
    ASSERT_EQ(actions.tracksIn(folder).size(), 2u);
    // A write fetches her library again; until it arrives the last one stands for it.
    finish(actions.renameTrack(first, QStringLiteral("Uno")));
    // Checked right after the write, before events are pumped again: the refetch has begun but its
    // answer is not in. Without this check the next line could pass on a library that had already
    // arrived.
    ASSERT_TRUE(viewed.library().isLoading());
    EXPECT_EQ(actions.tracksIn(folder).size(), 2u);
    ASSERT_TRUE(settled());
    EXPECT_EQ(actions.tracksIn(folder).size(), 2u);
}

TEST_F(LibraryActionsTest, DeletingThreeSongsWithTheSecondFailingDeletesTheThirdAndKeepsTheSecondSelected)
{
    const std::string a = model.addTrack("alice", "A");
    const std::string b = model.addTrack("alice", "B");
    const std::string c = model.addTrack("alice", "C");
    loadOwnLibrary();
    // Only the second of the three deletes fails, which shows that a bulk run goes on after an
    // error.
    peer.queueAnswer("DELETE", "/api/tracks/" + QByteArray::fromStdString(b), PeerHttpAnswer::json(500, "{}"));

    LibrarySelection selection;
    selection.enter();
    for (const auto& id : {a, b, c})
        selection.toggle(id);
    // The selection holds ids only. resolve() turns them into songs of the loaded library, which
    // is why it had to be loaded after the songs were added.
    const auto outcome = finish(actions.deleteTracks(selection.resolve(library.value().get())));
    ASSERT_TRUE(outcome->value && *outcome->value);
    const LibraryBulkResult& result = **outcome->value;
    EXPECT_EQ(result.total(), 3);
    EXPECT_EQ(result.succeeded(), 2);
    // Three in total, two succeeded, one failed: the failed song itself is in the result, so the
    // selection can keep it.
    ASSERT_EQ(result.failed().size(), 1u);
    EXPECT_EQ(result.failed().front()->id(), b);
    EXPECT_TRUE(result.lastError());
    // The failure is reported in the result and not as a notice or a status error, so the caller
    // decides how to show it.
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_EQ(actions.status().value(), LibraryOpStatus());
    EXPECT_TRUE(everBusy());
    EXPECT_EQ(model.library("alice")["tracks"].size(), 1u);

    // Settling drops the songs that were deleted and keeps the failed one, with selection mode
    // still on, so the user can try again with just that one.
    selection.settle(result);
    EXPECT_TRUE(selection.active());
    EXPECT_EQ(selection.selectedIds(), std::vector<std::string>{b});
}

TEST_F(LibraryActionsTest, ResultsStartFromTheirFailureValueAndCopyDestinationsComeFromTheRightLibrary)
{
    // An empty count and a count of 0 are different results. 409 gives the empty one without a
    // notice, while another failure leaves the value the run began with, 0, and gives a notice.
    const struct {
        PeerHttpAnswer answer;
        std::optional<std::int64_t> count;
        int notices;
    } cases[] = {
        {PeerHttpAnswer::json(202, R"({"trackCount":7})"), 7, 0},
        {PeerHttpAnswer::json(409, "{}"), std::nullopt, 0}, // already running
        {PeerHttpAnswer::json(500, "{}"), 0, 1},
    };
    for (const auto& c : cases) {
        notices.clear();
        peer.queueAnswer("POST", "/api/library/reanalyze-bpm", c.answer);
        const auto outcome = finish(actions.reanalyzeLibraryBpm());
        ASSERT_TRUE(outcome->value);
        EXPECT_EQ(*outcome->value, c.count) << c.answer.status;
        EXPECT_EQ(notices.size(), c.notices) << c.answer.status;
    }

    model.addFolder("alice", "Waltz");
    loadOwnLibrary();
    const auto own = finish(actions.copyDestinationFolders("alice"));
    ASSERT_TRUE(own->value && *own->value);
    EXPECT_EQ((*own->value)->size(), 1u);
    // Bob's library is not being viewed, so there are no folders to offer. The request count below
    // shows that it is not fetched just for this.
    const auto outside = finish(actions.copyDestinationFolders("bob"));
    EXPECT_EQ(*outside->value, std::nullopt);
    EXPECT_EQ(sharedRequests(), 0);

    // The folders are added first, because viewing takes a snapshot of what the peer holds at that
    // time.
    model.addFolder("bob", "Tango");
    model.addFolder("bob", "Rumba");
    viewBobsLibrary();
    const auto bobs = finish(actions.copyDestinationFolders("bob"));
    ASSERT_TRUE(bobs->value && *bobs->value);
    EXPECT_EQ((*bobs->value)->size(), 2u);
}

TEST(FolderSubtreeImpact, CountsFoldersAtAnyDepthAndTheirSongs)
{
    // top ─ a ─ c
    //     └ b
    Json json{{"userId", "u"}, {"folders", Json::array()}, {"tracks", Json::array()}};
    // A folder without a parent leaves the key out, which puts it at the top level.
    const auto folder = [&](const char* id, std::optional<const char*> parent) {
        Json f{{"id", id}, {"userId", "u"}, {"name", id}, {"sortOrder", 1.0}, {"createdAt", 1}};
        if (parent)
            f["parentId"] = *parent;
        json["folders"].push_back(f);
    };
    const auto song = [&](const char* id, const char* folderId) {
        json["tracks"].push_back(Json{{"source", "upload"}, {"id", id}, {"userId", "u"}, {"folderId", folderId},
                                      {"sortOrder", 1.0}, {"title", id}, {"createdAt", 1}, {"blobSha", "00"}});
    };
    folder("top", std::nullopt);
    folder("a", "top");
    folder("b", "top");
    folder("c", "a");
    // Stands beside the tree with a song of its own, so a count that ignored parents would come
    // out too high.
    folder("other", std::nullopt);
    song("s1", "top");
    song("s2", "a");
    song("s3", "b");
    song("s4", "c");
    song("s5", "c");
    song("s6", "other");
    const Ptr<Library> library = std::make_shared<const Library>(Library::fromJson(json));
    // The first number counts the folders below, without the folder itself, and the second the
    // songs in it and below. For `top` that is a, b, c and s1 to s5, so 3 and 5; for `a` it is c
    // alone with s2, s4 and s5, so 1 and 3. An unknown folder gives zeros.
    const std::pair<std::string, FolderSubtreeImpact> cases[] = {
        {"top", {3, 5}}, {"a", {1, 3}}, {"c", {0, 2}}, {"b", {0, 1}}, {"missing", {0, 0}}};
    for (const auto& [id, impact] : cases)
        EXPECT_EQ(folderSubtreeImpact(library.get(), id), impact) << id;
    // Before a library has loaded the impact is zero, not an error.
    EXPECT_EQ(folderSubtreeImpact(nullptr, "top"), FolderSubtreeImpact());
}

// ---- optimistic moves and reorders ----------------------------------------------------------------

TEST_F(LibraryActionsTest, AReorderShowsAtOnceAndAFailedUpdatePutsBackTheServersOrderWithOneNoticeAndNoBusy)
{
    const std::string a = model.addTrack("alice", "A");
    const std::string b = model.addTrack("alice", "B");
    const std::string c = model.addTrack("alice", "C");
    loadOwnLibrary();
    const auto shown = library.value()->tracks();
    // The answer is held back for 200 ms, so the order shown before the server has replied can be
    // checked.
    peer.queueAnswer("PATCH", "/api/tracks/" + QByteArray::fromStdString(c), PeerHttpAnswer{500, "{}", {}, 200ms});

    // The task runs up to its first wait, which is after the new order was put on screen and
    // before the reply.
    auto reorder = test::startTask(actions.reorderTrack(trackIn(*library.value(), c), shown, 0));
    EXPECT_FALSE(reorder->done);
    EXPECT_EQ(shownOrder(*library.value()), (std::vector<std::string>{c, a, b}));
    ASSERT_TRUE(test::pumpUntil([&] { return reorder->done; }));
    EXPECT_EQ(notices, QStringList{Text::errorServer()});
    // The server never took the new order: the next reorder must compute from the one it holds.
    EXPECT_EQ(shownOrder(*library.value()), (std::vector<std::string>{a, b, c}));
    // A reorder shows its result at once, so it never sets the busy status, and its failure is
    // told by a notice alone.
    EXPECT_FALSE(everBusy());
    EXPECT_EQ(actions.status().value().error, std::nullopt);

    // A failed move into a folder puts the song back where it was.
    const std::string folder = model.addFolder("alice", "F");
    // The new folder exists only on the peer until the library is loaded again.
    loadOwnLibrary();
    peer.queueAnswer("PATCH", "/api/tracks/" + QByteArray::fromStdString(b), PeerHttpAnswer::json(500, "{}"));
    finish(actions.moveTrackInto(b, library.value()->folders().front()));
    EXPECT_EQ(shownOrder(*library.value(), folder), std::vector<std::string>{});
    EXPECT_EQ(shownOrder(*library.value()), (std::vector<std::string>{a, b, c}));
    EXPECT_EQ(notices.size(), 2);

    // To the place it already has: nothing is sent.
    const auto requests = writes().size();
    // The list is the one from the first load, where the song stands at index 0 already, so the
    // drop changes nothing.
    finish(actions.reorderTrack(trackIn(*library.value(), a), shown, 0));
    EXPECT_EQ(writes().size(), requests);
}

TEST_F(LibraryActionsTest, ADropBetweenTwoSongsThatBothHoldTwoRenumbersSoTheSongLandsThere)
{
    const std::string a = model.addTrack("alice", "A");
    const std::string b = model.addTrack("alice", "B");
    const std::string c = model.addTrack("alice", "C");
    // No number lies between 2.0 and 2.0, so the song can't be placed by giving it a new order
    // alone.
    loadOwnLibrary({{a, 1.0}, {b, 2.0}, {c, 2.0}});
    const auto shown = library.value()->tracks();

    // The index counts without the dragged song: with `a` taken out the list is b, c, and index 1
    // lies between them.
    auto reorder = test::startTask(actions.reorderTrack(trackIn(*library.value(), a), shown, 1));
    EXPECT_EQ(shownOrder(*library.value()), (std::vector<std::string>{b, a, c}));
    ASSERT_TRUE(test::pumpUntil([&] { return reorder->done; }));
    EXPECT_TRUE(notices.isEmpty());

    // The server's orders are distinct and give the same order.
    std::map<double, std::string> server;
    // The map is keyed by sort order, so two songs with equal orders would fall together and the
    // size would be below three. Walking through it gives the songs in ascending order, as a
    // library shows them.
    const Json held = model.library("alice");
    for (const auto& track : held["tracks"])
        server[track["sortOrder"].get<double>()] = track["id"].get<std::string>();
    ASSERT_EQ(server.size(), 3u);
    std::vector<std::string> order;
    for (const auto& [sortOrder, id] : server)
        order.push_back(id);
    EXPECT_EQ(order, (std::vector<std::string>{b, a, c}));
    EXPECT_EQ(shownOrder(*library.value()), order);
    EXPECT_EQ(writes().size(), 3); // every song's order changed
    EXPECT_FALSE(everBusy());
}

TEST_F(LibraryActionsTest, ARenumberingThatFailsPartWayKeepsTheServersOrdersOnScreen)
{
    const std::string a = model.addTrack("alice", "A");
    const std::string b = model.addTrack("alice", "B");
    const std::string c = model.addTrack("alice", "C");
    loadOwnLibrary({{a, 1.0}, {b, 2.0}, {c, 2.0}});
    // Of the three updates that the renumbering sends, the one for the last song is refused.
    peer.queueAnswer("PATCH", "/api/tracks/" + QByteArray::fromStdString(c), PeerHttpAnswer::json(500, "{}"));
    finish(actions.reorderTrack(trackIn(*library.value(), a), library.value()->tracks(), 1));
    EXPECT_EQ(notices, QStringList{Text::errorServer()});
    // The songs the server renumbered show their new orders; the one it refused shows its old one.
    const Json held = model.library("alice");
    for (const auto& track : held["tracks"]) {
        const std::string id = track["id"].get<std::string>();
        const auto shown = trackIn(*library.value(), id);
        ASSERT_TRUE(shown);
        // The refused song goes back to the 2.0 it had on the client, which loadOwnLibrary() had
        // set there only. The peer's number for it is a different matter, so it is not used for
        // the comparison.
        EXPECT_DOUBLE_EQ(shown->sortOrder(), id == c ? 2.0 : track["sortOrder"].get<double>()) << id;
    }
}

TEST_F(LibraryActionsTest, InAMembersLibraryAMovePatchesTheCacheAndFetchesItAgain)
{
    const std::string one = model.addTrack("bob", "One");
    const std::string two = model.addTrack("bob", "Two");
    const std::string folder = model.addFolder("bob", "Waltz");
    model.addTrack("alice", "Mine");
    loadOwnLibrary();
    // Kept to compare by pointer later: the same object means that the own library was not even
    // replaced by an equal copy.
    const Ptr<Library> ownBefore = library.value();
    viewBobsLibrary();
    const auto before = sharedRequests();

    auto reorder = test::startTask(actions.reorderTrack(trackIn(bobsShownLibrary(), two), bobsShownLibrary().tracks(), 0));
    EXPECT_EQ(shownOrder(bobsShownLibrary()), (std::vector<std::string>{two, one}));
    // The change is made in the cache from which the viewed library is shown, so both give the new
    // order at once.
    EXPECT_EQ(shownOrder(*viewed.cache().libraryFor("bob")->library), (std::vector<std::string>{two, one}));
    // Started while the reorder is still on its way, so the second change has to build on the
    // first.
    auto move = test::startTask(actions.moveTrackInto(one, folderIn(bobsShownLibrary(), folder)));
    EXPECT_EQ(trackIn(bobsShownLibrary(), one)->folderId(), folder);
    EXPECT_EQ(library.value(), ownBefore);

    ASSERT_TRUE(test::pumpUntil([&] { return reorder->done && move->done; }));
    ASSERT_TRUE(settled());
    // One refetch for each of the two writes, although they overlapped.
    EXPECT_EQ(sharedRequests(), before + 2);
    EXPECT_EQ((*model.track("bob", one))["folderId"], folder);
    // Seen again after the refetch, so the folder now comes from the server and not from the early
    // change on screen.
    EXPECT_EQ(trackIn(bobsShownLibrary(), one)->folderId(), folder);
    EXPECT_EQ(peer.requestsTo("PATCH", "/api/tracks/" + QByteArray::fromStdString(two)).last().rawQuery,
              "ownerId=bob&roomId=r1");
    EXPECT_EQ(library.value(), ownBefore);
}

TEST_F(LibraryActionsTest, LockedFoldersAndAFolderItselfTakeNothingTheTopLevelAlwaysTakes)
{
    const std::string locked = model.addFolder("alice", "Playlist");
    // A lock source on the folder is what makes it locked; its songs follow a playlist elsewhere,
    // so nothing may be dropped into it.
    model.patchFolder("alice", locked, {{"lockedSource", "spotify"}});
    const std::string waltz = model.addFolder("alice", "Waltz");
    const std::string tango = model.addFolder("alice", "Tango");
    const std::string song = model.addTrack("alice", "Song", waltz);
    loadOwnLibrary();
    const Ptr<Library> start = library.value();
    const Ptr<Folder> lockedFolder = folderIn(*start, locked);
    const Ptr<Folder> waltzFolder = folderIn(*start, waltz);
    EXPECT_TRUE(actions.isFolderLocked(locked));
    EXPECT_FALSE(actions.isFolderLocked(waltz));
    // An unknown folder counts as not locked.
    EXPECT_FALSE(actions.isFolderLocked("missing"));

    finish(actions.moveTrackInto(song, lockedFolder));
    finish(actions.moveTrackToAncestor(song, locked));
    finish(actions.moveFolderInto(tango, lockedFolder));
    finish(actions.moveFolderToAncestor(tango, locked));
    // A folder can't go into itself, or it would hang below itself and be cut off from the top
    // level.
    finish(actions.moveFolderInto(waltz, waltzFolder));
    finish(actions.moveFolderToAncestor(waltz, waltz));
    EXPECT_TRUE(writes().isEmpty());
    // The same object as before the six calls: nothing was moved on screen for a moment and put
    // back either.
    EXPECT_EQ(library.value(), start);

    finish(actions.moveTrackToAncestor(song, std::nullopt));
    EXPECT_EQ(trackIn(*library.value(), song)->folderId(), std::nullopt);
    // The top level has to be sent as an explicit null, because a body without the key would say
    // nothing about the folder.
    EXPECT_EQ(writes().last().body, R"({"folderId":null})");
    finish(actions.moveFolderInto(tango, waltzFolder));
    EXPECT_EQ(folderIn(*library.value(), tango)->parentId(), waltz);
    EXPECT_EQ((*model.folder("alice", tango))["parentId"], waltz);
    EXPECT_TRUE(notices.isEmpty());
}

// ---- source-locked folders ------------------------------------------------------------------------

TEST_F(LibraryActionsTest, ALockedFolderIsSyncedOnOpenOnlyWhenItsLastSyncIsOverThirtyMinutesOld)
{
    // Taken from the virtual clock, which stands still here, so the case of exactly 30 minutes
    // stays exact however long the test runs.
    const std::int64_t now = time.wallMs();
    // The age must be over 30 minutes: 1,800,000 ms exactly is still fresh, and 31 minutes are
    // not. A folder that was never synced counts as old, unless a sync is running already.
    const struct {
        const char* name;
        std::optional<std::int64_t> syncedAt;
        const char* syncState;
        bool locked;
        qsizetype syncs;
    } cases[] = {
        {"29 minutes ago", now - 29 * 60'000, nullptr, true, 0},
        {"exactly 30 minutes ago", now - 30 * 60'000, nullptr, true, 0},
        {"31 minutes ago", now - 31 * 60'000, nullptr, true, 1},
        {"never synced", std::nullopt, nullptr, true, 1},
        {"syncing now", std::nullopt, "syncing", true, 0},
        {"not locked", std::nullopt, nullptr, false, 0},
    };
    std::vector<std::string> ids;
    for (const auto& c : cases) {
        const std::string id = model.addFolder("alice", c.name);
        // A key is set only where the case gives a value, so "never synced" means that the time is
        // missing and not that it is zero.
        Json keys = Json::object();
        if (c.locked)
            keys["lockedSource"] = "spotify";
        if (c.syncedAt)
            keys["syncedAt"] = *c.syncedAt;
        if (c.syncState)
            keys["syncState"] = c.syncState;
        model.patchFolder("alice", id, keys);
        peer.setAnswer("POST", "/api/folders/" + QByteArray::fromStdString(id) + "/sync",
                       PeerHttpAnswer::json(200, R"({"changed":false,"state":"ok"})"));
        ids.push_back(id);
    }
    loadOwnLibrary();
    const auto syncs = [&](const std::string& id) {
        return peer.requestsTo("POST", "/api/folders/" + QByteArray::fromStdString(id) + "/sync").size();
    };
    for (std::size_t i = 0; i < ids.size(); ++i) {
        actions.maybeSyncOnOpen(ids[i]);
        actions.maybeSyncOnOpen(ids[i]); // opened again in the same screen
    }
    // Indexes 2 and 3 are the two cases that expect a sync. Each is opened twice, so a repeated
    // opening must not send a second request.
    ASSERT_TRUE(test::pumpUntil([&] { return syncs(ids[2]) == 1 && syncs(ids[3]) == 1; }));
    // Gives requests that should not be sent the time to arrive before they are counted.
    test::pumpUntil([] { return false; }, 100);
    for (std::size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(syncs(ids[i]), cases[i].syncs) << cases[i].name;
    EXPECT_FALSE(everBusy());

    // A failed background sync lets the next opening try again.
    const std::string failing = model.addFolder("alice", "Failing");
    model.patchFolder("alice", failing, {{"lockedSource", "spotify"}});
    loadOwnLibrary();
    peer.queueAnswer("POST", "/api/folders/" + QByteArray::fromStdString(failing) + "/sync", PeerHttpAnswer::json(500, "{}"));
    actions.maybeSyncOnOpen(failing);
    ASSERT_TRUE(test::pumpUntil([&] { return syncs(failing) == 1; }));
    // The client must have taken in the failure before the folder is opened again, since the peer
    // has the request on record earlier than that.
    test::pumpUntil([] { return false; }, 100);
    actions.maybeSyncOnOpen(failing);
    ASSERT_TRUE(test::pumpUntil([&] { return syncs(failing) == 2; }));
    // A background sync fails silently, because the user did not ask for it.
    EXPECT_TRUE(notices.isEmpty());
}

TEST_F(LibraryActionsTest, AnExplicitSyncShowsItsLabelReportsNothingAndPreventsTheBackgroundSync)
{
    const std::string id = model.addFolder("alice", "Tango hits");
    model.patchFolder("alice", id, {{"lockedSource", "spotify"}});
    loadOwnLibrary();
    const Ptr<Folder> folder = folderIn(*library.value(), id);
    const QByteArray path = "/api/folders/" + QByteArray::fromStdString(id) + "/sync";

    // A sync can fail in two ways that are told apart: a failed request gives `failed`, and a good
    // answer whose state says so gives `unavailable`.
    const struct {
        PeerHttpAnswer answer;
        FolderSyncOutcome outcome;
    } cases[] = {
        {PeerHttpAnswer::json(500, "{}"), FolderSyncOutcome::failed},
        {PeerHttpAnswer::json(200, R"({"state":"unavailable"})"), FolderSyncOutcome::unavailable},
        {PeerHttpAnswer::json(200, R"({"changed":true,"added":2,"state":"ok"})"), FolderSyncOutcome::ok},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so that the first recorded status is the start of this run with
        // its label.
        statuses.clear();
        peer.queueAnswer("POST", path, c.answer);
        const auto outcome = finish(actions.syncFolder(folder));
        ASSERT_TRUE(outcome->value);
        EXPECT_EQ(*outcome->value, c.outcome);
        ASSERT_FALSE(statuses.empty());
        EXPECT_EQ(statuses.front().progress, QStringLiteral("Syncing \"Tango hits\" with Spotify\u2026"));
        // Even the failed sync leaves no error in the status; the returned outcome is the only
        // report.
        EXPECT_EQ(actions.status().value(), LibraryOpStatus());
    }
    EXPECT_TRUE(notices.isEmpty());

    // The loaded folder has no sync time and would be synced on opening. The explicit syncs before
    // it are what prevent that, so the count stays at three.
    actions.maybeSyncOnOpen(id);
    test::pumpUntil([] { return false; }, 100);
    EXPECT_EQ(peer.requestsTo("POST", path).size(), 3);

    // A default connection has no signed-in user and is not ready, so the sync is skipped, which
    // is a result of its own and not a failure.
    connection.set(ConnectionState());
    const auto skipped = finish(actions.syncFolder(folder));
    EXPECT_EQ(*skipped->value, FolderSyncOutcome::skipped);
}

} // namespace
} // namespace fc
