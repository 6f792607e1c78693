// The player controller's queue advance, transport and speed against the test peer, on virtual time
// and fake decks with 3-second songs: what follows an ended song in each playback mode, the
// member's play/pause toggle against stale reports, scrubbing and the de-click ramp of a seek, the
// rate-limited speed stream, the deck's rate glide, the room's echo of an old speed, and the
// clamp, snap and nudge of a speed.
#include "player_fixture.h"

#include "services/task_probe.h"

#include <algorithm>

using namespace std::chrono_literals;

namespace fc {
namespace {

using protocol::Json;
using test::FakeAudioDeck;
using test::PlayerDevice;
using RoomData = test::PeerRoomModel::RoomData;

// Advancing kToTheEnd from the start of a song ends that song and no other: 3'100 ms is past the
// first end and well short of a second one at 6'000 ms.
constexpr std::chrono::milliseconds kSong{3'000};
// A little more than a song: its last position event has passed.
constexpr std::chrono::milliseconds kToTheEnd = kSong + 100ms;
// The tests expect this one path for different items in openFile, queueNext and reopen calls
// alike, so a recorded call shows what the deck was told to do but not which item it was for.
const QString kCached = QStringLiteral("/cache/a.mp3");

// Fixture with one peer, one virtual clock and up to two devices. Socket traffic is awaited in
// real time with waitFor, while playback, timers and ramps move through time.advance. A test
// therefore advances the clock first and then waits for the messages this caused.
class QueueTransportTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(peer.start()); }
    void TearDown() override
    {
        // The devices end first, while the peer they are connected to, the clock they run on and
        // the fixture their deck factories point to still exist.
        b.reset();
        a.reset();
    }

    // The limit counts real time and the Qt event loop runs meanwhile, so socket messages get
    // delivered. It returns false on a timeout instead of failing the test, so the caller has to
    // assert the result.
    static bool waitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, test::kNetworkWaitMs); }

    // A device whose decks play 3-second songs, every song cached.
    std::unique_ptr<PlayerDevice> device(const QString& id)
    {
        auto d = std::make_unique<PlayerDevice>(time, peer.wsUrl(), id);
        // The factory is stored inside the device it serves, so it captures a plain pointer. The
        // pointer stays valid when the unique_ptr is moved out to the caller, because the device
        // itself does not move.
        PlayerDevice* raw = d.get();
        // Capturing the fixture means openDelay is read each time a deck is made, not when the
        // device is made: a test can change it halfway, and later decks pick it up.
        d->deckFactory = [raw, this] {
            auto deck = raw->makeFakeDeck();
            static_cast<FakeAudioDeck&>(*deck).defaultLength = kSong;
            static_cast<FakeAudioDeck&>(*deck).openDelay = openDelay;
            return deck;
        };
        d->blobs->cached[QString(64, QLatin1Char('a'))] = kCached;
        return d;
    }

    // A (the master) in a new room of `songs` songs ("item-1" … playing "song-1" …) in `mode`,
    // playing `start`.
    bool masterPlaying(int songs, const std::string& mode, const std::string& start,
                       const std::function<void(RoomData&)>& extra = {})
    {
        // Starting from no rooms lets a test call this once per case in a loop: the items of the
        // new room are again item-1, item-2 and so on.
        peer.rooms().reset();
        a = device(QStringLiteral("device-A"));
        // Failures are returned, not asserted, because a gtest ASSERT can only be used in a
        // function that returns void. Callers wrap the whole call in ASSERT_TRUE.
        if (!a->signIn(QStringLiteral("Ana")))
            return false;
        a->connection->createRoom("Floor");
        if (!waitFor([&] { return a->room.value() != nullptr; }))
            return false;
        roomId = a->room.value()->id();
        for (int i = 1; i <= songs; ++i)
            a->connection->addToQueue("song-" + std::to_string(i));
        // The whole queue must be there before the edit below, since `start` names one of its
        // items and `extra` may index into it: r.queue[1] is item-2.
        if (!waitFor([&] { return a->room.value()->queue().size() == static_cast<std::size_t>(songs); }))
            return false;
        // Mode, active item and playing flag are set on the peer's side, without a command from
        // the device, so no queue_select of the device's own is needed to get here. `extra` runs
        // last and can override these fields.
        peer.rooms().edit(roomId, [&](RoomData& r) {
            r.playbackMode = mode;
            r.activeItemId = start;
            r.playing = true;
            if (extra)
                extra(r);
        });
        // Waiting for the load to finish matters: the tests note the deck's calls and advance by a
        // song's length from here, which needs a song that is already running. The item is checked
        // for null before its id is read.
        return waitFor([&] {
            const auto& s = a->state();
            return s.item() && s.item()->id() == start && s.playing() && !s.loading();
        });
    }

    // B as a member of a room whose master is elsewhere, mirroring "item-1" as playing.
    bool memberMirroring()
    {
        peer.rooms().reset();
        roomId = peer.rooms().addRoom("Floor");
        peer.rooms().edit(roomId, [](RoomData& r) {
            // The lengths match the durationMs that report() sends, and 200 s leaves room for the
            // scrub positions of up to 50 s.
            r.queue = {{"item-1", "song-1", 200'000}, {"item-2", "song-2", 200'000}};
            r.activeItemId = "item-1";
            r.playing = true;
        });
        b = device(QStringLiteral("device-B"));
        if (!b->signIn(QStringLiteral("Ben")))
            return false;
        b->connection->joinRoom(roomId);
        if (!waitFor([&] { return b->state().item() != nullptr; }))
            return false;
        // The item alone does not make the member show a playing song at a known place. The report
        // puts it at 10 s, and the tests go on from there.
        return report(*b, true, 10'000) && b->state().playing();
    }

    // The master's report as the server relays it to `d`.
    bool report(PlayerDevice& d, bool playing, std::int64_t positionMs)
    {
        Json state = Json::parse(R"({"type":"room_playback_state","durationMs":200000,"itemId":"item-1","updatedAt":1})");
        state["roomId"] = roomId;
        state["playing"] = playing;
        state["positionMs"] = positionMs;
        // Taken before the frame is sent, so that the wait below ends on a change made after this
        // point and not on an earlier report.
        const auto before = d.roomPlayback.value();
        connectionOf(d)->sendJson(state);
        return waitFor([&] { return d.roomPlayback.value() != before; });
    }

    // A command of `d` that the peer answers with a new room: every frame `d` sent before it has
    // been handled once this returns.
    bool roundTrip(PlayerDevice& d)
    {
        // Frames on one socket arrive in order, so once the answer to this last command is back,
        // the earlier ones have been handled too. That is what lets a test claim that something
        // was not sent: count after a round trip, not after a guess at a delay.
        const auto revision = d.room.value()->revision();
        // Setting the mode the room already has changes nothing for playback, yet still raises the
        // revision that the wait looks for.
        d.connection->setPlaybackMode(d.room.value()->playbackMode());
        return waitFor([&] { return d.room.value()->revision() > revision; });
    }

    test::PeerWsConnection* connectionOf(const PlayerDevice& d) const
    {
        return test::peerConnectionOf(peer.ws(), d);
    }

    // The frames of `type` that `d` sent.
    std::vector<Json> sent(const PlayerDevice& d, const std::string& type) const
    {
        return test::framesSentBy(peer.ws(), d, type);
    }

    // `from` is the size of the call list noted earlier, so the result is what was called since
    // then, and an empty list if nothing was.
    static QStringList callsSince(const FakeAudioDeck& deck, qsizetype from) { return deck.calls.mid(from); }

    test::TestPeer peer;
    test::VirtualTime time;
    std::unique_ptr<PlayerDevice> a, b;
    std::string roomId;
    std::optional<Millis> openDelay; // how long the decks made from now on take to open a song
};

