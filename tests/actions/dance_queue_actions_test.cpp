// The dance actions against the test peer (room session and plan routes) on virtual time: a dance
// queued next at protocol 5 and 4, when it starts at once, the wait that gives up after 4,080 ms and
// leaves a late song alone, two waits that never take one entry, other members' songs left alone,
// the claimed set's bound, the break next, and keeping a dance going as a one-dance social.
#include "actions/claimed_queue_items.h"
#include "actions/dance_queue_actions.h"

#include "l10n/app_localizations.h"
#include "peer/http/http_server.h"
#include "peer/models/plan_model.h"
#include "services/rest/api_errors.h"
#include "services/rest/humanize_error.h"
#include "services/task_probe.h"
#include "session/connection_fixture.h"
#include "session/session_values.h"
#include "state/server_url_notifier.h"
#include "state/viewed_library_owner.h"

using namespace std::chrono_literals;

namespace fc {
namespace {

using protocol::Json;
using Text = l10n::AppLocalizations;

// The folder name doubles as the shown dance name, so the name passed here is also the label the
// tests expect in the frames and slots. A target tempo is set on the folder only when a test gives
// one.
DanceChoice dance(const std::string& folderId, const std::string& name, std::optional<double> targetBpm = std::nullopt)
{
    return DanceChoice{.folder = std::make_shared<const protocol::Folder>(protocol::Folder::Fields{
                           .id = folderId, .userId = "ana", .name = name, .sortOrder = 1, .targetBpm = targetBpm}),
                       .songCount = 12,
                       .dance = QString::fromStdString(name),
                       .qualifier = std::nullopt};
}

// Adds a REST peer with socials to the room connection of the base fixture. A test calls enter()
// first, because the services, and with them actions(), exist only after that.
class DanceQueueActionsTest : public test::ConnectionTest {
protected:
    // Inside a room at `version` with song-a .. song-c queued as item-1 .. item-3, item-1 active and
    // this device's player playing it.
    void enter(int version = 5)
    {
        // The version has to be in place before the room is entered, since the tests expect the
        // client to choose its way of queueing by it.
        peer.ws().setProtocolVersion(version);
        ASSERT_TRUE(http.listen());
        // The token itself is taken as the user id, so a REST request counts as made by the user
        // whose name is its token.
        plans.setUserResolver([](const QString& token) { return std::optional(token.toStdString()); });
        // The port is known only once the peer listens, so listen() has to come first. The address
        // has the form of a room server URL, but its port is that of the HTTP peer.
        restUrl.update(QStringLiteral("ws://127.0.0.1:%1/ws").arg(QUrl(http.baseUrl()).port()));
        ASSERT_TRUE(enterRoomWithQueue());
        // This sends one queue_select frame. Tests that later expect exactly one such frame are
        // counting this one, and so prove that the action under test selected nothing.
        controller->selectQueueItem("item-1");
        ASSERT_TRUE(waitFor([&] { return peer.rooms().room(room.value()->id())->activeItemId == std::optional<std::string>("item-1"); }));
        services = std::make_unique<SessionValues>(time, *controller, room, restUrl, &owner, nullptr);
    }
    void TearDown() override
    {
        // The services were built on the controller and the room of the base fixture, so they go
        // before the base class takes those down.
        services.reset();
        ConnectionTest::TearDown();
    }

    // Each call builds a new object, which the tests use as a temporary: it is gone at the end of
    // the statement while the started task may still be waiting. A running action therefore can't
    // rely on the object it was called on, and two actions can share only what hangs on the room.
    DanceQueueActions actions()
    {
        // The socials API is read here, so enter() must have run. The player is read through a
        // function instead, so an action sees the snapshot that the test has set by the time it
        // asks.
        return DanceQueueActions({.room = room,
                                  .connection = *controller,
                                  .commands = *controller,
                                  .scheduler = time,
                                  .socials = socials,
                                  .socialsApi = services->socialsApi(),
                                  .player = [this] { return player; }});
    }

