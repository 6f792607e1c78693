// The player controller against the test peer, with two devices in one room on virtual time: the
// master's report every second at protocols 2, 3 and 5, cached and streamed songs, item changes,
// load failures and the 15 s limit, the member's mirror, relayed commands, the hand-over of the
// master role, breaks as a clock and unsupported items.
#include "player_fixture.h"

#include "services/task_probe.h"

using namespace std::chrono_literals;

namespace fc {
namespace {

using audio::PlaybackSupport;
using audio::PlayerState;
using protocol::Json;
using test::PlayerDevice;

// The time an old deck takes to fade out and be released. The test of a load in flight steps over
// it first, so that the late failure of the open meets a deck that is already gone.
constexpr std::chrono::milliseconds kDeckGone{300};

// A hash of 64 equal characters. The tests count on the peer giving song-a the hash sha('a')
// unless they set another, so the cache entries and blob addresses built from it match the queued
// song.
QString sha(char c)
{
    return QString(64, QLatin1Char(c));
}

class PlayerControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(peer.start());
        peer.rooms();
    }
    void TearDown() override
    {
        // The devices go while the peer and the virtual time they were built on still exist.
        b.reset();
        a.reset();
    }

    // Waits in real time with the event loop running, because messages cross real sockets. Virtual
    // time stands still meanwhile, so the tests can check positions and time limits to the
    // millisecond.
    static bool waitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, test::kNetworkWaitMs); }

    std::unique_ptr<PlayerDevice> device(const QString& id) { return std::make_unique<PlayerDevice>(time, peer.wsUrl(), id); }

    // A (the master) in a new room with `songs` queued; with `member`, B has joined it too.
    bool enterRoom(const std::vector<std::string>& songs, bool member)
    {
        // A creates the room and B joins later, which makes A the master. Any step that times out
        // returns false, so callers wrap the call in ASSERT_TRUE.
        a = device(QStringLiteral("device-A"));
        if (!a->signIn(QStringLiteral("Ana")))
            return false;
        a->connection->createRoom("Floor");
        if (!waitFor([&] { return a->room.value() != nullptr; }))
            return false;
        roomId = a->room.value()->id();
        for (const auto& song : songs)
            a->connection->addToQueue(song);
        // Waits until the queue has come back from the peer, so callers can use its entries by
        // index and as item-1, item-2 at once. With no songs this holds immediately.
        if (!waitFor([&] { return a->room.value()->queue().size() == songs.size(); }))
            return false;
        if (!member)
            return true;
        b = device(QStringLiteral("device-B"));
        if (!b->signIn(QStringLiteral("Ben")))
            return false;
        b->connection->joinRoom(roomId);
        // B has no room until its join is answered, so the pointer is tested before the queue is
        // read.
        return waitFor([&] { return b->room.value() && b->room.value()->queue().size() == songs.size(); });
    }

    // Changes the peer's room and waits until every device has the new room or a later one (the
    // master's own commands can bump the revision again right after).
    bool edit(const std::function<void(test::PeerRoomModel::RoomData&)>& change)
    {
        peer.rooms().edit(roomId, change);
        // Read after the change, so this is the revision the devices have to reach. Taken before
        // it, the wait could end on the old room.
        const auto revision = peer.rooms().room(roomId)->revision;
        return waitFor([&] {
            // Either device may be missing: many tests have no B, and the mirror test has no A. A
            // missing one is skipped instead of holding up the wait.
            for (const PlayerDevice* d : {a.get(), b.get()}) {
                if (d && (!d->room.value() || d->room.value()->revision() < revision))
                    return false;
            }
            return true;
        });
    }

    test::PeerWsConnection* connectionOf(const PlayerDevice& d) const
    {
        // The peer's end of the device's socket. It can be null, which pushes() turns into an
        // empty list.
        return test::peerConnectionOf(peer.ws(), d);
    }

    // The reports a device sent, each without its "id".
    std::vector<Json> pushes(const PlayerDevice& d) const
    {
        std::vector<Json> out;
        if (const auto* connection = connectionOf(d)) {
            for (const auto& frame : connection->framesOfType("playback_state_push")) {
                Json report = frame.json.value_or(Json());
                // The id differs from frame to frame. Without it a report can be compared as a
                // whole with an expected object.
                report.erase("id");
                out.push_back(std::move(report));
            }
        }
        return out;
    }
    // Advances time by `step` and waits for the device's next report. The reports sent before are
    // at the peer before they are counted, so a late one is never taken for the next.
    // The step is taken a second at a time, each waiting for that second's push, so the report
    // returned is the last one: pushes leave on the socket's own thread and can reach the peer apart.
    std::optional<Json> nextPush(const PlayerDevice& d, std::chrono::milliseconds step = 1s)
    {
        if (!test::waitUntilReceived(*d.connection, peer.ws()))
            return std::nullopt;
        for (std::chrono::milliseconds left = step; left > 0ms; left -= 1s) {
            // Counted before time moves, because the push may arrive as soon as the tick has run.
            // A step of 2 s makes two rounds, and a remainder below one second is taken as it is.
            const auto before = pushes(d).size();
            time.advance(std::min<std::chrono::milliseconds>(left, 1s));
            if (!waitFor([&] { return pushes(d).size() > before; }))
                return std::nullopt;
        }
        // The last round has just seen a new push, so the list is not empty. This needs a step
        // above zero.
        return pushes(d).back();
    }

    // Blobs are served over HTTP by the same peer, so the address is derived from the socket's. It
    // has to equal the one the player builds, or the hanging and unreadable lists would not match.
    QString blobUrl(const QString& hash) const { return wsUrlToHttpBase(peer.wsUrl().toString()) + "/api/blobs/" + hash; }

    // Starts playing the room on A and waits until A plays `itemId`.
    bool playRoom(const std::string& itemId = "item-1")
    {
        // The command goes to the peer and takes effect when the room comes back, so success is
        // read from the player's state and not from the call.
        a->connection->setPlaying(true);
        return waitFor([&] {
            const PlayerState& s = a->state();
            return s.item() && s.item()->id() == itemId && s.playing() && !s.loading();
        });
    }

    // Peer and time are declared before the devices, so they are also destroyed after them.
    test::TestPeer peer;
    test::VirtualTime time;
    std::unique_ptr<PlayerDevice> a, b;
    std::string roomId;
};

