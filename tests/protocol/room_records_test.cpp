// The room, member and queue records: exact round trips, absent keys, strict reading.
#include "fixtures/record_checks.h"
#include "fixtures/room_fixture.h"

#include "protocol/room.h"
#include "protocol/track.h"

#include <gtest/gtest.h>

#include <memory>

using namespace fc::protocol;
using namespace fc::protocol::test;

namespace {

// Wraps Fields in the shared, immutable record that the parent records hold. T is named by the
// caller and not deduced, so the argument has a known type and can be a braced list of named
// fields, which std::make_shared could not take directly. A pointer to an UploadTrack or another
// song class then converts by itself to the type of the track field.
template <class T>
Ptr<T> make(typename T::Fields fields)
{
    // Moves the Fields on, so the texts and lists built for the call are not copied at this step.
    return std::make_shared<const T>(std::move(fields));
}

// The fixture parsed once, on first use, and shared by the tests below. It is const, so a test
// that wants to alter the room has to work on its own copy.
const Json& fullRoom()
{
    static const Json json = field::parse(kFullRoom);
    return json;
}

} // namespace

TEST(RoomRecords, FullRoomRoundTripsToIdenticalText)
{
    const Room room = Room::fromJson(fullRoom());
    // The text is written once from the fixture and then once more from its own output: the second
    // pass shows that nothing shifts when the result is read again.
    const std::string written = text(room.toJson());
    // Both sides are written from parsed values, so spaces and line breaks in the fixture source
    // have no effect.
    EXPECT_EQ(written, text(fullRoom()));
    EXPECT_EQ(text(Room::fromJson(field::parse(written)).toJson()), written);

    // Each song keeps its kind, and the break keeps the song it carries.
    ASSERT_EQ(room.queue().size(), 5u);
    // The written text alone would not prove which class each song was read into; the casts do,
    // one for each song source. The source key of the song makes that choice, as the failures in
    // StrictReading show.
    EXPECT_TRUE(std::dynamic_pointer_cast<const UploadTrack>(room.queue()[0]->track()));
    EXPECT_TRUE(std::dynamic_pointer_cast<const SpotifyTrack>(room.queue()[1]->track()));
    EXPECT_TRUE(std::dynamic_pointer_cast<const YouTubeTrack>(room.queue()[2]->track()));
    EXPECT_TRUE(std::dynamic_pointer_cast<const AppleMusicTrack>(room.queue()[3]->track()));
    // The item kind does not decide which keys are kept: this spacer has both a spacer record and
    // a song, and both are read.
    EXPECT_EQ(room.queue()[4]->kind(), QueueItemKind::spacer);
    ASSERT_TRUE(room.queue()[4]->track() && room.queue()[4]->spacer());
    EXPECT_EQ(room.queue()[4]->track()->title(), "Stray");
}