    // Lets the waits run until `done`: the network answers in real time, each poll pause is one
    // 80 ms step of virtual time.
    void drive(const std::function<bool()>& done, int steps = 60)
    {
        // At most 60 steps of 80 ms pass, which is 4,800 ms and so more than the 4,080 ms after
        // which a wait gives up. The loop ends silently if `done` never comes true, which is why
        // callers check it again afterwards.
        for (int i = 0; i < steps && !done(); ++i) {
            waitFor(done, 30);
            if (!done())
                time.advance(80ms);
        }
    }
    // Gives the frames in the order the peer received them, counted from the start of the test and
    // including those sent by enter(). A frame without parsed JSON still takes a place as a null
    // value, so the counts stay right.
    std::vector<Json> framesOf(const std::string& type) const
    {
        std::vector<Json> out;
        for (const auto& frame : peer.ws().frames()) {
            if (frame.type == type)
                out.push_back(frame.json.value_or(Json()));
        }
        return out;
    }
    // The queue as the client shows it. peerQueueIds() gives the server's side, and the two are
    // equal once a move made by the client has reached the peer.
    std::vector<std::string> queueIds() const
    {
        std::vector<std::string> ids;
        for (const auto& item : room.value()->queue())
            ids.push_back(item->id());
        return ids;
    }
    std::vector<std::string> peerQueueIds()
    {
        std::vector<std::string> ids;
        for (const auto& item : peer.rooms().room(room.value()->id())->queue)
            ids.push_back(item.id);
        return ids;
    }
    // The REST requests so far, as "METHOD path body".
    std::vector<std::string> requests() const
    {
        std::vector<std::string> out;
        for (const auto& request : http.requests()) {
            // The body is added exactly as it was sent, so key order and number format are part of
            // what the tests compare, such as 84.0 for a tempo.
            QByteArray line = request.method + ' ' + request.rawPath;
            if (!request.body.isEmpty())
                line += ' ' + request.body;
            out.push_back(line.toStdString());
        }
        return out;
    }
    // Runs a task that waits only for the network: virtual time is not advanced here, unlike in
    // drive(). A failure of the task is thrown on into the test, and the value is moved out.
    template <class T>
    T run(QCoro::Task<T> task)
    {
        auto outcome = test::startTask(std::move(task));
        EXPECT_TRUE(test::pumpUntil([&] { return outcome->done; }));
        if (outcome->error)
            std::rethrow_exception(outcome->error);
        return std::move(*outcome->value);
    }
    // A social of the user made on the peer and known to the client, as the session would report it.
    protocol::Ptr<protocol::SocialTemplate> savedSocial(const QString& name, const std::string& folderId, const QString& label,
                                                        std::optional<std::int64_t> defaultDurationMs = std::nullopt)
    {
        // The social is built in up to three requests, and each answer replaces the last, so the
        // one returned holds the slot and the length too. These requests are recorded like others,
        // so a test takes its `before` count after this call.
        const auto api = services->socialsApi().value();
        auto social = run(api->createSocial(name));
        const QString id = QString::fromStdString(social->id());
        social = run(api->addSlot(id, label, std::make_shared<const protocol::RoundSlotSourceFolder>(
                                                 protocol::RoundSlotSourceFolder::Fields{.folderId = folderId})));
        if (defaultDurationMs) {
            SocialChanges changes;
            changes.defaultDurationMs = defaultDurationMs;
            social = run(api->updateSocial(id, changes));
        }
        // Applying sets the whole list, so the new social is added to a copy of the current one.
        // Otherwise a social saved earlier in the same test would no longer be known to the
        // client.
        protocol::PtrList<protocol::SocialTemplate> list = socials.list();
        list.push_back(social);
        socials.apply(list);
        return social;
    }
    void runningSocial(const std::string& instanceId, const std::string& templateId, const std::string& name)
    {
        // The run is put into the peer's room directly, without a play request. Each call in a
        // test needs a new instance id, because the wait below would be met at once by a run that
        // already has it.
        peer.rooms().edit(room.value()->id(), [&](auto& r) { r.activeSocial = test::PeerRoomModel::SocialRun{instanceId, templateId, name, "ana"}; });
        ASSERT_TRUE(waitFor([&] { return room.value()->activeSocial() && room.value()->activeSocial()->instanceId() == instanceId; }));
    }

