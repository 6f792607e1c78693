// Room, queue and transport commands: what each sends, the protocol-version gates, nothing outside a
// room, and two devices of one user working one room through the test peer.
#include "connection_fixture.h"

namespace fc::test {
namespace {

using protocol::Json;

// Expected and sent messages are compared as parsed values, so the spacing of the text plays no
// part.
Json parsed(const std::string& text)
{
    return protocol::field::parse(text);
}

// Runs the same steps once per protocol version and compares the full list of messages sent after
// the selection. A message too many, too few or out of order fails the case.
TEST_F(ConnectionTest, ProtocolVersionsGateInsertionReportsForwardingAndClearing)
{
    struct Case {
        std::optional<int> version;
        std::vector<std::string> sent;
    };
    // These texts are left open on purpose: each case adds the keys its version allows and then
    // the closing brace, or for a removal the item's number.
    const std::string add = R"({"type":"queue_add","trackId":"song-d")";
    const std::string push = R"({"type":"playback_state_push","playing":true,"positionMs":1999)";
    const std::string removeOf = R"({"type":"queue_remove","itemId":"item-)";
    // Version 5 adds afterItemId and the itemId of a playback report, and sends set_playing alone;
    // below it, playback_play follows as well. From 4 on, one queue_clear empties the queue;
    // before that each item is removed singly, with the selected item-2 last: 1, 3, 4, 2. The
    // loading flag needs at least 3. No version at all gets the smallest set.
    const Case cases[] = {
        {5, {add + R"(,"afterItemId":"item-1"})", push + R"(,"loading":true,"itemId":"item-2"})", R"({"type":"set_playing","playing":true})",
             R"({"type":"queue_clear"})"}},
        {4, {add + "}", push + R"(,"loading":true})", R"({"type":"set_playing","playing":true})", R"({"type":"playback_play"})",
             R"({"type":"queue_clear"})"}},
        {3, {add + "}", push + R"(,"loading":true})", R"({"type":"set_playing","playing":true})", R"({"type":"playback_play"})",
             removeOf + R"(1"})", removeOf + R"(3"})", removeOf + R"(4"})", removeOf + R"(2"})"}},
        {std::nullopt, {add + "}", push + "}", R"({"type":"set_playing","playing":true})", R"({"type":"playback_play"})",
                        removeOf + R"(1"})", removeOf + R"(3"})", removeOf + R"(4"})", removeOf + R"(2"})"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version ? *c.version : 1);
        // Rooms are emptied and the version is set before the new connection is made, so each case
        // starts over with item ids from item-1 and meets its own version from the first message.
        peer.rooms().reset();
        peer.ws().setProtocolVersion(c.version);
        make();
        ASSERT_TRUE(enterRoomWithQueue());
        EXPECT_EQ(controller->canInsertAfter(), c.version == 5);
        controller->selectQueueItem("item-2");
        // The selection must have arrived before the frames are counted, or it would show up among
        // the messages under test.
        ASSERT_TRUE(waitFor([&] { return server().frames().last().type == "queue_select"; }));
        const qsizetype from = server().frames().size();

        controller->addToQueue("song-d", "item-1");
        // Without this wait the older versions could clear the queue before item-4 is known here,
        // and its removal would be missing from the list.
        ASSERT_TRUE(waitFor([&] { return room.value()->queue().size() == 4; }));
        // The position goes out as whole milliseconds with the fraction cut off, not rounded:
        // 1999.9 becomes 1999.
        controller->pushPlaybackState({.playing = true, .positionMs = 1999.9, .loading = true, .itemId = "item-2"});
        controller->setPlaying(true, /*forwardToMaster=*/true);
        controller->clearQueue();
        ASSERT_TRUE(waitFor([&] { return room.value()->queue().empty(); }));

        std::vector<Json> expected;
        for (const std::string& text : c.sent)
            expected.push_back(parsed(text));
        EXPECT_EQ(sentFrom(from), expected);
        // The old controller goes before the next case resets the peer's rooms and changes the
        // version.
        controller.reset();
    }
}

