// Reading server frames: the type dispatch, a full round trip of every message, and strict failures.
#include "protocol/protocol.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace fc::protocol;

namespace {

// Records written in their canonical form (keys in declaration order, reals with a point), so that
// reading and writing again must give back exactly the same text.
const std::string user = R"({"id":"u1","displayName":"Ann","pictureUrl":"https://h/p.png","isAdmin":false,"colorSeed":7})";
// Goes into the room text, the presence round trip and the failing presence case, so an edit here
// changes all three. It has to stay above room, since strings in this file are initialised in the
// order they are written and room is built from it.
const std::string member =
    R"({"userId":"u1","displayName":"Ann","connId":"c1","deviceId":"d1","deviceKind":"desktop","joinedAt":1000,)"
    R"("isMaster":true,"online":true,"lastSeenAt":2000,"libraryShareLevel":"read","pictureUrl":"https://h/p.png","colorSeed":7})";
// Reals carry a decimal point even when whole, such as sortOrder 1.0, while milliseconds and
// timestamps are plain integers. Writing 1 for 1.0 here would still be readable, but the text
// comparison would fail because the writer gives 1.0 back.
const std::string uploadTrack =
    R"({"source":"upload","id":"t1","userId":"u1","folderId":"f1","sortOrder":1.0,"blobSha":"abc","title":"Song",)"
    R"("artist":"Art","durationMs":180000,"detectedBpm":120.5,"manualBpm":121.0,"targetBpm":122.0,"coverUrl":"https://h/c.png","createdAt":1000})";
// Leaves out folderId, artist, the tempo keys and coverUrl, so a round trip also proves that
// absent optional keys are not written back as null.
const std::string spotifyTrack =
    R"({"source":"spotify","id":"t2","userId":"u1","sortOrder":2.0,"spotifyUri":"spotify:track:1","title":"S2","createdAt":1001})";
const std::string youtubeTrack =
    R"({"source":"youtube","id":"t3","userId":"u1","sortOrder":3.5,"youtubeVideoId":"v1","title":"S3","createdAt":1002})";
// Two keys belong to this kind alone, appleMusicSongId and storefront. The delta read in
// ReadValuesAndAbsentKeys uses this text too.
const std::string appleTrack =
    R"({"source":"appleMusic","id":"t4","userId":"u1","sortOrder":4.0,"appleMusicSongId":"123","storefront":"us","title":"S4","createdAt":1003})";
// Embeds a complete track record, whereas an entry of the random source's pool is a smaller shape
// with its own "source" and "ref" keys and no id, owner or sort order.
const std::string songItem =
    R"({"id":"q1","addedByUserId":"u1","addedAt":1000,"kind":"track","track":)" + uploadTrack +
    R"(,"speedMultiplier":1.0,"fadeStartAtMs":1,"fadeDurationMs":2,"fadeInMs":3,"roundInstanceId":"ri","roundLabel":"Waltz",)"
    R"("roundName":"R","folderName":"F","heatInstanceId":"hi","heatName":"H","socialInstanceId":"si","socialName":"S",)"
    R"("socialLabel":"Tango","socialSlotId":"ss","randomSource":{"kind":"trackPool","pool":[{"source":"youtube","ref":"v1",)"
    R"("title":"T","artist":"A","durationMs":1,"coverUrl":"u"}],"ownerId":"u1","label":"L","targetBpm":100.0}})";
// An item of kind "spacer" carries a spacer object where a song item carries "track". The filler
// choice sits on the item itself, beside the spacer object and not inside it.
const std::string breakItem =
    R"({"id":"q2","addedByUserId":"u1","addedAt":1001,"kind":"spacer","spacer":{"durationMs":10000,"mode":"filler","countInBeeps":4},)"
    R"("fillerTrackId":"t1","fillerPlaylistId":"p1","fillerFolderId":"f1","fillerSameSong":true,"fillerVolumePercent":50})";
// The ids agree with the embedded records: activeItemId "q1" is the song item, masterConnId "c1"
// is the member's connection, and the active social "si" is the one the song item names. Keep them
// matching when changing either side.
const std::string room =
    R"({"id":"r1","joinCode":"ABC123","name":"Friday","hostUserId":"u1","masterDeviceId":"d1","masterConnId":"c1","createdAt":900,)"
    R"("members":[)" + member + R"(],"queue":[)" + songItem + "," + breakItem +
    R"(],"activeItemId":"q1","playbackMode":"play_all","playing":true,"queueDefaults":{"fadeStartAtMs":120000,"fadeDurationMs":5000,)"
    R"("fadeInMs":1000,"defaultSpacerMs":10000,"fillerTrackId":"t1","fillerPlaylistId":"p1","fillerFolderId":"f1","fillerSameSong":false,)"
    R"("fillerVolumePercent":60},"activeSocial":{"instanceId":"si","templateId":"st","name":"Soc","startedByUserId":"u1","startedAt":5000},)"
    R"("revision":12,"incarnation":"inc1","masterReconnecting":false})";
// The parent "f0" is not among the folders of the library built below, so the round trip expects a
// folder to be read without its parent being present.
const std::string folder =
    R"({"id":"f1","userId":"u1","parentId":"f0","name":"Waltz","sortOrder":1.0,"targetBpm":90.0,"previewCoverUrls":["a","b"],)"
    R"("lockedSource":"spotify","lockedPlaylistId":"sp1","syncedAt":100,"syncState":"ok","artText":"W","artHue":200,)"
    R"("artImageUrl":"https://h/i.png","artImageAi":true,"artAi":"off","createdAt":50})";
// Holds the four song kinds in one array, so the reader must choose the class for each element by
// its "source" and the writer must keep the elements in this order.
const std::string library = R"({"userId":"u1","folders":[)" + folder + R"(],"tracks":[)" + uploadTrack + "," + spotifyTrack + "," +
                            youtubeTrack + "," + appleTrack + "]}";
const std::string playlist = R"({"id":"p1","userId":"u1","name":"Best","sortOrder":1.0,"items":[{"id":"pi1","playlistId":"p1",)"
                             R"("position":0.5,"track":)" + spotifyTrack + R"(,"createdAt":10}],"createdAt":5,"updatedAt":6})";
// The first slot fills the optional keys and the second leaves out durationMs, fadeDurationMs and
// targetBpm. The first slot's breakAfterMs of 0 must come back as 0, because zero is a value here
// and not a sign of absence.
const std::string round =
    R"({"id":"rt1","userId":"u1","name":"Standard","sortOrder":1.0,"fadeStartAtMs":90000,"fadeDurationMs":3000,"defaultBreakMs":10000,)"
    R"("defaultBreakFillerTrackId":"t1","defaultBreakFillerPlaylistId":"p1","defaultBreakFillerFolderId":"f1",)"
    R"("defaultBreakFillerSameSong":true,"defaultBreakFillerVolumePercent":30,"defaultBreakMode":"clap","defaultBreakBeeps":2,)"
    R"("slots":[{"id":"s1","templateId":"rt1","position":1.0,"label":"Waltz","durationMs":90000,"breakAfterMs":0,"fadeDurationMs":2000,)"
    R"("targetBpm":87.0,"source":{"kind":"folder"},"createdAt":1},{"id":"s2","templateId":"rt1","position":2.0,"label":"Tango",)"
    R"("breakAfterMs":5000,"source":{"kind":"track","trackId":"t1"},"createdAt":1}],"createdAt":1,"updatedAt":2})";
// The first entry sets the override keys and the second has none. The false in
// defaultBreakFillerSameSong has to survive the trip, so a writer that dropped false or zero
// values would be caught here.
const std::string heat =
    R"({"id":"h1","userId":"u1","name":"Heat","sortOrder":2.0,"rounds":[{"id":"hr1","heatId":"h1","position":1.0,"roundTemplateId":"rt1",)"
    R"("fadeDurationMs":1,"defaultBreakMs":2,"defaultBreakFillerTrackId":"t1","defaultBreakFillerPlaylistId":"p1",)"
    R"("defaultBreakFillerFolderId":"f1","defaultBreakFillerSameSong":false,"defaultBreakFillerVolumePercent":3,)"
    R"("defaultBreakMode":"silent","defaultBreakBeeps":4},{"id":"hr2","heatId":"h1","position":2.0,"roundTemplateId":"rt2"}],)"
    R"("createdAt":1,"updatedAt":2})";
const std::string social =
    R"({"id":"so1","userId":"u1","name":"Mix","sortOrder":3.0,"defaultDurationMs":90000,"fadeDurationMs":2000,"slots":[{"id":"ss1",)"
    R"("templateId":"so1","position":1.0,"label":"Jive","weight":2,"durationMs":80000,"fadeDurationMs":1000,"targetBpm":176.0,)"
    R"("source":{"kind":"playlist","playlistId":"p1"},"createdAt":1}],"createdAt":1,"updatedAt":2})";

// One row of the round trip table. The kind and the class are stated separately, so a message that
// reports the right kind from the wrong class still fails.
struct RoundTripCase {
    const char* name;
    ServerMessageKind kind;
    // A type cannot be stored in a table, so each row keeps a callable that tests for its class.
    std::function<bool(const ServerToClientMessage&)> isClass;
    // Serves as both the input and the expected output, so it must already be in canonical form.
    std::string text;
};

// Turns a message class into a runtime check. It relies on as<T>() giving null when the message is
// of another class.
template <class T>
std::function<bool(const ServerToClientMessage&)> is()
{
    return [](const ServerToClientMessage& m) { return m.as<T>() != nullptr; };
}

// Several types appear twice, once with optional keys filled and once without them, for instance
// welcome with and without protocolVersion. The table is put together from the strings above at
// start-up and therefore has to follow them. A new message type needs a row here, as nothing in
// the loop notices a missing one.
const RoundTripCase roundTripCases[] = {
    {"welcome", ServerMessageKind::welcome, is<Welcome>(),
     R"({"type":"welcome","user":)" + user + R"(,"serverTime":123,"connectionId":"c1","protocolVersion":5})"},
    {"welcome of an old server", ServerMessageKind::welcome, is<Welcome>(),
     R"({"type":"welcome","user":{"id":"u1","displayName":"Ann"},"serverTime":1,"connectionId":"c1"})"},
    {"ack", ServerMessageKind::ack, is<Ack>(), R"({"type":"ack","id":"m1"})"},
    {"room_state", ServerMessageKind::roomState, is<RoomState>(), R"({"type":"room_state","room":)" + room + "}"},
    {"presence", ServerMessageKind::presence, is<Presence>(),
     R"({"type":"presence","roomId":"r1","kind":"left","member":)" + member + "}"},
    {"room_exit", ServerMessageKind::roomExit, is<RoomExit>(),
     R"({"type":"room_exit","roomId":"r1","reason":"removed","byDisplayName":"Bob"})"},
    {"room_exit of a closed room", ServerMessageKind::roomExit, is<RoomExit>(), R"({"type":"room_exit","roomId":"r1","reason":"closed"})"},
    {"state_patch", ServerMessageKind::statePatch, is<StatePatch>(),
     R"({"type":"state_patch","roomId":"r1","patch":{"playing":false,"nested":{"a":[1,2.5,"x"]}}})"},
    {"error", ServerMessageKind::error, is<ErrorMsg>(),
     R"({"type":"error","id":"m1","code":"master_reconnecting","message":"Wait a moment"})"},
    {"error naming no request", ServerMessageKind::error, is<ErrorMsg>(),
     R"({"type":"error","code":"invalid_session","message":"Sign in again"})"},
    {"room_list", ServerMessageKind::roomList, is<RoomList>(),
     R"({"type":"room_list","rooms":[{"id":"r1","joinCode":"ABC123","name":"Friday","memberCount":3,"createdAt":900},)"
     R"({"id":"r2","name":"Open","memberCount":0,"createdAt":901}]})"},
    {"library_state", ServerMessageKind::libraryState, is<LibraryState>(), R"({"type":"library_state","library":)" + library + "}"},
    {"library_delta", ServerMessageKind::libraryDelta, is<LibraryDelta>(),
     R"({"type":"library_delta","userId":"u1","folderUpserts":[)" + folder + R"(],"trackUpserts":[)" + youtubeTrack + "," + appleTrack +
         R"(],"folderDeletes":["f9","f8"],"trackDeletes":[]})"},
    {"library_delta with empty lists", ServerMessageKind::libraryDelta, is<LibraryDelta>(),
     R"({"type":"library_delta","userId":"u1","folderUpserts":[],"trackUpserts":[],"folderDeletes":[],"trackDeletes":[]})"},
    {"playlists_state", ServerMessageKind::playlistsState, is<PlaylistsState>(),
     R"({"type":"playlists_state","playlists":[)" + playlist + "]}"},
    {"rounds_state", ServerMessageKind::roundsState, is<RoundsState>(), R"({"type":"rounds_state","rounds":[)" + round + "]}"},
    {"heats_state", ServerMessageKind::heatsState, is<HeatsState>(), R"({"type":"heats_state","heats":[)" + heat + "]}"},
    {"socials_state", ServerMessageKind::socialsState, is<SocialsState>(), R"({"type":"socials_state","socials":[)" + social + "]}"},
    {"linked_accounts_state", ServerMessageKind::linkedAccountsState, is<LinkedAccountsState>(),
     R"({"type":"linked_accounts_state","accounts":[{"platform":"appleMusic","linked":true,"externalDisplayName":"ann",)"
     R"("linkedAt":100,"scopes":"a b","missingScopes":["c"]},{"platform":"spotify","linked":false}]})"},
};

} // namespace