// Built field by field, the room writes exactly the fixture: each field lands under its own key.
TEST(RoomRecords, BuiltRoomWritesTheFixture)
{
    // The first item sets the round, heat, social, filler and random source fields together, the
    // next three bring the other song classes, and the last is a spacer whose song has only some
    // of its keys. Values that could be mixed up differ, such as joinedAt ending in 100 and
    // lastSeenAt in 200. Of the two colorSeed values, 4283215696 is above the 32-bit signed
    // maximum of 2147483647 and -12 is below zero, so the field needs a signed type wider than 32
    // bits.
    const Room room({
        .id = "room-1",
        .joinCode = "K7QF2M",
        .name = "Friday floor",
        .hostUserId = "user-ana",
        .masterDeviceId = "device-ana",
        .masterConnId = "conn-ana",
        .createdAt = 1700000000000,
        .members =
            {
                make<Member>({.userId = "user-ana", .displayName = "Ana", .connId = "conn-ana", .deviceId = "device-ana",
                              .deviceKind = DeviceKind::desktop, .joinedAt = 1700000000100, .isMaster = true,
                              .online = true, .lastSeenAt = 1700000000200,
                              .libraryShareLevel = MemberLibraryShareLevel::write,
                              .pictureUrl = "https://pics.test/ana.png", .colorSeed = 4283215696}),
                make<Member>({.userId = "user-ben", .displayName = "Ben", .connId = "conn-ben", .deviceId = "device-ben",
                              .deviceKind = DeviceKind::phone, .joinedAt = 1700000000300, .isMaster = false,
                              .online = false, .lastSeenAt = 1700000000400,
                              .libraryShareLevel = MemberLibraryShareLevel::none,
                              .pictureUrl = "https://pics.test/ben.png", .colorSeed = -12}),
            },
        .queue =
            {
                make<QueueItem>({
                    .id = "item-1",
                    .addedByUserId = "user-ana",
                    .addedAt = 1700000001000,
                    .kind = QueueItemKind::track,
                    .track = make<UploadTrack>({.id = "song-up", .userId = "user-ana", .folderId = "folder-waltz",
                                                .sortOrder = 2.5, .blobSha = "9f86d081884c7d65", .title = "Moon Waltz",
                                                .artist = "Orquesta Uno", .durationMs = 181000, .detectedBpm = 87.5,
                                                .manualBpm = 86.0, .targetBpm = 84.25,
                                                .coverUrl = "https://covers.test/up.jpg", .createdAt = 1690000000000}),
                    .speedMultiplier = 1.25,
                    .fadeStartAtMs = 90000,
                    .fadeDurationMs = 5000,
                    .fadeInMs = 800,
                    .fillerTrackId = "song-filler",
                    .fillerPlaylistId = "playlist-filler",
                    .fillerFolderId = "folder-filler",
                    .fillerSameSong = true,
                    .fillerVolumePercent = 35,
                    .roundInstanceId = "round-run-1",
                    .roundLabel = "Waltz",
                    .roundName = "Standard final",
                    .folderName = "Waltzes",
                    .heatInstanceId = "heat-run-1",
                    .heatName = "Heat 3",
                    .socialInstanceId = "social-run-1",
                    .socialName = "Saturday social",
                    .socialLabel = "Slow waltz",
                    .socialSlotId = "social-slot-4",
                    .randomSource = make<QueueRandomSource>({
                        .kind = QueueRandomSourceKind::trackPool,
                        .folderId = "folder-pool",
                        .playlistId = "playlist-pool",
                        .pool = PtrList<RandomPoolTrack>{
                            make<RandomPoolTrack>({.source = RandomPoolTrackSource::spotify,
                                                   .ref = "spotify:track:4uLU6hMCjMI75M1A2tKUQC", .title = "Pool one",
                                                   .artist = "Pool artist", .durationMs = 200000,
                                                   .coverUrl = "https://covers.test/p1.jpg"}),
                            make<RandomPoolTrack>({.source = RandomPoolTrackSource::appleMusic, .ref = "us:1440857781",
                                                   .title = "Pool two", .artist = "Pool artist two",
                                                   .durationMs = 210000, .coverUrl = "https://covers.test/p2.jpg"}),
                        },
                        .ownerId = "user-ben",
                        .label = "Latin pool",
                        .targetBpm = 120.0,
                    }),
                }),
                make<QueueItem>({
                    .id = "item-2",
                    .addedByUserId = "user-ben",
                    .addedAt = 1700000002000,
                    .kind = QueueItemKind::track,
                    .track = make<SpotifyTrack>({.id = "song-sp", .userId = "user-ben", .folderId = "folder-cha",
                                                 .sortOrder = 1.0, .spotifyUri = "spotify:track:0VjIjW4GlUZAMYd2vXMi3b",
                                                 .title = "Cha Night", .artist = "Cuba Beat", .durationMs = 200500,
                                                 .detectedBpm = 120.0, .manualBpm = 122.5, .targetBpm = 124.0,
                                                 .coverUrl = "https://covers.test/sp.jpg", .createdAt = 1690000001000}),
                    .speedMultiplier = 0.9,
                }),
                make<QueueItem>({
                    .id = "item-3",
                    .addedByUserId = "user-ana",
                    .addedAt = 1700000003000,
                    .kind = QueueItemKind::track,
                    .track = make<YouTubeTrack>({.id = "song-yt", .userId = "user-ana", .folderId = "folder-tango",
                                                 .sortOrder = 3.75, .youtubeVideoId = "dQw4w9WgXcQ", .title = "Tango Rain",
                                                 .artist = "Banda Sur", .durationMs = 190250, .detectedBpm = 66.0,
                                                 .manualBpm = 64.0, .targetBpm = 65.5,
                                                 .coverUrl = "https://covers.test/yt.jpg", .createdAt = 1690000002000}),
                }),
                make<QueueItem>({
                    .id = "item-4",
                    .addedByUserId = "user-ben",
                    .addedAt = 1700000004000,
                    .kind = QueueItemKind::track,
                    .track = make<AppleMusicTrack>({.id = "song-am", .userId = "user-ben", .folderId = "folder-rumba",
                                                    .sortOrder = 0.5, .appleMusicSongId = "1440857781",
                                                    .storefront = "us", .title = "Rumba Sol", .artist = "Trio Luz",
                                                    .durationMs = 175000, .detectedBpm = 100.0, .manualBpm = 102.0,
                                                    .targetBpm = 98.5, .coverUrl = "https://covers.test/am.jpg",
                                                    .createdAt = 1690000003000}),
                }),
                make<QueueItem>({
                    .id = "item-5",
                    .addedByUserId = "user-ana",
                    .addedAt = 1700000005000,
                    .kind = QueueItemKind::spacer,
                    .track = make<UploadTrack>({.id = "song-stray", .userId = "user-ana", .sortOrder = 7.0,
                                                .blobSha = "e3b0c44298fc1c14", .title = "Stray",
                                                .createdAt = 1690000004000}),
                    .spacer = make<QueueItemSpacer>({.durationMs = 15000, .mode = SpacerMode::clap, .countInBeeps = 4}),
                }),
            },
        .activeItemId = "item-2",
        .playbackMode = PlaybackMode::play_all_repeat_last,
        .playing = true,
        .queueDefaults = make<QueueDefaults>({.fadeStartAtMs = 95000, .fadeDurationMs = 4000, .fadeInMs = 500,
                                              .defaultSpacerMs = 20000, .fillerTrackId = "song-default-filler",
                                              .fillerPlaylistId = "playlist-default-filler",
                                              .fillerFolderId = "folder-default-filler", .fillerSameSong = false,
                                              .fillerVolumePercent = 40}),
        .activeSocial = make<ActiveSocial>({.instanceId = "social-run-1", .templateId = "social-template-9",
                                            .name = "Saturday social", .startedByUserId = "user-ana",
                                            .startedAt = 1700000000500}),
        .revision = 42,
        .incarnation = "srv-boot-7",
        .masterReconnecting = false,
    });
    // A key added to Room or to a record inside it has to be set both above and in the fixture.
    // Setting it in only one of them fails this comparison; leaving it out of both goes unnoticed.
    EXPECT_EQ(text(room.toJson()), text(fullRoom()));
}