    // A dance queued at protocol `version`: inserted after the active song by the server, or appended
    // and moved up; a playing song keeps playing.
    void queuedNext(int version)
    {
        const auto outcome = test::startTask(actions().playDance(dance("f-waltz", "Waltz"), std::nullopt));
        drive([&] { return outcome->done; });
        ASSERT_TRUE(outcome->done);
        EXPECT_TRUE(*outcome->value);

        // The last add is the one just sent, whatever was queued before.
        const Json add = framesOf("queue_add_random").back();
        EXPECT_EQ(add.value("kind", ""), "folder");
        EXPECT_EQ(add.value("folderId", ""), "f-waltz");
        EXPECT_EQ(add.value("label", ""), "Waltz");
        // Without an owner the key is left out altogether rather than sent as null.
        EXPECT_FALSE(add.contains("ownerId"));
        // From protocol 5 on the client names the entry to insert after. At 4 the field is not
        // sent, the server appends, and the client has to move the song up itself.
        EXPECT_EQ(add.contains("afterItemId"), version >= 5);
        // The key may be read with [] only where it exists, since that access on a const JSON
        // object requires the key to be there.
        if (version >= 5) {
            EXPECT_EQ(add["afterItemId"], "item-1");
        }
        // Index 1 is the place right behind item-1. At both versions the client's queue shows the
        // new entry there by the time the action is done.
        const std::string arrived = queueIds()[1];
        EXPECT_EQ(room.value()->queue()[1]->randomSource()->folderId(), std::optional<std::string>("f-waltz"));
        // Only an entry the server appended needs moving up.
        ASSERT_TRUE(waitFor([&] { return peerQueueIds() == queueIds(); }));
        // At protocol 4 the queue becomes item-1, item-2, item-3, new, and one reorder takes the
        // new entry from index 3 to 1. At protocol 5 it arrives at index 1, so no reorder may be
        // sent.
        const auto reorders = framesOf("queue_reorder");
        ASSERT_EQ(reorders.size(), version >= 5 ? 0u : 1u);
        if (version < 5) {
            EXPECT_EQ(reorders.back()["itemId"], arrived);
            EXPECT_EQ(reorders.back()["toIndex"], 1);
        }
        ASSERT_TRUE(waitFor([&] { return peerQueueIds() == queueIds(); }));
        EXPECT_EQ(framesOf("queue_select").size(), 1u) << "a playing song keeps playing";
        EXPECT_TRUE(framesOf("set_playing").empty());
    }

