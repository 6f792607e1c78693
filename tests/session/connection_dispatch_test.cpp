// Server messages reaching their holders, server errors, authentication refusals and unreadable
// frames, against the test peer.
#include "connection_fixture.h"

namespace fc::test {
namespace {

// Drives a ConnectionController with raw frames from a loopback peer and checks what each one does
// to the holders, the connection state, the saved token and the log. The tests sign in, send text
// from the peer's side, wait on the event loop until an effect shows, and then compare values.
// Frames on one socket are handled in order, so a late frame with a visible effect proves that the
// earlier ones were handled, even those that change nothing. Reconnect timers run on virtual time,
// so a test must first see the connecting status and then advance the clock.
constexpr auto kMinimalRoom = R"({"id":"r1","name":"Friday","hostUserId":"u1","masterDeviceId":"d1","masterConnId":"c1",)"
                              R"("createdAt":1,"members":[],"queue":[],"playbackMode":"play_all","playing":false,)"
                              R"("queueDefaults":{"fadeStartAtMs":0,"fadeDurationMs":0,"defaultSpacerMs":0}})";
// Spliced into the library_delta frame. The library_state case before it delivers an empty track
// list, so the delta must leave exactly one track.
constexpr auto kTrack = R"({"source":"upload","id":"t1","userId":"u1","sortOrder":1.0,"blobSha":"abc","title":"Song","createdAt":1})";

// Takes std::string parameters so that raw literals and the const char* constants can be joined;
// two plain pointers cannot be added. Unused pieces default to empty.
std::string text(const std::string& a, const std::string& b = {}, const std::string& c = {})
{
    return a + b + c;
}

// Runs one table over a single connection. For each row it attaches fresh spies, sends the frame
// and then a marker, and compares the holders that fired with the ones the row lists.
TEST_F(ConnectionTest, EveryServerMessageReachesItsHolderAndNothingElse)
{
    ASSERT_TRUE(signIn(devSession()));

    struct Case {
        const char* type;
        // An owned string rather than a pointer, because some rows build their frame with text()
        // and the temporary would be gone before the loop sends it.
        std::string frame;
        std::vector<const StateHolder*> changes; // every holder that must change; all others must not
        // May be left empty when the change signal alone is enough; the loop tests it before
        // calling, as calling an empty std::function throws.
        std::function<bool()> check;
    };
    // The order of rows matters, because each one starts from what the rows before it left.
    // presence and state_patch come before room_state, so they find no room to change.
    // rounds_state turns `loaded` true, which is why heats_state and socials_state do not list it.
    // room_exit comes last because it must empty the room and the room playback that earlier rows
    // filled. A new row has to fit into this sequence.
    const std::vector<Case> cases = {
        {"welcome",
         R"({"type":"welcome","user":{"id":"u9","displayName":"Zed"},"serverTime":1,"connectionId":"conn-9","protocolVersion":3})",
         {controller.get()},
         [&] { return state().connId() == "conn-9" && state().user()->id() == "u9" && state().serverProtocolVersion() == 3; }},
        {"ack", R"({"type":"ack","id":"m1"})", {}, {}},
        {"presence",
         R"({"type":"presence","roomId":"r1","kind":"left","member":{"userId":"u1","displayName":"Ann","connId":"c1","deviceId":"d1",)"
         R"("deviceKind":"desktop","joinedAt":1,"isMaster":false,"libraryShareLevel":"none"}})",
         {},
         {}},
        {"state_patch", R"({"type":"state_patch","roomId":"r1","patch":{"playing":true}})", {}, {}},
        {"room_state", text(R"({"type":"room_state","room":)", kMinimalRoom, "}"), {&room}, [&] { return room.value()->id() == "r1"; }},
        {"room_list", R"({"type":"room_list","rooms":[{"id":"r-list","name":"Open","memberCount":2,"createdAt":1}]})", {&roomList},
         [&] { return roomList.list().size() == 1 && roomList.list()[0]->id() == "r-list"; }},
        {"library_state", R"({"type":"library_state","library":{"userId":"u1","folders":[],"tracks":[]}})", {&library},
         [&] { return library.value()->userId() == "u1"; }},
        {"library_delta",
         text(R"({"type":"library_delta","userId":"u1","folderUpserts":[],"trackUpserts":[)", kTrack,
              R"(],"folderDeletes":[],"trackDeletes":[]})"),
         {&library},
         [&] { return library.value()->tracks().size() == 1; }},
        {"playlists_state", R"({"type":"playlists_state","playlists":[]})", {&playlists},
         [&] { return playlists.value() != PlaylistsNotifier::emptyList(); }},
        {"rounds_state", R"({"type":"rounds_state","rounds":[]})", {&rounds, &loaded}, [&] { return loaded.value(); }},
        {"heats_state", R"({"type":"heats_state","heats":[]})", {&heats}, {}},
        {"socials_state", R"({"type":"socials_state","socials":[]})", {&socials}, {}},
        {"linked_accounts_state", R"({"type":"linked_accounts_state","accounts":[{"platform":"spotify","linked":true}]})",
         {&linkedAccounts}, [&] { return linkedAccounts.list().size() == 1; }},
        {"room_playback_state", R"({"type":"room_playback_state","roomId":"r1","playing":true,"positionMs":1500,"updatedAt":9})",
         {&roomPlayback}, [&] { return roomPlayback.value()->position() == Millis(1500); }},
        {"playback_command", R"({"type":"playback_command","kind":"seek","positionMs":30000})", {&playbackCommand}, {}},
        {"youtube_bridge_state", R"({"type":"youtube_bridge_state","online":true,"updatedAt":5})", {&youtubeBridgeState},
         [&] { return youtubeBridgeState.value()->online(); }},
        {"apple_music_bridge_state", R"({"type":"apple_music_bridge_state","online":true,"updatedAt":5})", {&appleMusicBridgeState},
         [&] { return appleMusicBridgeState.value()->online(); }},
        {"error", R"({"type":"error","code":"queue_full","message":"The queue is full."})", {controller.get()},
         [&] { return state().lastError() == QStringLiteral("The queue is full.") && state().lastErrorCode() == "queue_full"; }},
        {"room_exit", R"({"type":"room_exit","roomId":"r1","reason":"removed","byDisplayName":"  Bob "})",
         {controller.get(), &room, &roomPlayback},
         [&] { return state().lastError() == QStringLiteral("You were disconnected from the room by Bob.") && !room.value(); }},
    };

    // The controller is watched like any other holder, since its connection state is also a value
    // with a change signal. A failure prints the index in this list: 0 is the controller, 13 the
    // playback command.
    const std::vector<const StateHolder*> holders = {controller.get(), &room, &roomList, &library, &playlists, &rounds, &loaded, &heats,
                                                     &socials, &linkedAccounts, &roomPlayback, &youtubeBridgeState,
                                                     &appleMusicBridgeState, &playbackCommand};
    // Goes up by one for each row, so a wait cannot be satisfied by the marker of an earlier row.
    // It stays far below the 30000 used by the playback_command row, so the two cannot be
    // confused.
    std::int64_t marker = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Made anew for each row, so that the counts start at zero and changes from earlier rows
        // are not included.
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        for (const StateHolder* holder : holders)
            spies.push_back(std::make_unique<QSignalSpy>(holder, &StateHolder::changed));
        // A copy, not a reference: state() refers to the controller's live value, which would make
        // the later comparison compare the value with itself.
        const ConnectionState before = state();

        server().sendText(QString::fromStdString(c.frame));
        // Frames are handled in order: once the marker command arrives, the frame before it was handled.
        ++marker;
        server().sendText(QStringLiteral(R"({"type":"playback_command","kind":"seek","positionMs":%1})").arg(marker));
        // The null check comes first because no command is held until the first marker arrives.
        ASSERT_TRUE(waitFor([&] { return playbackCommand.value() && playbackCommand.value()->positionMs() == marker; }));

        for (std::size_t i = 0; i < holders.size(); ++i) {
            const bool expected = std::find(c.changes.begin(), c.changes.end(), holders[i]) != c.changes.end();
            // The marker itself changes the playback command once, so one change there does not
            // count. In the playback_command row the count is 2, and 2 > 1 reports a change; in
            // the other rows it is 1, and 1 > 1 does not. For the other holders a single change is
            // enough.
            const qsizetype markerChanges = holders[i] == &playbackCommand ? 1 : 0;
            EXPECT_EQ(spies[i]->count() > markerChanges, expected) << "holder #" << i;
        }
        // For frames that must do nothing, the connection state is also compared by value, which
        // would catch a change made without a signal.
        if (c.changes.empty()) {
            EXPECT_EQ(state(), before);
        }
        if (c.check) {
            EXPECT_TRUE(c.check());
        }
    }
}

// Each row gets a controller of its own, while the peer and the store are shared, so a row has to
// set up again whatever the row before it changed.
TEST_F(ConnectionTest, AuthenticationRefusalsSignOutWhileAuthenticatingAndAreOnlyANoticeWhileReady)
{
    struct Case {
        const char* code;
        bool whileAuthenticating;
    };
    // dev_auth_disabled is listed twice because the outcome depends on the moment and not on the
    // code alone: it ends the session during sign-in but is an ordinary error once the connection
    // is ready.
    const Case cases[] = {
        {"invalid_session", true}, {"user_not_found", true}, {"missing_auth", true}, {"dev_auth_disabled", true}, {"dev_auth_disabled", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + (c.whileAuthenticating ? " while authenticating" : " while ready"));
        // Puts a token in the store before the controller exists, so that its removal, or its
        // survival in the last row, can be observed.
        preset(QString::fromLatin1(signinkey::sessionToken), QStringLiteral("tok-1"));
        store.removals.clear();
        // Drops the read left from the previous row and starts a new one below. The read has then
        // started before the refusal, so hasStarted() being false afterwards shows that the
        // sign-out invalidated it.
        initialSession.invalidate();
        detach(initialSession.future()); // a saved-session read that the sign-out must forget
        make();

        if (c.whileAuthenticating) {
            // Must be set before connecting, as the peer answers the hello with it. signIn() would
            // not do here: it waits for the ready status, which a refused hello does not reach.
            peer.rooms().setHelloRefusal(std::string(c.code));
            detach(controller->connect(tokenSession()));
            ASSERT_TRUE(waitFor([&] { return state().lastError().has_value(); }));
            EXPECT_EQ(state().status(), Status::idle);
            EXPECT_EQ(state().lastError(), l10n::AppLocalizations::connectionSessionExpired());
            EXPECT_EQ(state().lastNoticeTone(), AppNoticeTone::error);
            EXPECT_EQ(state().user(), nullptr);
            EXPECT_EQ(state().bearerToken(), std::nullopt);
            EXPECT_FALSE(initialSession.hasStarted());
            // Waited for rather than checked at once, because the token may leave the store after
            // the state has already changed.
            ASSERT_TRUE(waitFor([&] { return !store.stored(QString::fromLatin1(signinkey::sessionToken)); }));
            // Signed out for good: no reconnect follows.
            time.advance(std::chrono::minutes(1));
            EXPECT_EQ(state().status(), Status::idle);
        } else {
            // The peer still holds the refusal of the previous row; without clearing it, this
            // sign-in would be refused too.
            peer.rooms().setHelloRefusal(std::nullopt);
            ASSERT_TRUE(signIn(tokenSession()));
            server().sendText(QStringLiteral(R"({"type":"error","code":"%1","message":"Development sign-in is off."})").arg(QLatin1String(c.code)));
            // The controller is new and has no error code yet, so the first code to appear belongs
            // to the frame just sent.
            ASSERT_TRUE(waitFor([&] { return state().lastErrorCode().has_value(); }));
            EXPECT_EQ(state().status(), Status::ready);
            EXPECT_EQ(state().lastErrorCode(), c.code);
            EXPECT_EQ(state().lastError(), QStringLiteral("Development sign-in is off."));
            EXPECT_EQ(state().lastNoticeTone(), AppNoticeTone::error);
            // The counterpart of the removal above: a notice while ready must leave the saved
            // token in place.
            EXPECT_TRUE(store.stored(QString::fromLatin1(signinkey::sessionToken)));
        }
        // Ends this row's controller before the next row changes the store and the initial
        // session, which both would otherwise share for a while.
        controller.reset();
    }
}

// A forced sign-out used to leave the library, playlists, plans, linked accounts and player states
// of the refused user in place for whoever signed in next.
TEST_F(ConnectionTest, AForcedSignOutEmptiesEveryHolderOfTheUserLikeTheUsersOwnSignOut)
{
    // A token session, so that the reconnection below presents a session that the peer can refuse
    // as invalid.
    ASSERT_TRUE(signIn(tokenSession()));
    // Fills the holders first; otherwise the checks for emptiness at the end would pass without
    // any sign-out.
    for (const char* frame : {
             R"({"type":"library_state","library":{"userId":"u1","folders":[],"tracks":[]}})",
             R"({"type":"playlists_state","playlists":[]})",
             R"({"type":"rounds_state","rounds":[]})",
             R"({"type":"heats_state","heats":[]})",
             R"({"type":"socials_state","socials":[]})",
             R"({"type":"linked_accounts_state","accounts":[{"platform":"spotify","linked":true}]})",
             R"({"type":"room_list","rooms":[{"id":"r-list","name":"Open","memberCount":2,"createdAt":1}]})",
             R"({"type":"room_playback_state","roomId":"r1","playing":true,"positionMs":1500,"updatedAt":9})",
             R"({"type":"youtube_bridge_state","online":true,"updatedAt":5})",
             R"({"type":"apple_music_bridge_state","online":true,"updatedAt":5})",
         }) {
        server().sendText(QString::fromUtf8(frame));
    }
    // The Apple Music frame is the last one sent, so once its value is held, the frames before it
    // were handled as well.
    ASSERT_TRUE(waitFor([&] { return appleMusicBridgeState.value() != nullptr; }));

    // The server restarts and no longer knows the session.
    peer.rooms().setHelloRefusal("invalid_session");
    server().drop();
    // The reconnect wait must be running before the clock moves. Advancing earlier would pass the
    // second before its timer exists, and the new connection would not be tried.
    ASSERT_TRUE(waitStatus(Status::connecting));
    time.advance(std::chrono::seconds(1));
    ASSERT_TRUE(waitStatus(Status::idle));
    EXPECT_EQ(state().lastError(), l10n::AppLocalizations::connectionSessionExpired());

    EXPECT_EQ(library.value(), nullptr);
    // Not the same as having received an empty list: as the playlists_state row of the first test
    // shows, an empty list from the server differs from emptyList(). Equality here therefore means
    // that the holder was reset.
    EXPECT_EQ(playlists.value(), PlaylistsNotifier::emptyList());
    EXPECT_EQ(rounds.value(), RoundsNotifier::emptyList());
    EXPECT_EQ(heats.value(), HeatsNotifier::emptyList());
    EXPECT_EQ(socials.value(), SocialsNotifier::emptyList());
    // rounds_state had set this to true, so false shows that the flag was reset together with the
    // lists.
    EXPECT_FALSE(loaded.value());
    EXPECT_EQ(linkedAccounts.value(), LinkedAccountsNotifier::emptyList());
    EXPECT_EQ(roomList.value(), RoomListNotifier::emptyList());
    EXPECT_EQ(roomPlayback.value(), nullptr);
    EXPECT_EQ(youtubeBridgeState.value(), nullptr);
    EXPECT_EQ(appleMusicBridgeState.value(), nullptr);
    EXPECT_EQ(room.value(), nullptr);
}

// The user's own sign-out: every holder of the user is emptied (the playback command is no user's
// value and stays), the last room is forgotten in the store, and a reconnect wait that was running
// opens nothing afterwards.
TEST_F(ConnectionTest, TheUsersSignOutEmptiesTheUsersHoldersForgetsTheLastRoomAndCancelsAReconnect)
{
    ASSERT_TRUE(enterRoomWithQueue());
    // The key has to be in the store before the sign-out, or its absence at the end would prove
    // nothing.
    ASSERT_TRUE(waitFor([&] { return store.stored(QString::fromLatin1(ConnectionController::kLastRoomKey)).has_value(); }));
    for (const char* frame : {
             R"({"type":"library_state","library":{"userId":"u1","folders":[],"tracks":[]}})",
             R"({"type":"playlists_state","playlists":[]})",
             R"({"type":"rounds_state","rounds":[]})",
             R"({"type":"heats_state","heats":[]})",
             R"({"type":"socials_state","socials":[]})",
             R"({"type":"linked_accounts_state","accounts":[{"platform":"spotify","linked":true}]})",
             R"({"type":"room_list","rooms":[{"id":"r-list","name":"Open","memberCount":2,"createdAt":1}]})",
             R"({"type":"room_playback_state","roomId":"r1","playing":true,"positionMs":1500,"updatedAt":9})",
             R"({"type":"playback_command","kind":"seek","positionMs":30000})",
             R"({"type":"youtube_bridge_state","online":true,"updatedAt":5})",
             R"({"type":"apple_music_bridge_state","online":true,"updatedAt":5})",
         }) {
        server().sendText(QString::fromUtf8(frame));
    }
    ASSERT_TRUE(waitFor([&] { return appleMusicBridgeState.value() != nullptr; }));
    // Kept for the comparison after the sign-out. The command was sent before the Apple Music
    // frame, so it has arrived by now.
    const auto command = playbackCommand.value();
    ASSERT_TRUE(command);

    // A drop starts the reconnect wait; the user signs out during it.
    server().drop();
    ASSERT_TRUE(waitStatus(Status::connecting));
    // Counted while the reconnect timer is pending; virtual time stands still, so no new socket
    // can be opened between this line and the sign-out.
    const qsizetype sockets = peer.ws().connections().size();
    detach(controller->disconnect());
    // A default-constructed state is the signed-out one: no user, no token, no error and no
    // connection left over.
    ASSERT_TRUE(waitFor([&] { return state() == ConnectionState(); }));

    EXPECT_EQ(room.value(), nullptr);
    EXPECT_EQ(library.value(), nullptr);
    EXPECT_EQ(playlists.value(), PlaylistsNotifier::emptyList());
    EXPECT_EQ(rounds.value(), RoundsNotifier::emptyList());
    EXPECT_EQ(heats.value(), HeatsNotifier::emptyList());
    EXPECT_EQ(socials.value(), SocialsNotifier::emptyList());
    EXPECT_FALSE(loaded.value());
    EXPECT_EQ(linkedAccounts.value(), LinkedAccountsNotifier::emptyList());
    EXPECT_EQ(roomList.value(), RoomListNotifier::emptyList());
    EXPECT_EQ(roomPlayback.value(), nullptr);
    EXPECT_EQ(youtubeBridgeState.value(), nullptr);
    EXPECT_EQ(appleMusicBridgeState.value(), nullptr);
    EXPECT_EQ(playbackCommand.value(), command) << "the playback command is kept";
    ASSERT_TRUE(waitFor([&] { return !store.stored(QString::fromLatin1(ConnectionController::kLastRoomKey)); }));

    // Far enough to fire a reconnect timer that survived the sign-out; the reconnections in the
    // other tests need one second.
    time.advance(std::chrono::minutes(2));
    QSignalSpy opened(&peer.ws(), &PeerWsServer::tcpAccepted);
    // Here the timeout is the expected result. The 200 ms are real time, which lets a socket
    // opened by the advance above reach the peer through the event loop.
    EXPECT_FALSE(opened.wait(200));
    EXPECT_EQ(peer.ws().connections().size(), sockets);
    EXPECT_EQ(state(), ConnectionState());
}

// The notice rules: which tone an error gets, what a room exit keeps, and that the next room clears
// a notice that came from a server error or from the room that ended, never another one.
TEST_F(ConnectionTest, NoticeTonesAndWhatARoomExitKeeps)
{
    struct Case {
        const char* name;
        std::vector<const char*> frames; // sent in order, each waited for
        // The message expected after the last frame of the row, not after each one.
        std::optional<QString> notice;
        AppNoticeTone tone;
        std::optional<std::string> code;
        // True when the notice has to survive entering the next room, as it does for the decode
        // warning, which comes neither from a server error nor from a room that ended.
        bool nextRoomKeeps = false;
    };
    // The third row sends two frames: the exit replaces the message and tone of the error, while
    // the code queue_full stays. The closed row sends the exit alone and therefore expects no
    // code.
    const Case cases[] = {
        {"master away", {R"({"type":"error","code":"master_reconnecting","message":"The master is reconnecting."})"},
         QStringLiteral("The master is reconnecting."), AppNoticeTone::info, "master_reconnecting"},
        {"another code", {R"({"type":"error","code":"queue_full","message":"The queue is full."})"},
         QStringLiteral("The queue is full."), AppNoticeTone::error, "queue_full"},
        {"exit after an error keeps the code",
         {R"({"type":"error","code":"queue_full","message":"The queue is full."})",
          R"({"type":"room_exit","roomId":"r1","reason":"closed","byDisplayName":"Bob"})"},
         l10n::AppLocalizations::connectionRoomClosed(), AppNoticeTone::info, "queue_full"},
        {"closed", {R"({"type":"room_exit","roomId":"r1","reason":"closed"})"}, l10n::AppLocalizations::connectionRoomClosed(),
         AppNoticeTone::info, std::nullopt},
        {"removed by a padded name",
         {R"({"type":"room_exit","roomId":"r1","reason":"removed","byDisplayName":"  Bob "})"},
         l10n::AppLocalizations::connectionRemovedFromRoom(QStringLiteral("Bob")), AppNoticeTone::warning, std::nullopt},
        {"an unreadable frame", {"not json"}, l10n::AppLocalizations::connectionUnreadable(), AppNoticeTone::warning,
         std::nullopt, true},
    };
    peer.rooms(); // the next room is made by the peer's room model
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // signIn() reuses an existing controller, so it is dropped here to make each row start
        // with a new one, without a notice and without a room.
        controller.reset();
        ASSERT_TRUE(signIn(devSession()));
        for (const char* frame : c.frames) {
            // Waiting for a difference works only if consecutive frames of a row give different
            // messages; a row that repeated a message would run into the timeout.
            const auto before = state().lastError();
            server().sendText(QString::fromUtf8(frame));
            ASSERT_TRUE(waitFor([&] { return state().lastError() != before; }));
        }
        EXPECT_EQ(state().lastError(), c.notice);
        EXPECT_EQ(state().lastNoticeTone(), c.tone);
        EXPECT_EQ(state().lastErrorCode(), c.code);

        controller->createRoom("Next");
        // The room was empty since the controller was made, so a value here is the room just
        // created, and the notice can be judged after entering it.
        ASSERT_TRUE(waitFor([&] { return room.value() != nullptr; }));
        EXPECT_EQ(state().lastError(), c.nextRoomKeeps ? c.notice : std::nullopt) << "in the next room";
    }
}