TEST_F(PlayerControllerTest, TheMasterReportsEverySecondWithTheKeysItsServerKnows)
{
    // Protocol 2 knows neither extra key, 3 adds "loading" and 5 adds "itemId" as well. A server
    // must not be sent keys from a later protocol.
    for (const int version : {2, 3, 5}) {
        SCOPED_TRACE(version);
        // Cleared for each version, since the checks below expect the new room's entries to be
        // item-1 and item-2 again. The version is set before the devices connect.
        peer.rooms().reset();
        peer.ws().setProtocolVersion(version);
        ASSERT_TRUE(enterRoom({"song-a", "song-b"}, true));
        // item-1 is not cached and its server never answers; item-2 is cached.
        ASSERT_TRUE(edit([](auto& r) {
            r.queue[0].blobSha = sha('c').toStdString();
            r.queue[1].blobSha = sha('b').toStdString();
        }));
        a->blobs->cached[sha('b')] = QStringLiteral("/cache/b.mp3");
        a->hanging = {blobUrl(sha('c'))};

        // The room starts playing with no active item: the master selects the first and loads it.
        a->connection->setPlaying(true);
        ASSERT_TRUE(waitFor([&] { return a->state().item() && a->state().loading(); }));
        EXPECT_EQ(a->state().item()->id(), "item-1");
        EXPECT_EQ(a->deck()->calls.back(), "openUrl " + blobUrl(sha('c'))) << "streamed from the server";
        // The active song comes first and the next one after it, although the second is already
        // cached.
        EXPECT_EQ(a->blobs->prefetched.back(), (QStringList{sha('c'), sha('b')})) << "while the cache fills";

        // While loading, the report says playing at position 0 and has no durationMs. The expected
        // object grows with the version and is compared whole, so a key too many fails as well as
        // one too few.
        Json loading = Json::parse(R"({"type":"playback_state_push","playing":true,"positionMs":0})");
        if (version >= 3)
            loading["loading"] = true;
        if (version >= 5)
            loading["itemId"] = "item-1";
        EXPECT_EQ(nextPush(*a), loading);

        // The first song's load is still hanging here. Selecting another item has to leave it
        // behind without waiting for its time limit.
        a->connection->selectQueueItem("item-2");
        ASSERT_TRUE(waitFor([&] { return a->state().item()->id() == "item-2" && a->state().playing() && !a->state().loading(); }));
        EXPECT_EQ(a->deck()->calls.back(), "play");
        EXPECT_TRUE(a->deck()->calls.contains("openFile /cache/b.mp3")) << "a cached song opens from the cache";
        EXPECT_EQ(a->deck()->openedAt(), std::nullopt) << "from its start";

        std::optional<std::int64_t> last;
        for (int second = 0; second < 3; ++second) {
            const std::optional<Json> report = nextPush(*a);
            ASSERT_TRUE(report);
            EXPECT_EQ((*report)["playing"], true);
            EXPECT_EQ((*report)["durationMs"], 180'000);
            // Once the song is loaded the key is left out altogether, not sent as false.
            EXPECT_FALSE(report->contains("loading"));
            EXPECT_EQ(report->contains("itemId"), version >= 5);
            const auto position = (*report)["positionMs"].get<std::int64_t>();
            if (last) {
                // Virtual time moves one second between two reports, so the position has to move
                // by about 1,000 ms at normal speed.
                EXPECT_NEAR(position - *last, 1'000, 60);
            }
            last = position;
        }
        // The member shows what the master reports.
        ASSERT_TRUE(waitFor([&] {
            // The member shows an estimate that starts from the last report, hence a tolerance of
            // 100 ms instead of equality.
            return b->state().item()->id() == "item-2" && std::abs(b->state().position().count() - *last) <= 100;
        }));
        EXPECT_TRUE(b->state().playing());
        EXPECT_EQ(b->state().duration(), 180'000ms);
        EXPECT_TRUE(pushes(*b).empty()) << "a member never reports";
        b.reset();
        a.reset();
    }
}

TEST_F(PlayerControllerTest, AFailedLoadShowsWhyOnBothDevices)
{
    struct Case {
        const char* name;
        bool hangs;
        std::chrono::milliseconds wait;
        // The %1 is filled with the song's title in quotation marks before the comparison.
        QString error;
    };
    const std::vector<Case> cases{
        {"missing blob", false, 0ms, QStringLiteral("Could not load audio: cannot open %1")},
        {"server never answers", true, 15s,
         QStringLiteral("Could not load audio: Timed out loading %1 after 15s \u2014 check the server is running and the blob is "
                        "reachable.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        peer.rooms().reset();
        ASSERT_TRUE(enterRoom({"song-a"}, true));
        const QString url = blobUrl(sha('a'));
        (c.hangs ? a->hanging : a->unreadable) = {url};
        a->connection->setPlaying(true);
        ASSERT_TRUE(waitFor([&] { return a->state().item() != nullptr; }));
        if (c.hangs) {
            ASSERT_TRUE(waitFor([&] { return a->state().loading(); }));
            // The limit is checked on both sides: at 14,999 ms the song still loads without an
            // error, and one more millisecond fails it. This works because the waits above moved
            // no virtual time.
            time.advance(c.wait - 1ms);
            EXPECT_TRUE(a->state().loading());
            EXPECT_FALSE(a->state().error());
            time.advance(1ms);
        }
        // The song's title, not its address with the long hash.
        const QString error = c.error.arg(QStringLiteral("\u201csong-a\u201d"));
        ASSERT_TRUE(waitFor([&] { return a->state().error() == error; }));
        EXPECT_FALSE(a->state().loading());
        EXPECT_FALSE(a->state().playing()) << "nothing sounds";
        // The state can show the error before the report has reached the peer. A report without
        // the key reads as an empty string and keeps the wait going.
        EXPECT_TRUE(waitFor([&] {
            const auto sent = pushes(*a);
            return !sent.empty() && sent.back().value("error", "") == error.toStdString();
        }));
        // The default is true, so a report that lacks "playing" fails the check too.
        EXPECT_EQ(pushes(*a).back().value("playing", true), false);
        // The master reports before the member has the new active item: the member still shows it.
        ASSERT_TRUE(waitFor([&] { return b->state().error() == error; })) << "relayed to the member";
        EXPECT_FALSE(b->state().playing()) << "paused, with why";
        b.reset();
        a.reset();
    }
}

TEST_F(PlayerControllerTest, OnlyANewSongOfTheActiveItemReloadsAndARemovedItemLeavesTheEngineIdle)
{
    ASSERT_TRUE(enterRoom({"song-a", "song-b"}, true));
    a->blobs->cached[sha('a')] = QStringLiteral("/cache/a.mp3");
    ASSERT_TRUE(playRoom());
    // Turns null if the deck is deleted, so the comparisons below cannot match a new deck that
    // happens to get the old address.
    QPointer<test::FakeAudioDeck> first = a->deck();
    // A copy of the calls so far. If it is still equal after the update, the deck was not touched
    // at all.
    const QStringList calls = first->calls;

    // An update that leaves the active item and its song alone: nothing reloads or stops.
    ASSERT_TRUE(edit([](auto& r) { r.queue[1].durationMs = 200'000; }));
    EXPECT_EQ(a->deck(), first.data());
    EXPECT_EQ(first->calls, calls);
    EXPECT_TRUE(a->state().playing());

    // The same entry with another song: loaded again on a fresh deck while the old one fades.
    ASSERT_TRUE(edit([](auto& r) { r.queue[0].trackId = "song-z"; }));
    ASSERT_TRUE(waitFor([&] { return a->state().item()->track()->id() == "song-z" && a->state().playing() && !a->state().loading(); }));
    EXPECT_NE(a->deck(), first.data());
    EXPECT_EQ(a->player->fadingDeck(), first.data());
    EXPECT_EQ(a->deck()->calls.first(), "openFile /cache/a.mp3");
    EXPECT_EQ(b->state().item()->track()->id(), "song-z");

    // The active entry is removed: both devices go idle.
    a->connection->removeFromQueue("item-1");
    ASSERT_TRUE(waitFor([&] { return !a->state().item() && !b->state().item(); }));
    // Compared as a whole, so any field left over from the removed song would show.
    EXPECT_EQ(a->state().fields(), (PlayerState::Fields{.playlistPlaying = false}));
    EXPECT_EQ(a->deck()->calls.last(), "stop");
    EXPECT_FALSE(a->deck()->isPlaying());
    EXPECT_EQ(b->state().support(), PlaybackSupport::uploaded);
}

TEST_F(PlayerControllerTest, AMemberMovesOnBetweenReportsAtTheItemsSpeed)
{
    // The room is made on the peer without A, so no real master reports into it. The positions B
    // sees are the ones this test sends.
    roomId = peer.rooms().addRoom("Floor");
    peer.rooms().edit(roomId, [](auto& r) {
        test::PeerRoomModel::ItemData item{"item-1", "song-a", 200'000};
        item.speedMultiplier = 1.1;
        r.queue = {item};
        r.activeItemId = "item-1";
        r.playing = true;
    });
    b = device(QStringLiteral("device-B"));
    ASSERT_TRUE(b->signIn(QStringLiteral("Ben")));
    b->connection->joinRoom(roomId);
    ASSERT_TRUE(waitFor([&] { return b->state().item() != nullptr; }));
    EXPECT_FALSE(b->player->isMaster());
    ASSERT_TRUE(edit([](auto& r) { r.name = "Floor 2"; }));
    EXPECT_DOUBLE_EQ(b->state().speed(), 1.1) << "the item's speed is taken over";

    // Sends a report to B as the peer would relay it from a master, and waits until B has taken it
    // in. The positions differ from step to step, so the change can be seen.
    const auto report = [&](std::int64_t positionMs) {
        Json state = Json::parse(R"({"type":"room_playback_state","playing":true,"durationMs":200000,"itemId":"item-1"})");
        state["roomId"] = roomId;
        state["positionMs"] = positionMs;
        state["updatedAt"] = 1;
        const auto before = b->roomPlayback.value();
        connectionOf(*b)->sendJson(state);
        return waitFor([&] { return b->roomPlayback.value() != before; });
    };
    struct Step {
        const char* what;
        std::optional<std::int64_t> reported;
        std::chrono::milliseconds then;
        std::int64_t shown;
    };
    // Worked through at speed 1.1: 10,000 becomes 11,100 after a second. The report of 10,700
    // leaves 11,100 on show but restarts the estimate, so a second later it is 10,700 + 1,100 =
    // 11,800. The report of 9,800 is 2,000 behind that and is shown at once. From 199,500 a second
    // would give 200,600, which is cut to the duration of 200,000.
    const std::vector<Step> steps{
        {"a report", 10'000, 0ms, 10'000},
        {"a second later at speed 1.1", std::nullopt, 1s, 11'100},
        {"a report 400 ms behind is ignored", 10'700, 0ms, 11'100},
        {"and the estimate goes on from it", std::nullopt, 1s, 11'800},
        {"a report 2 s behind pulls back", 9'800, 0ms, 9'800},
        {"near the end", 199'500, 1s, 200'000},
        {"never past the duration", std::nullopt, 1s, 200'000},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.reported) {
            ASSERT_TRUE(report(*step.reported));
        }
        time.advance(step.then);
        EXPECT_EQ(b->state().position(), std::chrono::milliseconds(step.shown));
    }
}

TEST_F(PlayerControllerTest, RequestsOfAMemberAreCarriedOutByTheMaster)
{
    ASSERT_TRUE(enterRoom({"song-a"}, true));
    a->blobs->cached[sha('a')] = QStringLiteral("/cache/a.mp3");
    ASSERT_TRUE(playRoom());
    // B has to show playing first, or the pause case would find its result already there.
    ASSERT_TRUE(waitFor([&] { return b->state().playing(); }));

    // shownAtOnce is B's own display right after the request, before the master can have answered.
    // done is the effect on A's deck together with A's report at the peer.
    struct Case {
        const char* what;
        std::function<QCoro::Task<>()> request;
        std::function<bool()> shownAtOnce;
        std::function<bool()> done;
    };
    // The order matters, as each case starts from what the last one left: the seek runs while
    // paused, which keeps 30 s exact, and play then resumes.
    const std::vector<Case> cases{
        {"pause", [&] { return b->player->pause(); }, [&] { return !b->state().playing(); },
         [&] { return !a->deck()->isPlaying() && !pushes(*a).back()["playing"].get<bool>(); }},
        {"seek", [&] { return b->player->seek(30s); }, [&] { return b->state().position() == 30s; },
         [&] { return a->deck()->position() == 30s && pushes(*a).back()["positionMs"] == 30'000; }},
        {"play", [&] { return b->player->play(); }, [&] { return b->state().playing(); },
         [&] { return a->deck()->isPlaying() && pushes(*a).back()["playing"].get<bool>(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts the request without waiting for its end. The next check follows with no waitFor
        // between, so B must have updated its state before the request first suspends.
        test::startTask(c.request());
        EXPECT_TRUE(c.shownAtOnce());
        // No virtual time is advanced here, so the report has to come from the change itself and
        // not from the tick of the next second.
        EXPECT_TRUE(waitFor(c.done));
    }
}

TEST_F(PlayerControllerTest, TheMasterRoleMovesWithTheSongPosition)
{
    ASSERT_TRUE(enterRoom({"song-a"}, true));
    // Both devices have the song cached, so the new master can open it without streaming.
    for (PlayerDevice* d : {a.get(), b.get()})
        d->blobs->cached[sha('a')] = QStringLiteral("/cache/a.mp3");
    ASSERT_TRUE(playRoom());
    test::startTask(a->player->seek(42s));
    time.advance(audio::PlayerController::kDeclickStep * 3); // reported once the volume is back
    // The report restarts B's estimate, and time stands still after it, so the position is exactly
    // 42 s.
    ASSERT_TRUE(waitFor([&] { return b->state().position() == 42s; }));

    b->connection->promoteMaster("device-B");
    // Also waits for B's first push, because front() below needs one. B sent none as a member, so
    // the first in the list is its first as master.
    ASSERT_TRUE(waitFor([&] { return b->player->isMaster() && !a->player->isMaster() && !pushes(*b).empty(); }));
    const Json first = pushes(*b).front();
    EXPECT_EQ(first["positionMs"], 42'000) << "the new master goes on where it was mirroring";
    EXPECT_EQ(first["itemId"], "item-1");
    EXPECT_EQ(first["playing"], true);
    // The deck is opened at the position, not opened at the start and moved afterwards.
    EXPECT_EQ(b->deck()->openedAt(), 42s);
    EXPECT_TRUE(b->deck()->isPlaying());

    // The old master fades its deck out over 300 ms and stops reporting.
    QPointer<test::FakeAudioDeck> fading = static_cast<test::FakeAudioDeck*>(a->player->fadingDeck());
    ASSERT_TRUE(fading);
    // The old deck is no longer A's current one and can be reached only as the fading deck.
    EXPECT_EQ(a->deck(), nullptr);
    time.advance(150ms);
    // Half of the 300 ms has passed, so the volume is halfway from 1.0 to 0.
    EXPECT_DOUBLE_EQ(fading->volume(), 0.5);
    time.advance(150ms);
    EXPECT_DOUBLE_EQ(fading->volume(), 0.0);
    EXPECT_EQ(fading->calls.last(), "dispose");
    // After dispose the object itself goes later, once the event loop runs, and the QPointer then
    // reads null.
    EXPECT_TRUE(waitFor([&] { return fading.isNull(); }));

    // Everything sent so far must have arrived before counting. A late report from A would
    // otherwise look like one sent after the hand-over.
    ASSERT_TRUE(test::waitUntilReceived(*a->connection, peer.ws()));
    ASSERT_TRUE(test::waitUntilReceived(*b->connection, peer.ws()));
    const auto fromA = pushes(*a).size();
    const auto fromB = pushes(*b).size();
    time.advance(3s);
    // Three more reports from B prove that three seconds of ticks have run, which gives weight to
    // A's unchanged count.
    ASSERT_TRUE(waitFor([&] { return pushes(*b).size() >= fromB + 3; }));
    EXPECT_EQ(pushes(*a).size(), fromA);
}

TEST_F(PlayerControllerTest, TheDisplayStaysAwakeWhileThisDevicePlays)
{
    ASSERT_TRUE(enterRoom({"song-a"}, true));
    for (PlayerDevice* d : {a.get(), b.get()})
        d->blobs->cached[sha('a')] = QStringLiteral("/cache/a.mp3");
    EXPECT_TRUE(a->awakeBackend.switches.empty()) << "nothing plays yet";

    ASSERT_TRUE(playRoom());
    // The list holds the whole history of switches, so comparing it also catches a second
    // switch-on while the song keeps playing.
    EXPECT_EQ(a->awakeBackend.switches, (std::vector<bool>{true}));
    ASSERT_TRUE(waitFor([&] { return b->state().playing(); }));
    EXPECT_TRUE(b->awakeBackend.switches.empty()) << "a member that only mirrors leaves its display alone";

    test::startTask(a->player->pause());
    ASSERT_TRUE(waitFor([&] { return !a->state().playing(); }));
    EXPECT_EQ(a->awakeBackend.switches, (std::vector<bool>{true, false}));
    test::startTask(a->player->play());
    ASSERT_TRUE(waitFor([&] { return a->state().playing(); }));
    // Pausing and playing again must leave one hold, not two, or the display would stay on after
    // the role moves.
    EXPECT_EQ(a->keepAwake.holders(), 1);

    b->connection->promoteMaster("device-B");
    ASSERT_TRUE(waitFor([&] { return b->player->isMaster() && !a->player->isMaster() && b->state().playing(); }));
    EXPECT_EQ(a->keepAwake.holders(), 0) << "the role went elsewhere";
    EXPECT_EQ(b->keepAwake.holders(), 1);

    // Ends the player alone. The device stays, so its display backend can still be read.
    b->player.reset();
    EXPECT_EQ(b->awakeBackend.switches, (std::vector<bool>{true, false})) << "let go when the player ends";
}

TEST_F(PlayerControllerTest, ALoadInFlightEndsQuietlyWhenTheRoleMovesOn)
{
    ASSERT_TRUE(enterRoom({"song-a"}, true));
    // The master's load never finishes while B can open the song at once, so the role moves in the
    // middle of A's load.
    a->hanging = {blobUrl(sha('a'))};
    b->blobs->cached[sha('a')] = QStringLiteral("/cache/a.mp3");
    a->connection->setPlaying(true);
    ASSERT_TRUE(waitFor([&] { return a->state().item() && a->state().loading(); }));
    // Makes A send a report while it loads, which is where B gets the loading flag checked next.
    // It also moves the load's clock on by one second.
    ASSERT_TRUE(nextPush(*a));
    ASSERT_TRUE(waitFor([&] { return b->state().loading() && b->state().playing(); })) << "the member mirrors the start";

    b->connection->promoteMaster("device-B");
    ASSERT_TRUE(waitFor([&] {
        return !a->player->isMaster() && b->player->isMaster() && b->state().playing() && !b->state().loading();
    }));
    // The old master's deck, still opening, fades out and is released; its open fails late and
    // neither the time limit nor that failure reaches the state.
    time.advance(kDeckGone);
    // With the second before the hand-over and the 300 ms of the fade, 16.3 s have passed since
    // the load began, so its 15 s limit is well behind.
    time.advance(15s);
    ASSERT_TRUE(waitFor([&] { return !a->state().loading() && a->state().playing(); })) << "it mirrors the new master";
    EXPECT_FALSE(a->state().error());
}

TEST_F(PlayerControllerTest, BreaksRunAsAClockAndStreamingSongsAreNotPlayedHere)
{
    ASSERT_TRUE(enterRoom({}, false));
    a->connection->addSpacerToQueue(5'000);
    a->connection->addToQueue("song-y");
    // Both entries must be there before the edit below changes the second one by its index.
    ASSERT_TRUE(waitFor([&] { return a->room.value()->queue().size() == 2; }));
    ASSERT_TRUE(edit([](auto& r) { r.queue[1].source = "youtube"; }));

    // Selected while the room is paused, the break shows its length and waits.
    a->connection->selectQueueItem("item-1");
    ASSERT_TRUE(waitFor([&] { return a->state().item() != nullptr; }));
    EXPECT_EQ(a->state().support(), PlaybackSupport::spacer);
    EXPECT_EQ(a->state().duration(), 5'000ms);
    time.advance(1s);
    // A second has passed, but the clock of a paused break does not run.
    EXPECT_EQ(a->state().position(), 0ms);
    EXPECT_FALSE(a->state().playing());

    ASSERT_TRUE(playRoom());
    // Two steps of one second, of which the second report is returned: 2,000 ms into the break.
    const std::optional<Json> report = nextPush(*a, 2s);
    ASSERT_TRUE(report);
    EXPECT_NEAR((*report)["positionMs"].get<std::int64_t>(), 2'000, 100);
    EXPECT_EQ((*report)["durationMs"], 5'000);
    // Together with the 2 s above this makes 5 s, exactly the break's length.
    time.advance(3s);
    EXPECT_EQ(a->room.value()->activeItemId(), "item-2") << "at its end the break moves on";

    a->connection->selectQueueItem("item-2");
    ASSERT_TRUE(waitFor([&] { return a->state().item()->id() == "item-2"; }));
    EXPECT_EQ(a->state().support(), PlaybackSupport::unsupported);
    // With an item that is not played here there is nothing to control, and nothing may be left
    // loading, as no deck would ever end it.
    EXPECT_FALSE(a->state().canControlTransport());
    EXPECT_FALSE(a->state().loading());
}

} // namespace
} // namespace fc