TEST(ServerMessages, EveryKindRoundTripsToTheSameText)
{
    // The rows share one test body, so a fatal assertion in one row ends the test and the later
    // rows do not run.
    for (const auto& c : roundTripCases) {
        SCOPED_TRACE(c.name);
        const Json input = field::parse(c.text);
        const auto message = ServerToClientMessage::fromJson(input);
        // Must be fatal, because the lines below dereference the message.
        ASSERT_NE(message, nullptr);
        // The next three checks compare separate views of the same choice: the enum value, the C++
        // class, and the type string as it stood in the input.
        EXPECT_EQ(message->messageKind(), c.kind);
        EXPECT_TRUE(c.isClass(*message));
        EXPECT_EQ(message->type(), input["type"].get<std::string>());

        // Comparing text instead of Json values also catches changes in key order, 1 written for
        // 1.0, and a null written for a key that was absent.
        const std::string written = field::dump(message->toJson());
        EXPECT_EQ(written, c.text);
        // Reads the writer's own output once more, so writing must be stable and not merely right
        // the first time.
        const auto again = ServerToClientMessage::fromJson(field::parse(written));
        EXPECT_EQ(field::dump(again->toJson()), written);
    }
}

TEST(ServerMessages, ReadValuesAndAbsentKeys)
{
    // Carries an unknown key and no protocolVersion, so one frame covers both tolerance for extra
    // keys and an absent optional value.
    const auto welcome = ServerToClientMessage::fromJson(field::parse(
        R"({"type":"welcome","user":{"id":"u1","displayName":"Ann"},"serverTime":7,"connectionId":"c1","extra":{"x":1}})"));
    const auto* w = welcome->as<Welcome>();
    ASSERT_NE(w, nullptr);
    // Absence shows as an empty optional, so callers can tell a server that sent no version from
    // one that sent a number.
    EXPECT_FALSE(w->protocolVersion().has_value());
    EXPECT_EQ(w->connectionId(), "c1");
    EXPECT_EQ(w->user()->displayName(), "Ann");
    // The message keeps only the fields it knows. The unknown key is accepted on reading and is
    // gone when the message is written again.
    EXPECT_FALSE(welcome->toJson().contains("extra"));

    // An explicit null for an optional key reads the same as a missing key. The writer then leaves
    // the key out, so the output is shorter than the input.
    const auto exit = ServerToClientMessage::fromJson(
        field::parse(R"({"type":"room_exit","roomId":"r1","reason":"closed","byDisplayName":null})"));
    EXPECT_EQ(exit->as<RoomExit>()->reason(), RoomExitReason::closed);
    EXPECT_FALSE(exit->as<RoomExit>()->byDisplayName().has_value());
    EXPECT_EQ(field::dump(exit->toJson()), R"({"type":"room_exit","roomId":"r1","reason":"closed"})");
    // Asking for the wrong class gives null and does not throw, which is what the is<T>() checks
    // above depend on.
    EXPECT_EQ(exit->as<Welcome>(), nullptr);

    const auto delta = ServerToClientMessage::fromJson(field::parse(
        R"({"type":"library_delta","userId":"u1","folderUpserts":[],"trackUpserts":[)" + appleTrack +
        R"(],"folderDeletes":["b","a"],"trackDeletes":["t9"]})"));
    const auto* d = delta->as<LibraryDelta>();
    ASSERT_NE(d, nullptr);
    // The ids are given as "b", "a" to show that the list keeps the order of the frame and is not
    // sorted.
    EXPECT_EQ(d->folderDeletes(), (std::vector<std::string>{"b", "a"}));
    ASSERT_EQ(d->trackUpserts().size(), 1u);
    // List elements are held through a pointer to the common track type, so the concrete class has
    // to be checked with a cast.
    EXPECT_NE(dynamic_cast<const AppleMusicTrack*>(d->trackUpserts()[0].get()), nullptr);
}