// The decode warning shows once per run of the application: neither a reconnection nor a sign-out
// and a new sign-in shows it again, while each unreadable frame is still logged with its number.
TEST_F(ConnectionTest, TheUnreadableFrameWarningShowsOncePerRun)
{
    ASSERT_TRUE(signIn(devSession()));
    server().sendText(QStringLiteral("not json"));
    ASSERT_TRUE(waitFor([&] { return state().lastError() == l10n::AppLocalizations::connectionUnreadable(); }));

    server().drop(); // reconnect
    ASSERT_TRUE(waitStatus(Status::connecting));
    time.advance(std::chrono::seconds(1));
    ASSERT_TRUE(waitStatus(Status::ready));
    server().sendText(QStringLiteral("still not json"));
    // The second frame shows no notice, so the log line is the sign that it was handled. Its
    // number, 2, also shows that the count goes on across the reconnection.
    ASSERT_TRUE(waitFor([&] { return log.withTag(QStringLiteral("[ws] dropped an unreadable message (#2)")).size() == 1; }));
    EXPECT_EQ(state().lastError(), std::nullopt);

    detach(controller->disconnect());
    ASSERT_TRUE(waitFor([&] { return state() == ConnectionState(); }));
    // The controller still exists, so signIn() connects the same one again. The count and the
    // memory of having warned must therefore survive disconnect().
    ASSERT_TRUE(signIn(devSession()));
    // Valid JSON, but an array and not a message object, so it counts as unreadable like plain
    // text does.
    server().sendText(QStringLiteral("[]"));
    ASSERT_TRUE(waitFor([&] { return log.withTag(QStringLiteral("[ws] dropped an unreadable message (#3)")).size() == 1; }));
    EXPECT_EQ(state().lastError(), std::nullopt);
}