// ---- queue advance ----------------------------------------------------------------------------------

TEST_F(QueueTransportTest, AnEndedSongIsFollowedByWhatThePlaybackModeSays)
{
    // The lists are compared whole and in order, so a missing, additional or doubled deck call
    // fails the case. A song that stops at its end is paused and put back to 0, whereas one that
    // repeats is stopped, rewound and played again.
    const QStringList rewound{QStringLiteral("pause"), QStringLiteral("seek 0")};
    const QStringList replayed{QStringLiteral("stop"), QStringLiteral("seek 0"), QStringLiteral("volume 1"), QStringLiteral("play"),
                               QStringLiteral("reopen ") + kCached};
    struct Case {
        const char* mode;
        const char* start;
        int ends;
        const char* then;    // the active item after each end
        bool playing;        // and whether it plays
        QStringList restart; // what the deck was told at each end (none checked: another item loads)
        const char* added;   // after adding a song to the stopped room: the item that plays (none: still stopped)
    };
    // Two rows show why the start matters: play_all from item-1 goes on to item-2, while from
    // item-3, the last of three, it stops there and only the added item-4 gets it going again.
    // play_one stays stopped even when a song is added. The rows with two ends check that a repeat
    // works more than once.
    const std::vector<Case> cases{
        {"play_one", "item-2", 1, "item-2", false, rewound, nullptr},
        {"play_all", "item-1", 1, "item-2", true, {}, nullptr},
        {"play_all", "item-3", 1, "item-3", false, rewound, "item-4"},
        {"repeat_all", "item-3", 1, "item-1", true, {}, nullptr},
        {"repeat_one", "item-2", 2, "item-2", true, replayed, nullptr},
        {"play_all_repeat_last", "item-2", 1, "item-3", true, {}, nullptr},
        {"play_all_repeat_last", "item-3", 2, "item-3", true, replayed, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " from " + c.start);
        ASSERT_TRUE(masterPlaying(3, c.mode, c.start));
        for (int end = 0; end < c.ends; ++end) {
            SCOPED_TRACE(end);
            FakeAudioDeck* deck = a->deck();
            const auto before = deck->calls.size();
            time.advance(kToTheEnd);
            // For a repeated song this is already true before the end, so it cannot tell a restart
            // from no restart. The deck calls and the position checked below do that.
            ASSERT_TRUE(waitFor([&] {
                const auto& s = a->state();
                return s.item()->id() == c.then && s.playing() == c.playing && !s.loading();
            }));
            if (!c.restart.isEmpty()) {
                EXPECT_EQ(callsSince(*deck, before), c.restart) << "once per end";
                EXPECT_LT(a->state().position(), 200ms);
            }
        }
        // A wrong queue_select would still be on its way at this point; after the round trip it
        // would show in the active item.
        ASSERT_TRUE(roundTrip(*a));
        EXPECT_EQ(a->room.value()->activeItemId(), c.then) << "nothing else was selected";
        // Reaching the end stops the device's playback but leaves the room's flag set. With the
        // flag on, a song added later can start without anyone pressing play.
        EXPECT_TRUE(a->room.value()->playing()) << "the room still plays";
        if (c.playing)
            continue;
        EXPECT_EQ(a->state().position(), 0ms);
        a->connection->addToQueue("song-4");
        if (c.added) {
            EXPECT_TRUE(waitFor([&] { return a->state().item()->id() == c.added && a->state().playing() && !a->state().loading(); }));
        } else {
            // Nothing visible happens in this case, so the test waits for the added song to arrive
            // and then for a round trip, giving the device the chance to react wrongly.
            ASSERT_TRUE(waitFor([&] { return a->room.value()->queue().size() == 4; }));
            ASSERT_TRUE(roundTrip(*a));
            EXPECT_EQ(a->room.value()->activeItemId(), c.then);
            EXPECT_FALSE(a->state().playing());
        }
    }
}