TEST(ServerMessages, StrictFailures)
{
    // Three error classes are told apart: format for a dispatch key naming nothing known, type for
    // a missing required key or a wrong JSON type, and value for a string outside a fixed set.
    enum class Fails { format, type, value };
    struct Case {
        const char* name;
        std::string text;
        Fails fails;
        const char* message; // exact text where the format is fixed
    };
    // Some rows turn on small differences. A null id fails in ack, where the key is required, and
    // 5.0 fails for protocolVersion, since a real is not taken as an integer even when whole. The
    // rounds_state row gives plain 1 for sortOrder and position, which must be accepted for the
    // read to reach the empty slot source and give the expected message.
    const Case cases[] = {
        {"unknown type", R"({"type":"room_gone"})", Fails::format, "Unknown ServerToClientMessage type: room_gone"},
        {"missing type", R"({"id":"m1"})", Fails::format, "Unknown ServerToClientMessage type: null"},
        {"null type", R"({"type":null})", Fails::format, "Unknown ServerToClientMessage type: null"},
        {"numeric type", R"({"type":5})", Fails::format, "Unknown ServerToClientMessage type: 5"},
        {"type in other case", R"({"type":"ACK","id":"m1"})", Fails::format, "Unknown ServerToClientMessage type: ACK"},
        {"frame that is no object", R"([{"type":"ack"}])", Fails::format, "Unknown ServerToClientMessage type: null"},
        {"welcome with a real protocol version",
         R"({"type":"welcome","user":{"id":"u1","displayName":"A"},"serverTime":1,"connectionId":"c","protocolVersion":5.0})", Fails::type,
         nullptr},
        {"welcome without user", R"({"type":"welcome","serverTime":1,"connectionId":"c"})", Fails::type, nullptr},
        {"ack with a null id", R"({"type":"ack","id":null})", Fails::type, nullptr},
        {"error without message", R"({"type":"error","id":"m1","code":"x"})", Fails::type, nullptr},
        {"error with a numeric id", R"({"type":"error","id":3,"code":"x","message":"y"})", Fails::type, nullptr},
        {"library_delta without folderDeletes",
         R"({"type":"library_delta","userId":"u1","folderUpserts":[],"trackUpserts":[],"trackDeletes":[]})", Fails::type, nullptr},
        {"library_delta with a numeric id",
         R"({"type":"library_delta","userId":"u1","folderUpserts":[],"trackUpserts":[],"folderDeletes":[1],"trackDeletes":[]})",
         Fails::type, nullptr},
        {"room_exit with an unknown reason", R"({"type":"room_exit","roomId":"r1","reason":"kicked"})", Fails::value, nullptr},
        {"presence with a kind in other case", R"({"type":"presence","roomId":"r1","kind":"Joined","member":)" + member + "}",
         Fails::value, nullptr},
        {"state_patch with an array patch", R"({"type":"state_patch","roomId":"r1","patch":[]})", Fails::type, nullptr},
        {"state_patch without patch", R"({"type":"state_patch","roomId":"r1"})", Fails::type, nullptr},
        {"room_list with a non-object room", R"({"type":"room_list","rooms":["r1"]})", Fails::type, nullptr},
        {"library_state with a song of no known source",
         R"({"type":"library_state","library":{"userId":"u1","folders":[],"tracks":[{"source":"vimeo","id":"t"}]}})", Fails::format,
         "Unknown Track source: vimeo"},
        {"rounds_state with a slot source of no kind",
         R"({"type":"rounds_state","rounds":[{"id":"r","userId":"u","name":"n","sortOrder":1,"slots":[{"id":"s","templateId":"r",)"
         R"("position":1,"label":"W","breakAfterMs":0,"source":{},"createdAt":1}],"createdAt":1,"updatedAt":1}]})",
         Fails::format, "Unknown RoundSlotSource kind: null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Parsed outside the try block because these texts are all well-formed JSON. The failure
        // under test has to come from reading the message, not from the parser.
        const Json input = field::parse(c.text);
        try {
            // The result is dropped on purpose, as a row passes only when this call throws.
            ServerToClientMessage::fromJson(input);
            ADD_FAILURE() << "read succeeded";
        } catch (const FormatError& error) {
            // Each handler compares the row's expected class with its own, so a wrong error class
            // is reported along with the error's text. An exception of some other type leaves the
            // loop and fails the whole test.
            EXPECT_EQ(c.fails, Fails::format) << error.what();
            if (c.message) {
                // Compares the characters, where a plain equality check on two C strings would
                // compare their addresses.
                EXPECT_STREQ(error.what(), c.message);
            }
        } catch (const TypeError& error) {
            EXPECT_EQ(c.fails, Fails::type) << error.what();
        } catch (const ValueError& error) {
            EXPECT_EQ(c.fails, Fails::value) << error.what();
        }
    }
}