// Each command is followed by a playbackNext, so even a command that should send nothing leaves
// something definite to wait for.
TEST_F(ConnectionTest, CommandsSendExactlyTheKeysTheyWereGiven)
{
    ASSERT_TRUE(enterRoomWithQueue());
    struct Case {
        const char* name;
        std::function<bool(ConnectionController&)> command;
        std::optional<std::string> sent; // none: nothing at all
        // Separate from `sent`, because silence has two meanings: a round update without lengths
        // has nothing to change and still returns true, while an empty song pool is refused with
        // false.
        bool reported = true;             // what the command says about sending
    };
    // The song pool case captures this list by reference, so it has to outlive the loop that runs
    // the commands.
    protocol::PtrList<protocol::RandomPoolTrack> pool{std::make_shared<const protocol::RandomPoolTrack>(
        protocol::RandomPoolTrack({.source = protocol::RandomPoolTrackSource::youtube, .ref = "v1", .title = "T"}))};
    // Fields that were not set stay out of the message. When a value and its clear flag are both
    // given, the clear flag wins: playlist p1 with clearPlaylist goes out as an empty
    // fillerPlaylistId. Fade and break settings send the flag itself instead.
    const Case cases[] = {
        {"fade with only a cleared duration", [](auto& c) { return c.setQueueItemFade("item-1", {.clearFadeDuration = true}); },
         R"({"type":"set_queue_item_fade","itemId":"item-1","clearFadeDuration":true})"},
        {"defaults clearing the filler playlist", [](auto& c) { return c.setQueueDefaults({.filler = {.playlistId = "p1", .clearPlaylist = true}}); },
         R"({"type":"set_queue_defaults","fillerPlaylistId":""})"},
        {"break settings, only what changed", [](auto& c) { return c.setQueueItemSpacer("item-2", {.countInBeeps = 4, .clearFillerVolume = true}); },
         R"({"type":"set_queue_item_spacer","itemId":"item-2","clearFillerVolume":true,"countInBeeps":4})"},
        {"round without lengths", [](auto& c) { return c.updateRound("r1", std::nullopt, std::nullopt); }, std::nullopt},
        {"round with a break length", [](auto& c) { return c.updateRound("r1", 5000, std::nullopt); },
         R"({"type":"queue_update_round","roundInstanceId":"r1","breakMs":5000})"},
        {"empty song pool", [](auto& c) { return c.addRandomFromTrackPool("Latin", {}); }, std::nullopt, false},
        {"song pool after an item", [&pool](auto& c) { return c.addRandomFromTrackPool("Latin", pool, "item-1"); },
         R"({"type":"queue_add_random","kind":"trackPool","pool":[{"source":"youtube","ref":"v1","title":"T"}],"label":"Latin","afterItemId":"item-1"})"},
        {"random from a member's folder", [](auto& c) { return c.addRandomFromFolder("f1", "Waltz", "u2"); },
         R"({"type":"queue_add_random","kind":"folder","folderId":"f1","ownerId":"u2","label":"Waltz"})"},
        {"plain break", [](auto& c) { return c.addSpacerToQueue(); }, R"({"type":"queue_add_spacer"})"},
        {"stop the social", [](auto& c) { return c.stopSocial(); }, R"({"type":"social_stop"})"},
        {"stop the social and its songs", [](auto& c) { return c.stopSocial(true); }, R"({"type":"social_stop","removeUpcoming":true})"},
        {"seek", [](auto& c) { return c.playbackSeek(42'000); }, R"({"type":"playback_seek","positionMs":42000})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype from = server().frames().size();
        EXPECT_EQ(c.command(*controller), c.reported);
        // A request after it marks the end of what the command sent.
        controller->playbackNext();
        std::vector<Json> expected;
        if (c.sent)
            expected.push_back(parsed(*c.sent));
        expected.push_back(parsed(R"({"type":"playback_next"})"));
        // Frames arrive in the order they were sent, so an unwanted one lands ahead of
        // playback_next. Where nothing is expected the wait ends at one frame, and the comparison
        // then finds the unwanted message in first place.
        ASSERT_TRUE(waitFrames(from + static_cast<qsizetype>(expected.size())));
        EXPECT_EQ(sentFrom(from), expected);
    }
}

TEST_F(ConnectionTest, OutsideARoomEveryCommandIsDroppedAndSaysSo)
{
    ASSERT_TRUE(signIn(devSession()));
    // Signing in sends two frames of its own. Waiting for both gives the final check a fixed list
    // to compare with.
    ASSERT_TRUE(waitFrames(2));
    const ConnectionState before = state();
    ConnectionController& c = *controller;
    EXPECT_FALSE(c.selectQueueItem("i")) << "selectQueueItem";
    EXPECT_FALSE(c.setPlaybackMode(protocol::PlaybackMode::random)) << "setPlaybackMode";
    EXPECT_FALSE(c.setPlaying(true, true)) << "setPlaying";
    EXPECT_FALSE(c.playbackPlay()) << "playbackPlay";
    EXPECT_FALSE(c.playbackPause()) << "playbackPause";
    EXPECT_FALSE(c.playbackNext()) << "playbackNext";
    EXPECT_FALSE(c.playbackSeek(1)) << "playbackSeek";
    // No result is checked here or for leaveRoom below; that they stay silent shows in the frame
    // list at the end.
    c.pushPlaybackState({.playing = true, .positionMs = 1});
    EXPECT_FALSE(c.addToQueue("t")) << "addToQueue";
    EXPECT_FALSE(c.addRandomFromFolder("f", "l")) << "addRandomFromFolder";
    EXPECT_FALSE(c.addRandomFromPlaylist("p", "l")) << "addRandomFromPlaylist";
    // The pool holds a song because an empty one returns false inside a room too, and then this
    // line would prove nothing about being outside.
    EXPECT_FALSE(c.addRandomFromTrackPool("l", {std::make_shared<const protocol::RandomPoolTrack>(
                                      protocol::RandomPoolTrack({.source = protocol::RandomPoolTrackSource::spotify, .ref = "r", .title = "T"}))})) << "addRandomFromTrackPool";
    EXPECT_FALSE(c.addSpacerToQueue(1000, protocol::SpacerMode::silent)) << "addSpacerToQueue";
    EXPECT_FALSE(c.reorderQueue("i", 0)) << "reorderQueue";
    EXPECT_FALSE(c.removeFromQueue("i")) << "removeFromQueue";
    EXPECT_FALSE(c.removeRoundFromQueue("r")) << "removeRoundFromQueue";
    EXPECT_FALSE(c.removeHeatFromQueue("h")) << "removeHeatFromQueue";
    EXPECT_FALSE(c.removeSocialFromQueue("s")) << "removeSocialFromQueue";
    EXPECT_FALSE(c.reshuffleRound("r")) << "reshuffleRound";
    // Both lengths are given for the same reason: without them there is nothing to send, whatever
    // the room.
    EXPECT_FALSE(c.updateRound("r", 1, 2)) << "updateRound";
    EXPECT_FALSE(c.rerollRandomItem("i")) << "rerollRandomItem";
    EXPECT_FALSE(c.clearQueue()) << "clearQueue";
    EXPECT_FALSE(c.setQueueItemSpeed("i", 1.1)) << "setQueueItemSpeed";
    EXPECT_FALSE(c.setQueueItemFade("i", {.fadeStartAtMs = 1})) << "setQueueItemFade";
    EXPECT_FALSE(c.setQueueItemSpacer("i", {.durationMs = 1})) << "setQueueItemSpacer";
    EXPECT_FALSE(c.setQueueDefaults({.defaultSpacerMs = 1})) << "setQueueDefaults";
    EXPECT_FALSE(c.stopSocial(true)) << "stopSocial";
    EXPECT_FALSE(c.promoteMaster("d")) << "outside a room nothing goes out";
    EXPECT_FALSE(c.disconnectMember("c")) << "disconnectMember";
    EXPECT_FALSE(c.disconnectOthers()) << "disconnectOthers";
    c.leaveRoom();
    EXPECT_FALSE(c.closeRoom()) << "closeRoom";

    QSignalSpy more(&server(), &PeerWsConnection::frameReceived);
    // Here false is the good result: 200 ms of running event loop passed without a frame. The wait
    // also gives anything sent by the calls above the time to arrive, so the list below would show
    // it.
    EXPECT_FALSE(more.wait(200));
    EXPECT_EQ(typesOn(server()), (std::vector<std::string>{"hello", "client_info"}));
    EXPECT_EQ(state(), before);
    EXPECT_EQ(room.value(), nullptr);
}

// A second device of the same user, with holders of its own.
class OtherDevice {
public:
    // The clock and the server address are shared with the fixture; store, holders, device id and
    // login are this device's own, so what it shows can only have come to it through its own
    // controller. The plan holders and the auth service are built from `loaded`, `store` and the
    // clock, and members are built in the order they are declared, so `loaded` and `store` must
    // stay above them.
    OtherDevice(VirtualTime& time, const ValueHolder<QString>& serverUrl)
        : room(time)
        , rounds(loaded)
        , heats(loaded)
        , socials(loaded)
        , auth(store, time)
    {
        // Created in the body, when all the members it is given exist. Designated initialisers
        // must keep the order in which the struct declares its fields.
        controller = std::make_unique<ConnectionController>(ConnectionController::Collaborators{
            .scheduler = time,
            .store = store,
            .holders = {.room = room,
                        .roomList = roomList,
                        .library = library,
                        .playlists = playlists,
                        .rounds = rounds,
                        .heats = heats,
                        .socials = socials,
                        .linkedAccounts = linkedAccounts,
                        .roomPlayback = roomPlayback,
                        .playbackCommand = playbackCommand,
                        .youtubeBridgeState = youtubeBridgeState,
                        .appleMusicBridgeState = appleMusicBridgeState,
                        .pendingJoin = pendingJoin},
            .deviceId = deviceId,
            .initialSession = initialSession,
            .auth = auth,
            .serverUrl = serverUrl,
        });
    }

    InMemorySecureStore store;
    PlanTemplatesLoadedNotifier loaded;
    RoomNotifier room;
    RoomListNotifier roomList;
    LibraryNotifier library;
    PlaylistsNotifier playlists;
    RoundsNotifier rounds;
    HeatsNotifier heats;
    SocialsNotifier socials;
    LinkedAccountsNotifier linkedAccounts;
    RoomPlaybackNotifier roomPlayback;
    PlaybackCommandNotifier playbackCommand;
    YouTubeBridgeStateNotifier youtubeBridgeState;
    AppleMusicBridgeStateNotifier appleMusicBridgeState;
    PendingJoinNotifier pendingJoin{std::nullopt};
    // An id of its own keeps the two devices apart although they sign in as the same user.
    AsyncValue<QString> deviceId{[] { return deviceIdAfter(nullptr, QStringLiteral("device-B")); }};
    // There is no saved session to start from; the test signs this device in itself through
    // connect().
    AsyncValue<std::optional<Session>> initialSession{[] { return savedSession(std::nullopt); }};
    AuthService auth;
    // Declared last so that it is destroyed first, while the holders and services it was given
    // still exist.
    std::unique_ptr<ConnectionController> controller;
};

// Follows one room through both controllers: create and join, fill the queue, select, play, report
// the position, skip and pause. Each step waits for the state the next one builds on.
TEST_F(ConnectionTest, AMasterAndAMemberDeviceWorkOneRoomTogether)
{
    peer.rooms();
    ASSERT_TRUE(signIn(devSession()));
    controller->createRoom("Floor");
    // The room arrives with the peer's answer; reading the join code earlier would go through a
    // null pointer.
    ASSERT_TRUE(waitFor([&] { return room.value() != nullptr; }));
    const std::string joinCode = room.value()->joinCode().value();

    OtherDevice member(time, serverUrl);
    // The connect task is not awaited here; the wait for the ready status below takes its place,
    // and joining comes after it.
    detach(member.controller->connect(devSession()));
    ASSERT_TRUE(waitFor([&] { return member.controller->value().status() == Status::ready; }));
    member.controller->joinRoom(joinCode);
    // Holds when both copies of the room meet the condition at the same moment. The null checks
    // come first because either device may not have its room yet, and the condition gets a
    // reference.
    const auto both = [&](const std::function<bool(const protocol::Room&)>& holds) {
        return waitFor([&] { return room.value() && member.room.value() && holds(*room.value()) && holds(*member.room.value()); });
    };
    ASSERT_TRUE(both([](const protocol::Room& r) { return r.members().size() == 2; }));
    // The device that created the room is its master; joining later does not take that over.
    EXPECT_EQ(room.value()->masterConnId(), state().connId());
    EXPECT_NE(member.room.value()->masterConnId(), member.controller->value().connId());
    EXPECT_EQ(member.room.value()->id(), room.value()->id());

    // The peer numbers items in the order they are added, so song-b becomes the item-2 that is
    // selected next.
    member.controller->addToQueue("song-a");
    member.controller->addToQueue("song-b");
    ASSERT_TRUE(both([](const protocol::Room& r) { return r.queue().size() == 2; }));

    member.controller->selectQueueItem("item-2");
    // Checked without turning the event loop, so this value cannot have come from the peer; the
    // wait below then confirms it for both.
    EXPECT_EQ(member.room.value()->activeItemId(), "item-2"); // shown at once on the member
    ASSERT_TRUE(both([](const protocol::Room& r) { return r.activeItemId() == "item-2"; }));

    member.controller->setPlaying(true, /*forwardToMaster=*/true);
    ASSERT_TRUE(both([](const protocol::Room& r) { return r.playing(); }));

    // The master reports its player; the member mirrors it.
    controller->pushPlaybackState({.playing = true, .positionMs = 1500, .durationMs = 180'000, .itemId = "item-2"});
    // The report travels from the master through the peer, so the member's holder stays null until
    // it arrives. Its item id then lets the member tell which song the position belongs to.
    ASSERT_TRUE(waitFor([&] { return member.roomPlayback.value() != nullptr; }));
    EXPECT_TRUE(member.roomPlayback.value()->playing());
    EXPECT_EQ(member.roomPlayback.value()->position(), Millis(1500));
    EXPECT_TRUE(member.roomPlayback.value()->describes("item-2"));

    // The member's transport requests reach the master's player.
    member.controller->playbackNext();
    // This is the fixture's own holder, on the master's side. The wait ends at the first command
    // to appear, so the kind check also shows that the earlier setPlaying left none behind: it
    // would have been found here in place of "next".
    ASSERT_TRUE(waitFor([&] { return playbackCommand.value() != nullptr; }));
    EXPECT_EQ(playbackCommand.value()->kind(), "next");

    // The member may pause as well as start; the change has to reach both copies of the room.
    member.controller->setPlaying(false, /*forwardToMaster=*/true);
    ASSERT_TRUE(both([](const protocol::Room& r) { return !r.playing(); }));
}

} // namespace
} // namespace fc::test