TEST(RoomRecords, EachKeyIsNullableExactlyWhenOptional)
{
    // Null has to be taken where a key may be absent and refused where it may not, as with null
    // for members in StrictReading. A field that changes between required and optional therefore
    // shows up here.
    expectEachKeyNullableExactlyWhenOptional(fullRoom(), "Room", readWrite<Room>);
}

TEST(RoomRecords, OptionalKeysSetToNullAreLeftOutOnWrite)
{
    // Two passes are needed because nulling an optional record such as randomSource takes its
    // inner keys with it. With the records kept, the optional keys inside them, such as pool, are
    // tried themselves; with the records nulled, it is the outer key that must vanish.
    for (const bool keepNestedRecords : {true, false}) {
        SCOPED_TRACE(keepNestedRecords ? "optional records kept" : "optional records nulled");
        expectAllOptionalNullsDropped(fullRoom(), "Room", readWrite<Room>, keepNestedRecords);
    }
}

// Each patch changes one place in the full room and states the outcome: a class of failure, a
// written value, or a key that is gone. A fault deep inside a song or member fails the read of the
// whole room.
TEST(RoomRecords, StrictReading)
{
    // The third column is JSON text, so 5 and 5.0 stay distinct and a text value needs its own
    // quotes; nullptr there removes the key, while "null" sets it to null. The last column is the
    // text expected after Writes, or the message after FormatFails. At the integer limit,
    // 9223372036854775807 is read and written unchanged, and one more fails. That case needs a
    // range check of its own, since the JSON library parses it as an unsigned integer, whereas a
    // number below the int64 minimum is parsed as a real.
    const Patch patches[] = {
        {"integer given 5.0", "/createdAt", "5.0", Outcome::TypeFails},
        {"song integer given a real", "/queue/0/track/durationMs", "181000.0", Outcome::TypeFails},
        {"integer given text", "/queue/4/spacer/durationMs", "\"15000\"", Outcome::TypeFails},
        {"integer above int64 max", "/createdAt", "9223372036854775808", Outcome::TypeFails},
        {"integer below int64 min", "/revision", "-9223372036854775809", Outcome::TypeFails},
        {"integer at int64 max", "/revision", "9223372036854775807", Outcome::Writes, "9223372036854775807"},
        {"real given 5", "/queue/0/speedMultiplier", "5", Outcome::Writes, "5.0"},
        {"real given 1", "/queue/1/speedMultiplier", "1", Outcome::Writes, "1.0"},
        {"song real given an integer", "/queue/1/track/sortOrder", "3", Outcome::Writes, "3.0"},
        {"random source real given an integer", "/queue/0/randomSource/targetBpm", "96", Outcome::Writes, "96.0"},
        {"real given text", "/queue/0/track/detectedBpm", "\"87.5\"", Outcome::TypeFails},
        {"flag given 1", "/playing", "1", Outcome::TypeFails},
        {"flag given \"true\"", "/playing", "\"true\"", Outcome::TypeFails},
        {"optional flag given 0", "/members/0/online", "0", Outcome::TypeFails},
        {"enumeration differing in case", "/playbackMode", "\"Play_All\"", Outcome::ValueFails},
        {"device kind differing in case", "/members/1/deviceKind", "\"Phone\"", Outcome::ValueFails},
        {"device kind naming no value", "/members/1/deviceKind", "\"watch\"", Outcome::ValueFails},
        {"optional enumeration naming no value", "/queue/4/spacer/mode", "\"Clap\"", Outcome::ValueFails},
        {"enumeration given a number", "/playbackMode", "1", Outcome::TypeFails},
        {"text given a number", "/name", "7", Outcome::TypeFails},
        {"song without source", "/queue/0/track/source", nullptr, Outcome::FormatFails, "Unknown Track source: null"},
        {"song with null source", "/queue/2/track/source", "null", Outcome::FormatFails, "Unknown Track source: null"},
        {"song source naming no kind", "/queue/1/track/source", "\"soundcloud\"", Outcome::FormatFails,
         "Unknown Track source: soundcloud"},
        {"song source differing in case", "/queue/3/track/source", "\"applemusic\"", Outcome::FormatFails,
         "Unknown Track source: applemusic"},
        {"song source given a number", "/queue/1/track/source", "5", Outcome::FormatFails, "Unknown Track source: 5"},
        {"required list null", "/members", "null", Outcome::TypeFails},
        {"required list holding null", "/members/0", "null", Outcome::TypeFails},
        {"queue holding a text", "/queue/1", "\"item-2\"", Outcome::TypeFails},
        {"optional list holding null", "/queue/0/randomSource/pool/1", "null", Outcome::TypeFails},
        {"list given an object", "/queue", "{}", Outcome::TypeFails},
        {"empty members", "/members", "[]", Outcome::Writes, "[]"},
        {"empty queue", "/queue", "[]", Outcome::Writes, "[]"},
        {"empty pool", "/queue/0/randomSource/pool", "[]", Outcome::Writes, "[]"},
        {"record given an array", "/queueDefaults", "[]", Outcome::TypeFails},
        {"optional record given text", "/activeSocial", "\"social-run-1\"", Outcome::TypeFails},
        {"song given text", "/queue/0/track", "\"song-up\"", Outcome::TypeFails},
        {"extra key on the room", "/comment", R"({"a":[1,2.5]})", Outcome::Gone},
        {"extra key on a member", "/members/0/nickname", "\"A\"", Outcome::Gone},
        {"extra kind key on an uploaded song", "/queue/0/track/spotifyUri", "\"spotify:track:x\"", Outcome::Gone},
        {"extra key on a pool song", "/queue/0/randomSource/pool/0/isrc", "\"X1\"", Outcome::Gone},
    };
    // Rules the cases pin down: an empty list is written as [] and not dropped, even for the
    // optional pool, while [] in place of a record fails. Extra keys are accepted and left out on
    // write, including a spotifyUri on an uploaded song, which belongs to another song class.
    expectPatches(fullRoom(), readWrite<Room>, patches);
}

