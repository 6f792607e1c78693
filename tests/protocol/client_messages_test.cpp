// The written form of every client message: envelope, key order, optional keys, fresh ids.
#include "protocol/protocol.h"
#include "protocol/uuid.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <regex>
#include <set>
#include <string>

namespace client_messages_test { // a batched build compiles this file with others

using namespace fc::protocol;

namespace {

using Build = std::function<std::unique_ptr<ClientToServerMessage>()>;

// Turns a message type and its constructor arguments into a recipe that can be run later. The
// closure keeps its own copies of the arguments and constructs a new M from them on each call, so
// the same recipe run twice gives two separate messages. The lambda is not mutable, so M's
// constructor receives the stored arguments as const and must accept them that way. With no
// arguments, as in make<Ping>(), it simply calls M's default constructor.
template <class M, class... Args>
Build make(Args... args)
{
    // Captured by value because the parameters are gone once make returns, while the closure runs
    // much later, inside a test. The new pointer is wrapped as the base type so that every kind
    // fits the one Build signature.
    return [=] { return std::unique_ptr<ClientToServerMessage>(new M(args...)); };
}

// Accepts just the lower-case, hyphenated form. The third group must start with 4, the version
// digit, and the fourth with 8, 9, a or b, the four hex digits whose top two bits are 10. So
// "...-4c1e-9f02-..." passes, while "...-1c1e-9f02-..." and "...-4c1e-cf02-..." fail.
bool isUuidV4(const std::string& text)
{
    // Static, so the pattern is compiled on the first call and reused; the Uuid test below alone
    // calls this 2000 times.
    static const std::regex pattern("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    return std::regex_match(text, pattern);
}

// Searches depth first and stops at the first null, so a null buried in a nested record, such as a
// pool track inside queue_add_random, is found just like one at the top.
bool containsNull(const Json& value)
{
    // The value itself is tested before its children, which is also what ends the recursion for a
    // null element.
    if (value.is_null())
        return true;
    // True for arrays and objects alike; a text, number or flag has nothing to descend into and
    // falls through to false.
    if (value.is_structured()) {
        // Iterating an object this way yields its values, not its keys, so one loop serves both
        // kinds of container.
        for (const auto& element : value) {
            if (containsNull(element))
                return true;
        }
    }
    return false;
}

// Sets no kind, yet the hello texts below expect "kind":"desktop" between id and os: the record
// supplies that key itself, and these tests would notice if it stopped.
Device device()
{
    return Device({.id = "dev-1", .os = "macos-14.5", .appVersion = "1.2.0+7"});
}

// Pairs a recipe with the exact text its message must produce. The name is used just for the
// failure trace, so it can describe a variant ("queue_add at the end") and need not equal the wire
// type.
struct GoldenCase {
    const char* name;
    // Run inside the test and not when the table is initialised, so the table holds no messages
    // and no ids.
    Build build;
    // Compared as a whole string, so key order and number form both count: a speedMultiplier of
    // 1.0 has to appear as 1.0, not 1.
    const char* text; // "ID" stands for the message's own id
};

// Where a kind has optional keys, a full case and a sparse one show which keys disappear. An unset
// optional leaves no key, but a set one is written even when it looks empty: fillerTrackId ""
// stays as "", fillerSameSong false stays as false, and toIndex 0 stays as 0. The clear flags
// differ, since set_queue_item_fade with none of them raised writes just its itemId. When adding a
// field, put its key in the text at the place where the writer emits it.
const GoldenCase goldenCases[] = {
    {"client_info", make<ClientInfo>(ClientInfo::Fields{.appVersion = "0.0.1"}),
     R"({"type":"client_info","id":"ID","protocolVersion":5,"appVersion":"0.0.1"})"},
    {"hello with token",
     make<Hello>(Hello::Fields{.device = device(), .credentials = HelloAuth({.sessionToken = "tok"}), .resumeConnId = "c0"}),
     R"({"type":"hello","id":"ID","device":{"id":"dev-1","kind":"desktop","os":"macos-14.5","appVersion":"1.2.0+7"},)"
     R"("auth":{"sessionToken":"tok"},"resumeConnId":"c0"})"},
    {"hello for development",
     make<Hello>(Hello::Fields{.device = device(), .credentials = HelloDevAuth({.fakeUserId = "u1", .displayName = "Ann"})}),
     R"({"type":"hello","id":"ID","device":{"id":"dev-1","kind":"desktop","os":"macos-14.5","appVersion":"1.2.0+7"},)"
     R"("devAuth":{"fakeUserId":"u1","displayName":"Ann"}})"},
    {"ping", make<Ping>(), R"({"type":"ping","id":"ID"})"},
    {"create_room", make<CreateRoom>(CreateRoom::Fields{.name = "Friday"}), R"({"type":"create_room","id":"ID","name":"Friday"})"},
    {"join_room", make<JoinRoom>(JoinRoom::Fields{.roomId = "ABC123"}), R"({"type":"join_room","id":"ID","roomId":"ABC123"})"},
    {"leave_room", make<LeaveRoom>(), R"({"type":"leave_room","id":"ID"})"},
    {"disconnect_member", make<DisconnectMember>(DisconnectMember::Fields{.connId = "c9"}),
     R"({"type":"disconnect_member","id":"ID","connId":"c9"})"},
    {"disconnect_others", make<DisconnectOthers>(), R"({"type":"disconnect_others","id":"ID"})"},
    {"close_room", make<CloseRoom>(), R"({"type":"close_room","id":"ID"})"},
    {"promote_master", make<PromoteMaster>(PromoteMaster::Fields{.deviceId = "dev-2"}),
     R"({"type":"promote_master","id":"ID","deviceId":"dev-2"})"},
    {"queue_add", make<QueueAdd>(QueueAdd::Fields{.trackId = "t1", .afterItemId = "q1"}),
     R"({"type":"queue_add","id":"ID","trackId":"t1","afterItemId":"q1"})"},
    {"queue_add at the end", make<QueueAdd>(QueueAdd::Fields{.trackId = "t1"}), R"({"type":"queue_add","id":"ID","trackId":"t1"})"},
    {"queue_add_random from a pool",
     make<QueueAddRandom>(QueueAddRandom::Fields{
         .kind = QueueAddRandomKind::trackPool,
         .pool = PtrList<RandomPoolTrack>{std::make_shared<const RandomPoolTrack>(RandomPoolTrack(
                                              {.source = RandomPoolTrackSource::appleMusic, .ref = "us:123", .title = "Tango"})),
                                          std::make_shared<const RandomPoolTrack>(RandomPoolTrack(
                                              {.source = RandomPoolTrackSource::youtube, .ref = "v9", .title = "Waltz", .durationMs = 180000}))},
         .label = "Mix",
         .afterItemId = "q2"}),
     R"({"type":"queue_add_random","id":"ID","kind":"trackPool","pool":[)"
     R"({"source":"appleMusic","ref":"us:123","title":"Tango"},{"source":"youtube","ref":"v9","title":"Waltz","durationMs":180000}],)"
     R"("label":"Mix","afterItemId":"q2"})"},
    {"queue_add_random from a shared folder",
     make<QueueAddRandom>(QueueAddRandom::Fields{.kind = QueueAddRandomKind::folder, .folderId = "f1", .ownerId = "u2"}),
     R"({"type":"queue_add_random","id":"ID","kind":"folder","folderId":"f1","ownerId":"u2"})"},
    {"queue_add_random from a playlist",
     make<QueueAddRandom>(QueueAddRandom::Fields{.kind = QueueAddRandomKind::playlist, .playlistId = "p1"}),
     R"({"type":"queue_add_random","id":"ID","kind":"playlist","playlistId":"p1"})"},
    {"queue_reroll_random", make<QueueRerollRandom>(QueueRerollRandom::Fields{.itemId = "q3"}),
     R"({"type":"queue_reroll_random","id":"ID","itemId":"q3"})"},
    {"queue_reshuffle_round", make<QueueReshuffleRound>(QueueReshuffleRound::Fields{.roundInstanceId = "r1"}),
     R"({"type":"queue_reshuffle_round","id":"ID","roundInstanceId":"r1"})"},
    {"queue_update_round", make<QueueUpdateRound>(QueueUpdateRound::Fields{.roundInstanceId = "r1", .breakMs = 5000, .musicMs = 90000}),
     R"({"type":"queue_update_round","id":"ID","roundInstanceId":"r1","breakMs":5000,"musicMs":90000})"},
    {"queue_remove", make<QueueRemove>(QueueRemove::Fields{.itemId = "q4"}), R"({"type":"queue_remove","id":"ID","itemId":"q4"})"},
    {"queue_clear", make<QueueClear>(), R"({"type":"queue_clear","id":"ID"})"},
    {"queue_remove_round", make<QueueRemoveRound>(QueueRemoveRound::Fields{.roundInstanceId = "r2"}),
     R"({"type":"queue_remove_round","id":"ID","roundInstanceId":"r2"})"},
    {"queue_remove_social", make<QueueRemoveSocial>(QueueRemoveSocial::Fields{.socialInstanceId = "s1"}),
     R"({"type":"queue_remove_social","id":"ID","socialInstanceId":"s1"})"},
    {"social_stop removing upcoming", make<SocialStop>(SocialStop::Fields{.removeUpcoming = true}),
     R"({"type":"social_stop","id":"ID","removeUpcoming":true})"},
    {"social_stop alone", make<SocialStop>(SocialStop::Fields{}), R"({"type":"social_stop","id":"ID"})"},
    {"queue_remove_heat", make<QueueRemoveHeat>(QueueRemoveHeat::Fields{.heatInstanceId = "h1"}),
     R"({"type":"queue_remove_heat","id":"ID","heatInstanceId":"h1"})"},
    {"queue_reorder", make<QueueReorder>(QueueReorder::Fields{.itemId = "q5", .toIndex = 0}),
     R"({"type":"queue_reorder","id":"ID","itemId":"q5","toIndex":0})"},
    {"queue_select", make<QueueSelect>(QueueSelect::Fields{.itemId = "q6"}), R"({"type":"queue_select","id":"ID","itemId":"q6"})"},
    {"queue_add_spacer",
     make<QueueAddSpacer>(QueueAddSpacer::Fields{.durationMs = 15000, .mode = SpacerMode::clap, .afterItemId = "q6"}),
     R"({"type":"queue_add_spacer","id":"ID","durationMs":15000,"mode":"clap","afterItemId":"q6"})"},
    {"queue_add_spacer alone", make<QueueAddSpacer>(QueueAddSpacer::Fields{}), R"({"type":"queue_add_spacer","id":"ID"})"},
    {"set_queue_defaults",
     make<SetQueueDefaults>(SetQueueDefaults::Fields{.fadeStartAtMs = 120000,
                                                     .fadeDurationMs = 8000,
                                                     .defaultSpacerMs = 10000,
                                                     .fillerTrackId = "t2",
                                                     .fillerPlaylistId = "p2",
                                                     .fillerFolderId = "f2",
                                                     .fillerSameSong = false,
                                                     .fillerVolumePercent = 40}),
     R"({"type":"set_queue_defaults","id":"ID","fadeStartAtMs":120000,"fadeDurationMs":8000,"defaultSpacerMs":10000,)"
     R"("fillerTrackId":"t2","fillerPlaylistId":"p2","fillerFolderId":"f2","fillerSameSong":false,"fillerVolumePercent":40})"},
    {"set_queue_defaults clearing the filler song", make<SetQueueDefaults>(SetQueueDefaults::Fields{.fillerTrackId = ""}),
     R"({"type":"set_queue_defaults","id":"ID","fillerTrackId":""})"},
    {"set_queue_item_speed", make<SetQueueItemSpeed>(SetQueueItemSpeed::Fields{.itemId = "q7", .speedMultiplier = 1.0}),
     R"({"type":"set_queue_item_speed","id":"ID","itemId":"q7","speedMultiplier":1.0})"},
    {"set_queue_item_fade",
     make<SetQueueItemFade>(SetQueueItemFade::Fields{
         .itemId = "q8", .fadeStartAtMs = 60000, .fadeDurationMs = 3000, .clearFadeStart = true, .clearFadeDuration = true}),
     R"({"type":"set_queue_item_fade","id":"ID","itemId":"q8","fadeStartAtMs":60000,"fadeDurationMs":3000,)"
     R"("clearFadeStart":true,"clearFadeDuration":true})"},
    {"set_queue_item_fade with false clears", make<SetQueueItemFade>(SetQueueItemFade::Fields{.itemId = "q8"}),
     R"({"type":"set_queue_item_fade","id":"ID","itemId":"q8"})"},
    {"set_queue_item_spacer",
     make<SetQueueItemSpacer>(SetQueueItemSpacer::Fields{.itemId = "q9",
                                                         .durationMs = 20000,
                                                         .fillerTrackId = "t3",
                                                         .fillerPlaylistId = "p3",
                                                         .fillerFolderId = "f3",
                                                         .clearFillerTrack = true,
                                                         .clearFillerPlaylist = true,
                                                         .clearFillerFolder = true,
                                                         .fillerSameSong = true,
                                                         .fillerVolumePercent = 55,
                                                         .clearFillerVolume = true,
                                                         .mode = SpacerMode::filler,
                                                         .countInBeeps = 4}),
     R"({"type":"set_queue_item_spacer","id":"ID","itemId":"q9","durationMs":20000,"fillerTrackId":"t3",)"
     R"("fillerPlaylistId":"p3","fillerFolderId":"f3","clearFillerTrack":true,"clearFillerPlaylist":true,)"
     R"("clearFillerFolder":true,"fillerSameSong":true,"fillerVolumePercent":55,"clearFillerVolume":true,)"
     R"("mode":"filler","countInBeeps":4})"},
    {"set_playback_mode", make<SetPlaybackMode>(SetPlaybackMode::Fields{.mode = PlaybackMode::play_all_repeat_last}),
     R"({"type":"set_playback_mode","id":"ID","mode":"play_all_repeat_last"})"},
    {"set_playing", make<SetPlaying>(SetPlaying::Fields{.playing = false}), R"({"type":"set_playing","id":"ID","playing":false})"},
    {"playback_play", make<PlaybackPlay>(), R"({"type":"playback_play","id":"ID"})"},
    {"playback_pause", make<PlaybackPause>(), R"({"type":"playback_pause","id":"ID"})"},
    {"playback_seek", make<PlaybackSeek>(PlaybackSeek::Fields{.positionMs = 42000}),
     R"({"type":"playback_seek","id":"ID","positionMs":42000})"},
    {"playback_next", make<PlaybackNext>(), R"({"type":"playback_next","id":"ID"})"},
    {"playback_state_push",
     make<PlaybackStatePush>(PlaybackStatePush::Fields{.playing = true,
                                                       .positionMs = 1500,
                                                       .durationMs = 200000,
                                                       .error = "boom",
                                                       .stalled = true,
                                                       .degraded = "youtube_bridge_offline",
                                                       .loading = true,
                                                       .itemId = "q1"}),
     R"({"type":"playback_state_push","id":"ID","playing":true,"positionMs":1500,"durationMs":200000,"error":"boom",)"
     R"("stalled":true,"degraded":"youtube_bridge_offline","loading":true,"itemId":"q1"})"},
    {"playback_state_push minimal", make<PlaybackStatePush>(PlaybackStatePush::Fields{.playing = false, .positionMs = 0}),
     R"({"type":"playback_state_push","id":"ID","playing":false,"positionMs":0})"},
};

} // namespace

// Runs each recipe once, checks the envelope on the real id, then swaps that id for the
// placeholder and compares the whole text. The order matters: after the swap the generated id can
// no longer be checked in the JSON.
TEST(ClientMessages, GoldenTextForEveryKind)
{
    // Lives outside the loop so that ids are compared across all kinds, not just within one.
    std::set<std::string> ids;
    for (const auto& c : goldenCases) {
        SCOPED_TRACE(c.name);
        const auto message = c.build();
        // Not const, because the id is overwritten further down; the message keeps its own id
        // regardless.
        Json json = message->toJson();

        // Fatal on purpose: the iterator below reads two entries, and with fewer it would run past
        // the end. A failure here ends the whole test, so later cases are not tried.
        ASSERT_GE(json.size(), 2u);
        // The iterator follows the order in which keys were written, which is what lets the first
        // two positions be checked for type and id.
        auto key = json.begin();
        EXPECT_EQ(key.key(), "type");
        EXPECT_EQ(key.value(), std::string(message->type()));
        ++key;
        EXPECT_EQ(key.key(), "id");
        EXPECT_EQ(key.value(), message->id());
        EXPECT_TRUE(isUuidV4(message->id())) << message->id();
        // insert reports false in second when the id is already in the set, so a repeat is caught
        // at the case that reuses it.
        EXPECT_TRUE(ids.insert(message->id()).second) << "id reused: " << message->id();
        // An absent optional has to be left out altogether; "afterItemId":null would fail here.
        EXPECT_FALSE(containsNull(json));

        // Assigning to an existing key replaces its value in place, so id stays second. A ping
        // goes from {"type":"ping","id":"<uuid>"} to {"type":"ping","id":"ID"}, which is the form
        // the table holds.
        json["id"] = "ID";
        EXPECT_EQ(field::dump(json), c.text);
    }
}

// Guards both sides of the id rule: it must differ between messages, and must not be generated
// anew each time a message is written.
TEST(ClientMessages, IdIsFixedAtConstructionAndFreshPerMessage)
{
    // Both messages carry the same position, so an id derived from the contents would come out
    // equal and fail the first check.
    const PlaybackSeek first({.positionMs = 1});
    const PlaybackSeek second({.positionMs = 1});
    EXPECT_NE(first.id(), second.id());
    // Each toJson call builds its own JSON, so the pair of checks compares two separate writes
    // with the one stored id.
    EXPECT_EQ(first.toJson()["id"], first.id());
    EXPECT_EQ(first.toJson()["id"], first.id()) << "writing again keeps the id";
}

// Edits to a returned JSON value must not reach the message or show up in a later write.
TEST(ClientMessages, WriterReturnsAFreshObject)
{
    // A pool is used because its tracks are held through shared pointers to const records, which
    // gives the message a nested level to protect as well as its own keys.
    const QueueAddRandom message({.kind = QueueAddRandomKind::trackPool,
                                  .pool = PtrList<RandomPoolTrack>{std::make_shared<const RandomPoolTrack>(
                                      RandomPoolTrack({.source = RandomPoolTrackSource::spotify, .ref = "s1", .title = "Jive"}))}});
    // Kept as text, so the reference cannot change along with any JSON value edited afterwards.
    const std::string before = field::dump(message.toJson());
    Json changed = message.toJson();
    // One edit goes deep into the nested track and the next adds a key at the top, so both levels
    // are covered.
    changed["pool"][0]["title"] = "changed";
    changed["extra"] = 1;
    EXPECT_EQ(field::dump(message.toJson()), before);
}

// Builds one hello for each credential type and checks the choice twice: through the accessors,
// where the unused one returns null, and in the JSON, where its key is missing.
TEST(ClientMessages, HelloCarriesExactlyOneCredentialAndADesktopDevice)
{
    const Hello token({.device = device(), .credentials = HelloAuth({.sessionToken = "tok"})});
    const Hello dev({.device = device(), .credentials = HelloDevAuth({.fakeUserId = "u1", .displayName = "Ann"})});
    // The accessor matching the credential must be non-null and the other null; the dev message
    // below is checked the opposite way round.
    ASSERT_NE(token.auth(), nullptr);
    EXPECT_EQ(token.devAuth(), nullptr);
    EXPECT_EQ(dev.auth(), nullptr);
    ASSERT_NE(dev.devAuth(), nullptr);
    // Holds pointers, so the loop looks at the two messages themselves without copying them.
    for (const Hello* hello : {&token, &dev}) {
        const Json json = hello->toJson();
        // Unequal flags mean exactly one key is present: both present and both missing each fail.
        EXPECT_NE(json.contains("auth"), json.contains("devAuth"));
        // On a const value, [] needs the key to exist and cannot add it; device is set in both
        // messages.
        EXPECT_EQ(json["device"]["kind"], "desktop");
        // Neither message sets resumeConnId, so the key must be missing, not null or empty.
        EXPECT_FALSE(json.contains("resumeConnId"));
    }
}

// Tests the generator directly, without a message around it; the set holds every id made so far,
// so each new one is compared with all before it.
TEST(Uuid, VersionFourFormatAndNoRepeats)
{
    std::set<std::string> seen;
    for (int i = 0; i < 2000; ++i) {
        const std::string id = makeUuidV4();
        // Fatal, so a broken generator stops at the first bad id instead of reporting up to 2000
        // failures.
        ASSERT_TRUE(isUuidV4(id)) << id;
        ASSERT_TRUE(seen.insert(id).second) << "repeated " << id;
    }
}
} // namespace client_messages_test