TEST_F(ConnectionTest, UnreadableFramesAreCountedLoggedAndWarnedAboutOnceWhileTheSocketStaysOpen)
{
    ASSERT_TRUE(signIn(devSession()));
    // Reads the log anew at each call and keeps just the dropped-frame lines, since other lines
    // may carry the same tag.
    const auto dropped = [&] {
        QStringList lines;
        for (const QString& line : log.withTag(QStringLiteral("[ws]"))) {
            if (line.startsWith(QStringLiteral("[ws] dropped an unreadable message")))
                lines.append(line);
        }
        return lines;
    };

    server().sendText(QStringLiteral("not json"));
    ASSERT_TRUE(waitFor([&] { return !dropped().isEmpty(); }));
    EXPECT_EQ(state().lastError(), l10n::AppLocalizations::connectionUnreadable());
    EXPECT_EQ(state().lastNoticeTone(), AppNoticeTone::warning);
    // Clears the first warning so that an empty error at the end proves the later frames did not
    // raise another.
    controller->clearError();

    server().sendText(QStringLiteral("[1,2]"));
    server().sendText(QStringLiteral(R"({"type":"no_such_message"})"));
    // A readable frame sent last: when the room list fills, both unreadable ones before it were
    // handled, and the socket evidently still delivers messages.
    server().sendText(QStringLiteral(R"({"type":"room_list","rooms":[{"id":"r-list","name":"Open","memberCount":2,"createdAt":1}]})"));
    ASSERT_TRUE(waitFor([&] { return !roomList.list().empty(); }));

    const QStringList lines = dropped();
    ASSERT_EQ(lines.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(lines[i].startsWith(QStringLiteral("[ws] dropped an unreadable message (#%1): ").arg(i + 1))) << lines[i].toStdString();
    // An unknown type is well-formed JSON, so the log line has to name the type for a reader to
    // tell it from a broken frame.
    EXPECT_TRUE(lines[2].contains(QStringLiteral("no_such_message")));
    // Only the first one warned.
    EXPECT_EQ(state().lastError(), std::nullopt);
    EXPECT_EQ(state().status(), Status::ready);
    EXPECT_TRUE(server().isOpen());
}

} // namespace
} // namespace fc::test