// A room hands out an independent JSON document, so a caller may edit it without reaching the
// room. The edits go to several depths, since a part shared between room and output would show
// only where it is touched.
TEST(RoomRecords, WriterOutputCanBeChangedFreely)
{
    const Room room = Room::fromJson(fullRoom());
    // Taken before the edits, as the reference for the final comparison.
    const std::string before = text(room.toJson());

    Json out = room.toJson();
    out["name"] = "Changed";
    out["members"][0]["displayName"] = "Changed";
    // Changes the list itself rather than one of its members, and leaves a value no Member could
    // be read from; the test never reads this output back, so that does no harm.
    out["members"].push_back(1);
    out["queue"][1]["track"]["title"] = "Changed";
    // Here erase takes a list position; for activeSocial below it takes a key.
    out["queue"][0]["randomSource"]["pool"].erase(0);
    out["queueDefaults"]["fadeInMs"] = 1;
    out["activeSocial"].erase("name");
    out["queue"].erase(4);

    // Two edited values are checked through the getters first, then the whole room through its
    // text, which also covers the edits not looked at one by one.
    EXPECT_EQ(room.members()[0]->displayName(), "Ana");
    EXPECT_EQ(room.queue()[1]->track()->title(), "Cha Night");
    EXPECT_EQ(text(room.toJson()), before);
}