    // Declared before `plans`, which answers through it, and so also destroyed after it.
    test::PeerHttpServer http;
    test::PeerPlanModel plans{http, &peer.rooms()};
    ServerUrlNotifier restUrl{store};
    ViewedLibraryOwnerNotifier owner{room};
    std::unique_ptr<SessionValues> services;
    // By default a song plays at 20 s of 180 s, so a queued dance waits its turn. Tests for an
    // idle room replace this before they start the action.
    DancePlayerSnapshot player{.loading = false, .playing = true, .positionMs = 20'000, .durationMs = 180'000};
};

// The version given to enter() sets what the peer speaks, and the one given to queuedNext() sets
// what is expected of the client, so the two have to agree.
TEST_F(DanceQueueActionsTest, ADanceIsQueuedRightAfterTheActiveSongAtProtocol5)
{
    enter(5);
    queuedNext(5);
}

TEST_F(DanceQueueActionsTest, ADanceAppendedByAnOlderServerIsMovedUpToPlayNext)
{
    enter(4);
    queuedNext(4);
}

// All cases share one room, so the queue grows by one dance per case. Each new one is still found
// at index 1, since item-1 is active again whenever a case begins.
TEST_F(DanceQueueActionsTest, TheNewSongStartsOnlyWhenTheRoomIsIdleOrWhenAskedTo)
{
    enter(5);
    // The player values are loading, playing, position and length. At 179,200 of 180,000 ms only
    // 800 ms are left and the new song starts, while 60,000 leaves 120,000 and it waits. A
    // position past the end counts as ended, and with an unknown length the remaining time can't
    // be judged, so nothing starts.
    const struct {
        const char* name;
        DancePlayerSnapshot player;
        bool playNow;
        bool starts;
    } cases[] = {
        {"playing", {false, true, 20'000, 180'000}, false, false},
        {"loading", {true, false, 0, std::nullopt}, false, false},
        {"paused mid-song", {false, false, 60'000, 180'000}, false, false},
        {"paused in its last second", {false, false, 179'200, 180'000}, false, true},
        {"paused past its end", {false, false, 181'000, 180'000}, false, true},
        {"paused, length unknown", {false, false, 179'200, std::nullopt}, false, false},
        {"playing, play now", {false, true, 20'000, 180'000}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        player = c.player;
        // Frames pile up over the cases, and going back to item-1 sends a select of its own, so
        // each case measures from fresh counts.
        const auto selects = framesOf("queue_select").size();
        const auto plays = framesOf("set_playing").size();
        const auto outcome = test::startTask(actions().playDance(dance("f-tango", "Tango"), std::nullopt, c.playNow));
        drive([&] { return outcome->done; });
        ASSERT_TRUE(outcome->done && *outcome->value);
        const std::string next = queueIds()[1];
        if (c.starts) {
            // Waiting for set_playing is enough: the select for the new song has to have come in
            // by then, as the next line checks.
            ASSERT_TRUE(waitFor([&] { return framesOf("set_playing").size() == plays + 1; }));
            ASSERT_EQ(framesOf("queue_select").size(), selects + 1);
            EXPECT_EQ(framesOf("queue_select").back()["itemId"], next);
            ASSERT_EQ(framesOf("set_playing").size(), plays + 1);
            EXPECT_EQ(framesOf("set_playing").back()["playing"], true);
            // Back to item-1 for the next case.
            controller->selectQueueItem("item-1");
            // The next dance is inserted behind the active entry, so the peer must have item-1
            // active again before another case starts.
            ASSERT_TRUE(waitFor([&] { return peer.rooms().room(room.value()->id())->activeItemId == std::optional<std::string>("item-1"); }));
        } else {
            // Both sides have to hold the same queue before the counts show that no select or play
            // was sent.
            ASSERT_TRUE(waitFor([&] { return peerQueueIds() == queueIds(); }));
            EXPECT_EQ(framesOf("queue_select").size(), selects);
            EXPECT_EQ(framesOf("set_playing").size(), plays);
        }
    }
}

// The room names an active entry that is not in its queue, which is treated like having none. The
// dance then starts although the player snapshot still says that a song is playing.
TEST_F(DanceQueueActionsTest, WithNothingActiveTheSongGoesFirstAndStarts)
{
    enter(5);
    time.advance(RoomNotifier::selectionHold + 100ms); // the client's own choice of item-1 no longer holds
    peer.rooms().edit(room.value()->id(), [](auto& r) { r.activeItemId = "gone"; });
    // The action decides by the client's view of the room, so the change has to arrive there
    // first.
    ASSERT_TRUE(waitFor([&] { return room.value()->activeItemId() == std::optional<std::string>("gone"); }));
    const auto outcome = test::startTask(actions().playDance(dance("f-jive", "Jive"), std::string("bob")));
    drive([&] { return outcome->done; });
    ASSERT_TRUE(outcome->done && *outcome->value);
    const Json add = framesOf("queue_add_random").back();
    // Even at protocol 5 no entry is named to insert after, because the active one is not in the
    // queue. The server appends the song and the client moves it from index 3 to 0.
    EXPECT_FALSE(add.contains("afterItemId"));
    EXPECT_EQ(add.value("ownerId", ""), "bob");
    ASSERT_TRUE(waitFor([&] { return !framesOf("queue_reorder").empty() && !framesOf("set_playing").empty(); }));
    EXPECT_EQ(framesOf("queue_reorder").back()["toIndex"], 0);
    EXPECT_EQ(framesOf("queue_select").back()["itemId"], queueIds()[0]);
}

TEST_F(DanceQueueActionsTest, AWaitGivesUpAfter4080msAndTheLateSongStaysWhereTheServerPutIt)
{
    enter(4);
    // The peer records the frame but does not carry out the command until it is released, so no
    // song arrives while the action waits.
    peer.rooms().holdCommands("queue_add_random", true);
    player = {false, false, 179'500, 180'000}; // idle: a song that arrived in time would start
    const auto outcome = test::startTask(actions().playDance(dance("f-waltz", "Waltz"), std::nullopt));
    ASSERT_TRUE(waitFor([&] { return !framesOf("queue_add_random").empty(); }));
    // 50 pauses of 80 ms make 4,000 ms, and one more reaches the limit of 4,080 ms. Checking on
    // both sides of that last step pins the limit to a single poll.
    for (int pause = 0; pause < 50; ++pause)
        time.advance(80ms);
    EXPECT_FALSE(outcome->done) << "still waiting after 4,000 ms";
    time.advance(80ms);
    ASSERT_TRUE(outcome->done);
    // Giving up is a normal result of false and not an error.
    EXPECT_FALSE(*outcome->value);

    // Now the song arrives as the fourth entry, after the action has ended.
    peer.rooms().releaseHeld("queue_add_random");
    ASSERT_TRUE(waitFor([&] { return room.value()->queue().size() == 4; }));
    // Another 400 ms of virtual time, and then some real time for frames to arrive, give a
    // leftover poll the chance to act. Without both, the checks for absent frames would prove
    // little.
    for (int i = 0; i < 5; ++i)
        time.advance(80ms);
    waitFor([] { return false; }, 100);
    // At protocol 4 a song that was taken would be moved up, so the absence of a reorder shows
    // that the late one was left alone.
    EXPECT_TRUE(framesOf("queue_reorder").empty());
    EXPECT_EQ(framesOf("queue_select").size(), 1u);
    EXPECT_TRUE(framesOf("set_playing").empty());
    EXPECT_EQ(room.value()->queue().back()->randomSource()->folderId(), std::optional<std::string>("f-waltz"));
}

TEST_F(DanceQueueActionsTest, TwoWaitsTakeTwoEntriesAndNeverAnotherMembersSong)
{
    // At protocol 4 each entry that is taken causes a queue_reorder naming it, so the reorders
    // show which wait took what.
    enter(4);
    peer.rooms().holdCommands("queue_add_random", true);
    // Both actions ask for the same folder and come from separate DanceQueueActions objects. Only
    // the claimed set of the room can keep the second from taking the entry of the first.
    const auto first = test::startTask(actions().playDance(dance("f-waltz", "Waltz"), std::nullopt));
    const auto second = test::startTask(actions().playDance(dance("f-waltz", "Waltz"), std::nullopt));
    ASSERT_TRUE(waitFor([&] { return framesOf("queue_add_random").size() == 2; }));
    // Meanwhile another member queues a song of the same folder.
    peer.rooms().edit(room.value()->id(), [](auto& r) {
        // The entry matches the awaited ones in being a random song of f-waltz. What tells it
        // apart is that it belongs to bob.
        test::PeerRoomModel::ItemData bob{"item-bob", "bob-waltz", 180'000, "bob"};
        bob.randomSource = true;
        bob.randomFolderId = "f-waltz";
        r.queue.push_back(bob);
    });
    ASSERT_TRUE(waitFor([&] { return room.value()->queue().size() == 4; }));
    // Three polls see the other member's song before the held commands are released.
    for (int i = 0; i < 3; ++i)
        time.advance(80ms);
    EXPECT_FALSE(first->done || second->done) << "the other member's song is not taken";
    peer.rooms().releaseHeld("queue_add_random");
    drive([&] { return first->done && second->done; });
    ASSERT_TRUE(first->done && second->done);
    EXPECT_TRUE(*first->value && *second->value);
    ASSERT_TRUE(waitFor([&] { return framesOf("queue_reorder").size() >= 2; }));
    std::set<std::string> moved;
    // insert() reports false in `second` for an id that is already there, so an entry taken by
    // both waits fails here.
    for (const auto& reorder : framesOf("queue_reorder"))
        EXPECT_TRUE(moved.insert(reorder["itemId"].get<std::string>()).second) << "moved twice";
    EXPECT_EQ(moved.size(), 2u);
    EXPECT_FALSE(moved.count("item-bob"));
}

// The bound is checked before an id is added: 256 ids still leave room for one more, giving 257,
// and the next claim empties the set first and then holds just its own id.
TEST(ClaimedQueueItems, KeepsUpTo257IdsAndEmptiesBeforeTheNext)
{
    test::VirtualTime time;
    auto room = std::make_unique<RoomNotifier>(time);
    ClaimedQueueItems& claimed = ClaimedQueueItems::of(*room);
    EXPECT_EQ(&claimed, &ClaimedQueueItems::of(*room)) << "one set per holder";
    for (int i = 0; i < 256; ++i)
        claimed.claim("item-" + std::to_string(i));
    EXPECT_EQ(claimed.size(), 256u);
    claimed.claim("item-256");
    EXPECT_EQ(claimed.size(), 257u);
    EXPECT_TRUE(claimed.contains("item-0"));
    claimed.claim("item-257");
    EXPECT_EQ(claimed.size(), 1u);
    EXPECT_TRUE(claimed.contains("item-257"));
    EXPECT_FALSE(claimed.contains("item-0"));

    // The set belongs to the holder, so a second one starts empty while the first still has its
    // claim.
    RoomNotifier other(time);
    EXPECT_EQ(ClaimedQueueItems::of(other).size(), 0u);
}

TEST_F(DanceQueueActionsTest, ABreakGoesRightAfterTheActiveSong)
{
    enter(4);
    const auto outcome = test::startTask(actions().addBreakNext());
    drive([&] { return outcome->done; });
    ASSERT_TRUE(outcome->done && *outcome->value);
    const Json add = framesOf("queue_add_spacer").back();
    // Length and mode are left out, which leaves them to the server.
    EXPECT_FALSE(add.contains("durationMs"));
    EXPECT_FALSE(add.contains("mode"));
    EXPECT_EQ(room.value()->queue()[1]->kind(), protocol::QueueItemKind::spacer);
    EXPECT_EQ(framesOf("queue_select").size(), 1u) << "a break is never started";
}

// ---- keep playing ---------------------------------------------------------------------------------

TEST_F(DanceQueueActionsTest, KeepPlayingMakesTheSocialFollowsTheRoomsSongLengthAndStartsIt)
{
    enter(5);
    // The folder needs a song on the peer so that playing the social has something to queue.
    plans.setFolderTracks("f-waltz", {"w1"});
    // The length of the social comes from the point where the fade starts. The request below
    // therefore carries 90,000 ms, and the 5,000 ms of the fade are not added.
    peer.rooms().edit(room.value()->id(), [](auto& r) {
        r.defaultFadeStartAtMs = 90'000;
        r.defaultFadeDurationMs = 5'000;
    });
    ASSERT_TRUE(waitFor([&] { return room.value()->queueDefaults()->fadeDurationMs() == 5'000; }));
    const auto before = http.requests().size();
    const auto outcome = test::startTask(actions().keepPlaying(dance("f-waltz", "Waltz", 84.0), &Text::danceKeepPlayingName));
    drive([&] { return outcome->done; });
    ASSERT_TRUE(outcome->done);
    ASSERT_FALSE(outcome->error) << humanizeError(outcome->error).toStdString();
    const auto made = requests();
    // Four requests in a fixed order: create, add the slot, set the length, play. The later three
    // need the id that the first one returns.
    ASSERT_EQ(made.size(), before + 4);
    EXPECT_EQ(made[before], R"(POST /api/socials {"name":"Waltz · keep playing"})");
    EXPECT_EQ(made[before + 1], R"(POST /api/socials/social-1/slots {"label":"Waltz","source":{"kind":"folder","folderId":"f-waltz"},"targetBpm":84.0})");
    EXPECT_EQ(made[before + 2], R"(PATCH /api/socials/social-1 {"defaultDurationMs":90000})");
    EXPECT_EQ(made[before + 3], R"(POST /api/socials/social-1/play {"roomId":"room-1"})");
    // A playing room: nothing is started.
    EXPECT_EQ(framesOf("queue_select").size(), 1u);

    // The same dance again: nothing is sent.
    socials.apply({std::make_shared<const protocol::SocialTemplate>(
        protocol::SocialTemplate::fromJson(*plans.social("social-1")))});
    // The second call recognises the dance by the running social and the known templates, so both
    // have to be on the client before it is made.
    ASSERT_TRUE(waitFor([&] { return room.value()->activeSocial() != nullptr; }));
    // Asked for without the tempo of 84 this time, and still taken as the same dance.
    const auto again = test::startTask(actions().keepPlaying(dance("f-waltz", "Waltz"), &Text::danceKeepPlayingName));
    drive([&] { return again->done; });
    ASSERT_TRUE(again->done);
    EXPECT_FALSE(again->error);
    EXPECT_EQ(requests().size(), before + 4);
    EXPECT_TRUE(framesOf("social_stop").empty());
}

TEST_F(DanceQueueActionsTest, KeepPlayingInAnIdleRoomClearsTheLengthOfFullSongsAndStartsTheFirstSong)
{
    enter(5);
    plans.setFolderTracks("f-rumba", {"r1"});
    // A social with this name and folder exists already, so it is used again: no create or slot
    // request may follow. Its 90,000 ms are left from a room with shorter songs.
    const auto social = savedSocial(QStringLiteral("Rumba · keep playing"), "f-rumba", QStringLiteral("Rumba"), 90'000);
    player = {false, false, 0, std::nullopt};
    time.advance(RoomNotifier::selectionHold + 100ms);
    peer.rooms().edit(room.value()->id(), [](auto& r) { r.activeItemId.reset(); });
    ASSERT_TRUE(waitFor([&] { return !room.value()->activeItemId(); }));
    const auto before = http.requests().size();
    const auto outcome = test::startTask(actions().keepPlaying(dance("f-rumba", "Rumba"), &Text::danceKeepPlayingName));
    drive([&] { return outcome->done; });
    ASSERT_TRUE(outcome->done);
    ASSERT_FALSE(outcome->error) << humanizeError(outcome->error).toStdString();
    const auto made = requests();
    // Only the change of length and the play request. The room has no fade start set here, so
    // songs run in full and the old length is cleared with an explicit null.
    ASSERT_EQ(made.size(), before + 2);
    EXPECT_EQ(made[before], "PATCH /api/socials/" + social->id() + R"( {"defaultDurationMs":null})");
    ASSERT_TRUE(waitFor([&] { return !framesOf("set_playing").empty(); }));
    // The song queued by the social is the last entry, and that one must be selected, not item-1
    // at the front.
    const auto started = room.value()->queue().back();
    EXPECT_EQ(framesOf("queue_select").back()["itemId"], started->id());
    EXPECT_EQ(started->socialLabel(), std::optional<std::string>("Rumba"));
}

TEST_F(DanceQueueActionsTest, AnOrdinarySocialBlocksKeepPlayingAndAnotherKeptDanceIsStoppedFirst)
{
    enter(5);
    plans.setFolderTracks("f-waltz", {"w1"});
    plans.setFolderTracks("f-tango", {"t1"});
    // This social has the same single Tango slot as the kept dance further down. Only its name
    // differs, and that alone makes it an ordinary social which must not be stopped.
    const auto party = savedSocial(QStringLiteral("Friday party"), "f-tango", QStringLiteral("Tango"));
    runningSocial("run-1", party->id(), "Friday party");
    const auto before = http.requests().size();
    ASSERT_TRUE(test::waitUntilReceived(*controller, peer.ws())); // what went out before is counted
    const auto framesBefore = peer.ws().frames().size();
    const auto blocked = test::startTask(actions().keepPlaying(dance("f-waltz", "Waltz"), &Text::danceKeepPlayingName));
    drive([&] { return blocked->done; });
    ASSERT_TRUE(blocked->done);
    const auto refusal = test::failure<KeepPlayingBlockedException>(blocked);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->socialName(), QStringLiteral("Friday party"));
    // The refusal comes before a request or a frame is sent, so the running social is left
    // untouched.
    EXPECT_EQ(http.requests().size(), before);
    EXPECT_EQ(peer.ws().frames().size(), framesBefore);

    // A social that is not among the user's templates blocks too.
    runningSocial("run-2", "someone-elses", "Bob's mix");
    const auto foreign = test::startTask(actions().keepPlaying(dance("f-waltz", "Waltz"), &Text::danceKeepPlayingName));
    drive([&] { return foreign->done; });
    ASSERT_TRUE(test::failure<KeepPlayingBlockedException>(foreign));

    // A kept-going tango gives way: stopped with its upcoming songs first.
    const auto tango = savedSocial(QStringLiteral("Tango · keep playing"), "f-tango", QStringLiteral("Tango"));
    runningSocial("run-3", tango->id(), "Tango · keep playing");
    const auto outcome = test::startTask(actions().keepPlaying(dance("f-waltz", "Waltz"), &Text::danceKeepPlayingName));
    drive([&] { return outcome->done; });
    ASSERT_TRUE(outcome->done);
    ASSERT_FALSE(outcome->error) << humanizeError(outcome->error).toStdString();
    // The two blocked attempts before sent no stop, so the only one belongs to the kept tango.
    ASSERT_EQ(framesOf("social_stop").size(), 1u);
    // The default of false makes a missing field fail as well. The upcoming tango songs have to
    // go, or they would still stand in the queue before the waltz.
    EXPECT_EQ(framesOf("social_stop")[0].value("removeUpcoming", false), true);
    EXPECT_EQ(room.value()->activeSocial()->name(), "Waltz · keep playing");
}

TEST_F(DanceQueueActionsTest, AKeptDanceThatDoesNotStopInTimeFailsWithTheStopsTimeOut)
{
    enter(5);
    const auto tango = savedSocial(QStringLiteral("Tango · keep playing"), "f-tango", QStringLiteral("Tango"));
    runningSocial("run-1", tango->id(), "Tango · keep playing");
    // The stop is received but not carried out, so the tango keeps running for the client until
    // the wait for its end times out.
    peer.rooms().holdCommands("social_stop", true);
    const auto outcome = test::startTask(actions().keepPlaying(dance("f-waltz", "Waltz"), &Text::danceKeepPlayingName));
    drive([&] { return outcome->done; });
    ASSERT_TRUE(outcome->done);
    const auto timeout = test::failure<ApiTimeoutException>(outcome);
    ASSERT_TRUE(timeout);
    // The error names the command that got no effect, so it can be told from a time-out of a REST
    // call.
    EXPECT_EQ(timeout->label(), QStringLiteral("social_stop"));
}

TEST_F(DanceQueueActionsTest, WithoutARoomNothingIsSent)
{
    enter(5);
    controller->leaveRoom();
    ASSERT_TRUE(waitFor([&] { return room.value() == nullptr; }));
    ASSERT_TRUE(test::waitUntilReceived(*controller, peer.ws())); // the leave is counted
    const auto frames = peer.ws().frames().size();
    // The result is read at once, without driving time: with no room the action has nothing to
    // wait for and ends in its first step. Queueing a dance or a break answers false, while
    // keepPlaying() below fails with an error.
    EXPECT_FALSE(*test::startTask(actions().playDance(dance("f-waltz", "Waltz"), std::nullopt))->value);
    EXPECT_FALSE(*test::startTask(actions().addBreakNext())->value);
    const auto keep = test::startTask(actions().keepPlaying(dance("f-waltz", "Waltz"), &Text::danceKeepPlayingName));
    ASSERT_TRUE(keep->done && keep->error);
    EXPECT_EQ(humanizeError(keep->error), QStringLiteral("not in a room"));
    EXPECT_EQ(peer.ws().frames().size(), frames);
}

} // namespace
} // namespace fc