TEST_F(QueueTransportTest, RandomPlaysEverySongOnceAndThenStops)
{
    // The first song is already playing, so three more ends bring up the other three of the four.
    ASSERT_TRUE(masterPlaying(4, "random", "item-1"));
    std::vector<std::string> played{"item-1"};
    for (int song = 1; song < 4; ++song) {
        time.advance(kToTheEnd);
        // The order is not known in advance, so any item that has not played yet is accepted. A
        // repeated song would let this wait run out.
        ASSERT_TRUE(waitFor([&] {
            const auto& s = a->state();
            return std::find(played.begin(), played.end(), s.item()->id()) == played.end() && s.playing() && !s.loading();
        }));
        played.push_back(a->state().item()->id());
    }
    // Sorting removes the random order, leaving a check that each item came up exactly once.
    std::sort(played.begin(), played.end());
    EXPECT_EQ(played, (std::vector<std::string>{"item-1", "item-2", "item-3", "item-4"}));

    const std::string last = a->state().item()->id();
    time.advance(kToTheEnd);
    // No wait is needed here: the stop follows from the deck's end within the advance, without an
    // answer from the room.
    EXPECT_FALSE(a->state().playing());
    EXPECT_EQ(a->state().position(), 0ms);
    ASSERT_TRUE(roundTrip(*a));
    EXPECT_EQ(a->room.value()->activeItemId(), last) << "every song has played: nothing more is selected";
}

TEST_F(QueueTransportTest, ARandomLastSongIsDrawnAgainAndReloadedWhateverComesBack)
{
    struct Case {
        const char* what;
        std::vector<std::string> redraws;
        const char* song;
    };
    const std::vector<Case> cases{
        {"the same song", {}, "song-2"},
        {"another song", {"song-z"}, "song-z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(masterPlaying(2, "play_all_repeat_last", "item-2", [&](RoomData& r) {
            // Index 1 is item-2, the last of the two songs. In this mode the last song repeats,
            // and for an item from a random source the repeat asks the room for a new draw.
            r.queue[1].randomSource = true;
            r.queue[1].redraws = c.redraws;
        }));
        ASSERT_TRUE(a->state().item()->randomSource());
        FakeAudioDeck* deck = a->deck();
        const auto before = deck->calls.size();
        time.advance(kToTheEnd);
        ASSERT_TRUE(waitFor([&] { return !sent(*a, "queue_reroll_random").empty(); }));
        const Json reroll = sent(*a, "queue_reroll_random").front();
        EXPECT_EQ(reroll["itemId"], "item-2");
        // When the draw returns the same song, the id, the playing flag and the loading flag look
        // just as they did before the end. Only a new openFile call proves the reload, so it is
        // part of the condition.
        ASSERT_TRUE(waitFor([&] {
            const auto& s = a->state();
            return s.item()->track()->id() == c.song && s.playing() && !s.loading()
                   && callsSince(*deck, before).contains(QStringLiteral("openFile ") + kCached);
        })) << "loaded afresh";
        // The redraw replaces the track inside the item; the queue keeps its place and its id, so
        // no selection is sent either.
        EXPECT_EQ(a->state().item()->id(), "item-2");
        EXPECT_LT(a->state().position(), 200ms);
        EXPECT_EQ(sent(*a, "queue_select").size(), 0u);
    }
}

TEST_F(QueueTransportTest, PreviousAndNextStepThroughTheQueueWithoutWrapping)
{
    ASSERT_TRUE(masterPlaying(3, "play_all", "item-1"));
    struct Step {
        const char* what;
        std::function<void()> act;
        const char* active;
    };
    // The steps build on each other, each starting from the item the one before left active.
    // Stepping by 2 from item-2 of three would land past the end, and it is ignored as a whole,
    // not shortened to item-3.
    const std::vector<Step> steps{
        {"previous on the first", [&] { a->player->prev(); }, "item-1"},
        {"one forward", [&] { a->player->stepQueue(1); }, "item-2"},
        {"past the last", [&] { a->player->stepQueue(2); }, "item-2"},
        {"next", [&] { a->player->next(); }, "item-3"},
        {"previous", [&] { a->player->prev(); }, "item-2"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        ASSERT_TRUE(roundTrip(*a));
        EXPECT_EQ(a->room.value()->activeItemId(), step.active);
    }

    // A member's next only asks the master.
    a.reset();
    // No master device is in this room, so nothing answers the request. The member must keep
    // showing item-1 as playing instead of moving ahead by itself.
    ASSERT_TRUE(memberMirroring());
    b->player->next();
    ASSERT_TRUE(roundTrip(*b));
    EXPECT_EQ(sent(*b, "playback_next").size(), 1u);
    EXPECT_TRUE(sent(*b, "queue_select").empty());
    EXPECT_EQ(b->state().item()->id(), "item-1");
    EXPECT_TRUE(b->state().playing());
}

// ---- transport -----------------------------------------------------------------------------------------

TEST_F(QueueTransportTest, AMembersToggleShowsAtOnceAndHoldsAgainstStaleReports)
{
    for (const int version : {4, 5}) {
        SCOPED_TRACE(version);
        // Set before memberMirroring() builds the device, so that the new connection is made with
        // this version.
        peer.ws().setProtocolVersion(version);
        ASSERT_TRUE(memberMirroring());

        test::startTask(b->player->togglePlayPause());
        // Read right after the call, with no wait in between, so the change cannot have come from
        // the room.
        EXPECT_FALSE(b->state().playing()) << "flipped at once";
        EXPECT_FALSE(b->state().playlistPlaying());
        ASSERT_TRUE(waitFor([&] { return !sent(*b, "set_playing").empty(); }));
        EXPECT_EQ(sent(*b, "set_playing").front()["playing"], false);
        ASSERT_TRUE(roundTrip(*b));
        EXPECT_EQ(sent(*b, "playback_pause").size(), version < 5 ? 1u : 0u) << "older servers need the request relayed";
        EXPECT_FALSE(b->room.value()->playing());

        // Reports the master sent before it paused do not flip the button back for 1.5 s.
        ASSERT_TRUE(report(*b, true, 11'000));
        EXPECT_FALSE(b->state().playing());
        // The hold is measured from the toggle: this report comes at 1'400 ms and is still
        // ignored, the next at 1'600 ms and is accepted.
        time.advance(1'400ms);
        ASSERT_TRUE(report(*b, true, 12'000));
        EXPECT_FALSE(b->state().playing());
        time.advance(200ms);
        ASSERT_TRUE(report(*b, true, 13'000));
        EXPECT_TRUE(b->state().playing()) << "then the report wins";
        b.reset();
    }
}

TEST_F(QueueTransportTest, ScrubbingSeeksAtOnceThenAtMostEvery140MsWithTheLatestPosition)
{
    ASSERT_TRUE(memberMirroring());
    const auto seeks = [&] {
        std::vector<std::int64_t> out;
        for (const Json& frame : sent(*b, "playback_seek"))
            out.push_back(frame["positionMs"].get<std::int64_t>());
        return out;
    };
    // Twenty positions arrive at 0, 5, … 95 ms, and the clock stands at 100 ms after the loop. The
    // first goes out at once, and the rest fall within its 140 ms and replace one another.
    for (int i = 1; i <= 20; ++i) {
        b->player->scrubTo(Millis(i * 1'000));
        time.advance(5ms);
    }
    ASSERT_TRUE(waitFor([&] { return seeks().size() == 1; }));
    EXPECT_EQ(seeks(), (std::vector<std::int64_t>{1'000})) << "the first position at once";
    // This brings the clock to 139 ms, one short of the limit. The single millisecond below then
    // releases the last position, 20'000.
    time.advance(39ms);
    ASSERT_TRUE(roundTrip(*b));
    EXPECT_EQ(seeks().size(), 1u);
    time.advance(1ms);
    ASSERT_TRUE(waitFor([&] { return seeks().size() == 2; }));
    EXPECT_EQ(seeks().back(), 20'000) << "only the latest";
    // With nothing left pending, more time must not send the same position again.
    time.advance(1s);
    ASSERT_TRUE(roundTrip(*b));
    EXPECT_EQ(seeks().size(), 2u);

    // The drag's final seek applies its own position at once and ends the scrub.
    b->player->scrubTo(40s);
    // A second has passed since the last frame, so 40 s goes out at once and 50 s is held back.
    // The seek to 45 s then discards the held 50 s, which is why 50'000 is missing from the list
    // below.
    b->player->scrubTo(50s);
    test::startTask(b->player->seek(45s));
    time.advance(1s);
    ASSERT_TRUE(roundTrip(*b));
    EXPECT_EQ(seeks(), (std::vector<std::int64_t>{1'000, 20'000, 40'000, 45'000}));
    EXPECT_EQ(b->state().position(), 45s);
}

TEST_F(QueueTransportTest, AScrubPositionIsNeverAppliedToTheNextItem)
{
    ASSERT_TRUE(masterPlaying(2, "play_all", "item-1"));
    a->player->scrubTo(30s);
    EXPECT_TRUE(a->deck()->calls.contains(QStringLiteral("seek 30000")));
    // Too soon after the 30 s position, so this one is held and still pending when the item
    // changes.
    a->player->scrubTo(60s);
    a->connection->selectQueueItem("item-2");
    ASSERT_TRUE(waitFor([&] { return a->state().item()->id() == "item-2" && a->state().playing() && !a->state().loading(); }));
    // Longer than the 140 ms interval: a position that survived the change of item would have been
    // applied by now.
    time.advance(300ms);
    // The next item may play on a different deck from the first, so all the device's decks are
    // searched, passing over empty entries.
    for (const auto& deck : a->decks) {
        if (deck) {
            EXPECT_FALSE(deck->calls.contains(QStringLiteral("seek 60000")));
        }
    }
    EXPECT_LT(a->state().position(), 1s);
}

TEST_F(QueueTransportTest, ASeekWhilePlayingIsSilentAndRampsBackAPausedOneJumps)
{
    struct Case {
        const char* what;
        bool paused;
        std::vector<QStringList> steps; // the deck's calls at once, then after each 10 ms
    };
    // A jump in sounding audio would click, so a playing deck is muted before the seek and brought
    // back in three steps of 10 ms: 0.35, 0.7, 1. The empty last step shows that the ramp ends
    // there. A paused deck is silent already and gets the seek alone.
    const std::vector<Case> cases{
        {"playing", false,
         {{"volume 0", "seek 2000"}, {"volume 0.35"}, {"volume 0.7"}, {"volume 1"}, {}}},
        {"paused", true, {{"seek 2000"}, {}, {}, {}, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(masterPlaying(1, "play_all", "item-1"));
        if (c.paused) {
            test::startTask(a->player->pause());
            ASSERT_FALSE(a->deck()->isPlaying());
        }
        // Noted after the pause, so the calls the pause itself made are not counted among those of
        // the seek.
        FakeAudioDeck* deck = a->deck();
        auto from = deck->calls.size();
        test::startTask(a->player->seek(2s));
        for (const QStringList& step : c.steps) {
            // Compared before the clock moves, so the first entry holds what the seek did at once,
            // and each later one what the 10 ms before it brought.
            EXPECT_EQ(callsSince(*deck, from), step);
            from = deck->calls.size();
            time.advance(10ms);
        }
        EXPECT_GE(a->state().position(), 2s);
        EXPECT_LT(a->state().position(), 2s + 100ms);
    }
}

// ---- speed -------------------------------------------------------------------------------------------

TEST_F(QueueTransportTest, ALiveSpeedChangeReachesTheRoomAtALimitedRate)
{
    ASSERT_TRUE(masterPlaying(2, "play_all", "item-1"));
    const auto speeds = [&] {
        std::vector<double> out;
        for (const Json& frame : sent(*a, "set_queue_item_speed")) {
            EXPECT_EQ(frame["itemId"], "item-1");
            out.push_back(frame["speedMultiplier"].get<double>());
        }
        return out;
    };
    // The speeds run from 1.01 to 1.20 over 100 ms. Only the first has been sent by then; the
    // second frame falls due within the next 50 ms and carries the latest value, not the next one
    // in line.
    for (int i = 0; i < 20; ++i) {
        a->player->setSpeed(1.01 + 0.01 * i);
        time.advance(5ms);
    }
    ASSERT_TRUE(waitFor([&] { return speeds().size() == 1; }));
    EXPECT_DOUBLE_EQ(speeds().front(), 1.01);
    time.advance(50ms);
    ASSERT_TRUE(waitFor([&] { return speeds().size() == 2; }));
    EXPECT_NEAR(speeds().back(), 1.2, 1e-9);
    time.advance(1s);
    ASSERT_TRUE(roundTrip(*a));
    EXPECT_EQ(speeds().size(), 2u);
    EXPECT_NEAR(a->state().speed(), 1.2, 1e-9) << "the echo of the first value did not move it back";
    EXPECT_NEAR(a->room.value()->queue().front()->speedMultiplier().value_or(0), 1.2, 1e-9);

    // A value still pending when the item changes is dropped, not sent for the next item.
    a->player->setSpeed(1.1);
    a->player->setSpeed(1.15);
    a->connection->selectQueueItem("item-2");
    ASSERT_TRUE(waitFor([&] { return a->state().item()->id() == "item-2" && !a->state().loading(); }));
    time.advance(1s);
    ASSERT_TRUE(roundTrip(*a));
    EXPECT_EQ(speeds().size(), 3u);
    EXPECT_DOUBLE_EQ(speeds().back(), 1.1);
}

TEST_F(QueueTransportTest, TheDeckGlidesToANewSpeedInAbout300Ms)
{
    ASSERT_TRUE(masterPlaying(1, "play_all", "item-1"));
    FakeAudioDeck* deck = a->deck();
    const auto from = deck->calls.size();
    a->player->setSpeed(1.3);
    // Read before the clock moves: the first step of the glide is taken within setSpeed itself.
    std::vector<double> rates{deck->speed()};
    for (int tick = 0; tick < 12; ++tick) {
        time.advance(30ms);
        rates.push_back(deck->speed());
    }
    // Each step covers 45 % of what is left. From 1.0 to 1.3 that gives 1.0 + 0.45 × 0.3 = 1.135,
    // then 1.135 + 0.45 × 0.165 = 1.20925, then about 1.2501.
    EXPECT_DOUBLE_EQ(rates[0], 1.135);
    EXPECT_DOUBLE_EQ(rates[1], 1.20925);
    EXPECT_NEAR(rates[2], 1.2501, 1e-4);
    EXPECT_TRUE(std::is_sorted(rates.begin(), rates.end()));
    EXPECT_LT(rates[9], 1.3) << "still gliding at 270 ms";
    // Steps of a fixed share would only ever come closer, so the last one sets the target itself;
    // hence the exact comparison.
    EXPECT_EQ(rates[10], 1.3) << "there at 300 ms";
    const auto steps = std::count_if(deck->calls.begin() + from, deck->calls.end(),
                                     [](const QString& call) { return call.startsWith(QStringLiteral("speed ")); });
    // One step at once and ten at 30 ms intervals. The two ticks after the 300 ms add none, so the
    // glide has really stopped.
    EXPECT_EQ(steps, 11);
    EXPECT_DOUBLE_EQ(a->state().speed(), 1.3) << "shown at once";
}

TEST_F(QueueTransportTest, TheRoomsEchoOfAnOldSpeedDoesNotUndoALocalChangeFor1500Ms)
{
    struct Case {
        const char* what;
        std::chrono::milliseconds wait;
        std::vector<double> shown; // every speed shown from the change on
    };
    // After the hold, the update that still carries the old speed is believed, which shows 1.0 for
    // a moment until the room's own 1.25 arrives. Within the hold that update is ignored, and the
    // shown speed never moves.
    const std::vector<Case> cases{
        {"within the hold", 1'400ms, {1.25}},
        {"after it", 1'600ms, {1.25, 1.0, 1.25}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(masterPlaying(1, "play_all", "item-1"));
        std::vector<double> shown;
        QObject watcher;
        // The watcher ends the connection when it goes out of scope. It is declared after `shown`
        // and so destroyed before it, and the callback cannot write to a list that is gone.
        QObject::connect(a->player.get(), &StateHolder::changed, &watcher, [&] {
            if (shown.empty() || shown.back() != a->state().speed())
                shown.push_back(a->state().speed());
        });
        a->player->setSpeed(1.25);
        time.advance(c.wait);
        // A room update with the old speed, sent before the server has seen the change.
        peer.rooms().edit(roomId, [](RoomData& r) { r.name = "Floor 2"; });
        // The room carries 1.25 only after the update with the old speed has come in, so by now
        // both have had their effect on `shown`.
        ASSERT_TRUE(waitFor([&] { return a->room.value()->queue().front()->speedMultiplier() == 1.25; }));
        EXPECT_EQ(shown, c.shown);
    }
}

TEST_F(QueueTransportTest, SpeedsAreClampedSnappedAndNudgedInHundredths)
{
    ASSERT_TRUE(masterPlaying(1, "play_all", "item-1"));
    struct Case {
        double set;
        std::optional<double> nudge;
        double shown;
    };
    // Close to normal speed a set value snaps: 1.004 becomes 1.0, but 1.006 is kept as it is. The
    // range is 0.7 to 1.3, for nudges too. A nudge also rounds its result to hundredths: 1.013 +
    // 0.01 = 1.023 is shown as 1.02.
    const std::vector<Case> cases{
        {1.004, std::nullopt, 1.0}, {1.006, std::nullopt, 1.006}, {2.0, std::nullopt, 1.3},
        {0.5, std::nullopt, 0.7},   {0.70, -0.01, 0.70},          {1.29, 0.01, 1.3},
        {1.0, 0.004, 1.0},          {1.013, 0.01, 1.02},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.set << " nudged by " << c.nudge.value_or(0));
        a->player->setSpeed(c.set);
        if (c.nudge)
            a->player->nudgeSpeed(*c.nudge);
        EXPECT_DOUBLE_EQ(a->state().speed(), c.shown);
    }
    a->player->resetSpeed();
    EXPECT_DOUBLE_EQ(a->state().speed(), 1.0);
    // Earlier cases have sent speeds of their own, so the last frame is the one that counts.
    ASSERT_TRUE(waitFor([&] { return !sent(*a, "set_queue_item_speed").empty() && sent(*a, "set_queue_item_speed").back()["speedMultiplier"] == 1.0; }))
        << "a reset is committed at once";
}

TEST_F(QueueTransportTest, ARoomSpeedOutsideTheRangePlaysWithinItOnEveryDevice)
{
    struct Case {
        double loaded, changed; // the item's speed in the room when it loads, and after a change
        double loadedPlays, changedPlays;
    };
    // The first case loads above the range and changes to below it, 5.0 to 1.3 and then 0.0 to
    // 0.7. The second loads at a negative speed and changes to 1.02, which is inside the range and
    // must pass unaltered.
    for (const Case& c : {Case{5.0, 0.0, 1.3, 0.7}, Case{-1.0, 1.02, 0.7, 1.02}}) {
        SCOPED_TRACE(testing::Message() << c.loaded << " then " << c.changed);
        // The speed is put on item-2 while item-1 plays, so the device first applies it when
        // loading the song, a different path from the later change to a song already playing.
        ASSERT_TRUE(masterPlaying(2, "play_all", "item-1", [&](RoomData& r) { r.queue[1].speedMultiplier = c.loaded; }));
        b = device(QStringLiteral("device-B"));
        ASSERT_TRUE(b->signIn(QStringLiteral("Ben")));
        b->connection->joinRoom(roomId);
        ASSERT_TRUE(waitFor([&] { return b->state().item() != nullptr; }));

        a->connection->selectQueueItem("item-2");
        ASSERT_TRUE(waitFor([&] { return a->state().item()->id() == "item-2" && a->state().playing() && !a->state().loading(); }));
        EXPECT_DOUBLE_EQ(a->state().speed(), c.loadedPlays);
        EXPECT_DOUBLE_EQ(a->deck()->speed(), c.loadedPlays) << "the deck never races, freezes or reverses";

        peer.rooms().edit(roomId, [&](RoomData& r) { r.queue[1].speedMultiplier = c.changed; });
        ASSERT_TRUE(waitFor([&] { return a->state().speed() == c.changedPlays; }));
        // A member takes the speed over from a room update of the item it already shows.
        peer.rooms().edit(roomId, [](RoomData& r) { r.name += "!"; });
        // Longer than the 300 ms glide, so the deck's rate is final when it is compared.
        time.advance(400ms);
        EXPECT_DOUBLE_EQ(a->deck()->speed(), c.changedPlays) << "the glide ends inside the range";
        ASSERT_TRUE(waitFor([&] { return b->state().speed() == c.changedPlays; })) << "a member's clock runs at the played speed";
        b.reset();
    }
}

TEST_F(QueueTransportTest, APlayThatComesWhileASongOpensStartsItOnceOpenInEveryOrder)
{
    struct Case {
        const char* name;
        std::vector<std::string> steps; // "select" item-3 (item-2, next in line, is opened ahead), room "play" or "pause", the "open" completing
        bool plays;
    };
    // In each row the last play or pause decides, whether it comes before the select, during the
    // open or after it. The fourth row shows that a play is not remembered once a pause has
    // followed it.
    const Case cases[] = {
        {"select, play, open", {"select", "play", "open"}, true},
        {"play, select, open", {"play", "select", "open"}, true},
        {"select, open, play", {"select", "open", "play"}, true},
        {"select, play, pause, open", {"select", "play", "pause", "open"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first song should open without the long delay that the previous case left behind.
        openDelay.reset();
        ASSERT_TRUE(masterPlaying(3, "play_all", "item-1"));
        a->connection->setPlaying(false);
        ASSERT_TRUE(waitFor([&] { return !a->state().playing(); }));
        openDelay = 2s;
        // openDelay reaches only decks made from now on, so the deck that already exists has to be
        // told separately.
        a->deck()->openDelay = openDelay;
        for (const std::string& step : c.steps) {
            SCOPED_TRACE(step);
            if (step == "select") {
                a->connection->selectQueueItem("item-3");
                // Waiting for the loading state makes sure the following steps really fall into
                // the time the song is opening.
                ASSERT_TRUE(waitFor([&] { return a->state().item()->id() == "item-3" && a->state().loading(); }));
            } else if (step == "open") {
                time.advance(2s);
                ASSERT_TRUE(waitFor([&] { return !a->state().loading(); }));
            } else {
                const bool play = step == "play";
                a->connection->setPlaying(play);
                // The state must follow the room even while the song is still opening: it then
                // says playing although nothing sounds yet.
                ASSERT_TRUE(waitFor([&] { return a->room.value()->playing() == play && a->state().playing() == play; }));
            }
        }
        ASSERT_EQ(a->state().item()->id(), "item-3");
        EXPECT_EQ(a->deck()->isPlaying(), c.plays) << "what sounds is what the state says";
        EXPECT_EQ(a->state().playing(), c.plays);
        const Millis before = a->deck()->position();
        time.advance(1s);
        // The flags alone could agree while the deck stands still. Over one second a playing song
        // must move by at least 900 ms, and a paused one must not.
        EXPECT_EQ(a->deck()->position() - before >= 900ms, c.plays);
    }
}

TEST_F(QueueTransportTest, ASpeedChangeIsReportedAtOnceFromEitherDevice)
{
    ASSERT_TRUE(masterPlaying(2, "play_all", "item-1"));
    b = device(QStringLiteral("device-B"));
    ASSERT_TRUE(b->signIn(QStringLiteral("Ben")));
    b->connection->joinRoom(roomId);
    ASSERT_TRUE(waitFor([&] { return b->state().item() != nullptr; }));

    // Counted once every report sent before is at the peer.
    const auto reports = [&] { return sent(*a, "playback_state_push").size(); };
    // Reports already on their way would otherwise arrive after the count and pass for the one
    // that the speed change causes.
    ASSERT_TRUE(test::waitUntilReceived(*a->connection, peer.ws()));
    auto before = reports();
    a->player->setSpeed(1.1);
    // The clock is not advanced here, so a periodic report cannot satisfy the wait.
    EXPECT_TRUE(waitFor([&] { return reports() > before; })) << "the master's own change, without waiting a second";

    ASSERT_TRUE(test::waitUntilReceived(*a->connection, peer.ws()));
    before = reports();
    // The device is passed as a parameter, not captured: captures live in the lambda object, which
    // ends with this statement, whereas parameters are kept in the coroutine's own frame.
    test::startTask([](PlayerDevice& d) -> QCoro::Task<> {
        d.player->setSpeed(0.9);
        d.player->commitSpeed(0.9);
        co_return;
    }(*b));
    EXPECT_TRUE(waitFor([&] { return a->state().speed() == 0.9 && reports() > before; })) << "a member's change";
}

TEST_F(QueueTransportTest, TheNextSongInLineIsQueuedOnTheDeckAndFollowsInTheSameInstant)
{
    ASSERT_TRUE(masterPlaying(3, "play_all", "item-1"));
    ASSERT_TRUE(waitFor([&] { return a->player->queuedItemId() == "item-2"; }));
    // A QPointer turns null if the deck is destroyed, so the comparison with the current deck
    // below cannot match a stale address.
    QPointer<FakeAudioDeck> deck = a->deck();
    EXPECT_TRUE(deck->calls.contains("queueNext " + kCached)) << "opened ahead on the same deck";
    const auto opens = deck->calls.filter(QStringLiteral("openFile")).size();

    std::optional<Millis> switched;
    QObject::connect(deck, &audio::AudioDeck::nextStarted, [&] { switched = time.now(); });
    std::optional<Millis> shown;
    QObject::connect(a->player.get(), &StateHolder::changed, [&] {
        // Only the first moment at which the next song is fully shown is kept; later changes of
        // the state must not overwrite it.
        if (!shown && a->state().item() && a->state().item()->id() == "item-2" && a->state().playing() && !a->state().loading())
            shown = time.now();
    });
    time.advance(kToTheEnd);
    ASSERT_TRUE(waitFor([&] { return shown.has_value(); }));
    ASSERT_TRUE(switched);
    // Both moments are read from the virtual clock, so they can be compared for equality. A load
    // between the two songs that took any virtual time would set them apart.
    EXPECT_EQ(*shown, *switched) << "the next song is the one that plays in the instant the last one ends";
    EXPECT_EQ(a->deck(), deck.data()) << "on the same deck, without a gap";
    EXPECT_TRUE(deck->isPlaying());
    EXPECT_EQ(deck->calls.filter(QStringLiteral("openFile")).size(), opens) << "nothing opens when it comes";
    ASSERT_TRUE(waitFor([&] { return a->player->queuedItemId() == "item-3"; })) << "and the song after it is queued in turn";
}

TEST_F(QueueTransportTest, ASongThatFadesOutEarlySkipsToTheQueuedOneAtOnce)
{
    // The song fades to silence at 2 s of its 3.
    ASSERT_TRUE(masterPlaying(3, "play_all", "item-1", [](RoomData& r) {
        // Silence is reached at 1'000 + 1'000 = 2'000 ms. The advance to 2'050 ms is past that but
        // well before the natural end at 3'000 ms, so only the fade can have caused the change.
        r.queue[0].fadeStartAtMs = 1'000;
        r.queue[0].fadeDurationMs = 1'000;
    }));
    ASSERT_TRUE(waitFor([&] { return a->player->queuedItemId() == "item-2"; }));
    QPointer<FakeAudioDeck> deck = a->deck();
    const auto opens = deck->calls.filter(QStringLiteral("openFile")).size();
    time.advance(2'050ms);
    ASSERT_TRUE(waitFor([&] { return a->state().item()->id() == "item-2" && a->state().playing() && !a->state().loading(); }));
    EXPECT_EQ(a->deck(), deck.data());
    EXPECT_TRUE(deck->calls.contains("skipToNext"));
    EXPECT_EQ(deck->calls.filter(QStringLiteral("openFile")).size(), opens) << "nothing opens";
    // The fade has taken the deck down to silence, and the next song plays on that same deck, so
    // the volume has to be restored.
    EXPECT_DOUBLE_EQ(deck->volume(), 1.0) << "the next song at full volume";
    EXPECT_TRUE(deck->isPlaying());
}

// The deck switches to a queued song on its own time, as libmpv does. A song selected while the room
// is paused, and played before the deck has switched to it, starts once it has: the next song's
// queueing, which runs right after the select, does not drop the switch.
TEST_F(QueueTransportTest, ASongSelectedWhilePausedAndPlayedAtOnceStartsOnceTheDeckHasSwitched)
{
    ASSERT_TRUE(masterPlaying(3, "play_all", "item-1"));
    ASSERT_TRUE(waitFor([&] { return a->player->queuedItemId() == "item-2"; }));
    QPointer<FakeAudioDeck> deck = a->deck();
    deck->switchDelay = 40ms;
    a->connection->setPlaying(false);
    ASSERT_TRUE(waitFor([&] { return !a->state().playing() && !deck->isPlaying(); }));

    a->connection->selectQueueItem("item-2");
    a->connection->setPlaying(true);
    ASSERT_TRUE(waitFor([&] { return a->room.value()->activeItemId() == "item-2" && a->room.value()->playing(); }));
    // The clock has not moved since the select, so the 40 ms of the switch cannot have passed,
    // however long the waits above took.
    EXPECT_TRUE(a->state().loading()) << "the deck has not switched yet";
    time.advance(40ms);
    ASSERT_TRUE(waitFor([&] { return !a->state().loading(); })) << "the switch ends the load";
    EXPECT_EQ(a->state().item()->id(), "item-2");
    EXPECT_TRUE(a->state().playing());
    EXPECT_EQ(a->deck(), deck.data());
    EXPECT_TRUE(deck->isPlaying()) << "and the song sounds";
    EXPECT_TRUE(deck->calls.contains("skipToNext"));
    ASSERT_TRUE(waitFor([&] { return a->player->queuedItemId() == "item-3"; })) << "the song after it is queued in turn";

    // A deck that never switches: the song opens afresh once the switch is overdue.
    deck->switchDelay = 1h;
    a->connection->setPlaying(false);
    ASSERT_TRUE(waitFor([&] { return !deck->isPlaying(); }));
    a->connection->selectQueueItem("item-3");
    a->connection->setPlaying(true);
    ASSERT_TRUE(waitFor([&] { return a->state().item()->id() == "item-3" && a->room.value()->playing(); }));
    EXPECT_TRUE(a->state().loading());
    // The deck would switch after an hour, so a load that ends at this limit can only come from
    // opening the song anew.
    time.advance(audio::DeckPlayer::kSwitchLimit);
    ASSERT_TRUE(waitFor([&] { return !a->state().loading(); }));
    EXPECT_TRUE(a->state().playing());
    EXPECT_EQ(a->deck(), deck.data());
    EXPECT_TRUE(deck->isPlaying());
    // item-2 does not count, as it came through the deck's queue without an openFile of its own.
    EXPECT_EQ(deck->calls.filter(QStringLiteral("openFile")).size(), 2) << "the first song and this one";
}

} // namespace
} // namespace fc
