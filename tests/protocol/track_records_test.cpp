// Songs of four kinds, folders, libraries, playlists and account records: exact round trips,
// the kind dispatch on "source", absent keys and strict reading.
#include "fixtures/library_fixture.h"
#include "fixtures/record_checks.h"

#include "protocol/track.h"

#include <gtest/gtest.h>

#include <memory>
#include <typeindex>

namespace track_records_test { // a batched build compiles this file with others

using namespace fc::protocol;
using namespace fc::protocol::test;

namespace {

// T is named at the call and the parameter type follows from it, which lets callers pass a bare
// braced list of named fields. The record is created as const, so once shared between lists it
// cannot be changed through this pointer.
template <class T>
Ptr<T> make(typename T::Fields fields)
{
    return std::make_shared<const T>(std::move(fields));
}

// One row joins a record's name, its full JSON text and a function that reads that JSON into the
// record and writes it out again. The shared tests below need nothing else to handle a record
// type.
struct FixtureCase {
    const char* record;
    const char* json;
    ReadWrite readWrite;
};

// Folders and the song kinds have no row of their own, as they are covered inside Library, and
// playlist items inside Playlist. A record added here is picked up by the three table-driven tests
// that follow.
const FixtureCase kFixtures[] = {
    {"Library", kFullLibrary, readWrite<Library>},
    {"Playlist", kFullPlaylist, readWrite<Playlist>},
    {"User", kFullUser, readWrite<User>},
    {"RoomSummary", kFullRoomSummary, readWrite<RoomSummary>},
    {"LinkedAccount", kFullLinkedAccount, readWrite<LinkedAccount>},
};

} // namespace

TEST(TrackRecords, FullRecordsRoundTripToIdenticalText)
{
    for (const auto& c : kFixtures) {
        SCOPED_TRACE(c.record);
        // The fixture is parsed first and compared through text(), so its line breaks and
        // indentation do not matter, while key order and number form do.
        const Json json = field::parse(c.json);
        const Json written = c.readWrite(json);
        EXPECT_EQ(text(written), text(json));
        // Feeds the written form back in, which shows that the output is itself valid input and no
        // longer changes.
        EXPECT_EQ(text(c.readWrite(written)), text(json));
    }
}

// Ties the two halves of the rule together: a null must be accepted for an optional key and
// refused for a required one. The fixtures have to contain a key for it to be tried.
TEST(TrackRecords, EachKeyIsNullableExactlyWhenOptional)
{
    for (const auto& c : kFixtures) {
        SCOPED_TRACE(c.record);
        expectEachKeyNullableExactlyWhenOptional(field::parse(c.json), c.record, c.readWrite);
    }
}

TEST(TrackRecords, OptionalKeysSetToNullAreLeftOutOnWrite)
{
    for (const auto& c : kFixtures) {
        SCOPED_TRACE(c.record);
        // Null and absence are equal on reading, so the writer has a single form for both and
        // leaves the key out.
        expectAllOptionalNullsDropped(field::parse(c.json), c.record, c.readWrite, true);
    }
}

// Built field by field, each record writes exactly its fixture: each field lands under its own key.
TEST(TrackRecords, BuiltRecordsWriteTheFixtures)
{
    // Fields are set by name, and C++ requires such initialisers to follow declaration order, so
    // reordering a Fields struct breaks this code at compile time. The root folder names no
    // parentId but gives an empty cover list, which must be written as [] and not dropped. The
    // songs stand in sortOrder 4, 3, 1, 2, so a writer that sorted them would not match the
    // fixture.
    const Library library({
        .userId = "user-ana",
        .folders =
            {
                make<Folder>({.id = "folder-latin", .userId = "user-ana", .parentId = "folder-root", .name = "Latin",
                              .sortOrder = 1.5, .targetBpm = 120.0,
                              .previewCoverUrls = std::vector<std::string>{"https://covers.test/a.jpg",
                                                                           "https://covers.test/b.jpg"},
                              .lockedSource = FolderLockedSource::spotify,
                              .lockedPlaylistId = "37i9dQZF1DX10zKzsJ2jva", .syncedAt = 1700000000000,
                              .syncState = FolderSyncState::syncing, .artText = "LAT", .artHue = 210,
                              .artImageUrl = "https://art.test/latin.png", .artImageAi = true,
                              .artAi = FolderArtAi::pending, .createdAt = 1690000000000}),
                make<Folder>({.id = "folder-root", .userId = "user-ana", .name = "Ballroom", .sortOrder = 0.0,
                              .previewCoverUrls = std::vector<std::string>{}, .createdAt = 1690000000500}),
            },
        .tracks =
            {
                make<AppleMusicTrack>({.id = "song-am", .userId = "user-ana", .folderId = "folder-latin",
                                       .sortOrder = 4.0, .appleMusicSongId = "1440857781", .storefront = "de",
                                       .title = "Rumba Sol", .artist = "Trio Luz", .durationMs = 175000,
                                       .detectedBpm = 100.0, .manualBpm = 102.0, .targetBpm = 98.5,
                                       .coverUrl = "https://covers.test/am.jpg", .createdAt = 1690000003000}),
                make<YouTubeTrack>({.id = "song-yt", .userId = "user-ana", .sortOrder = 3.0,
                                    .youtubeVideoId = "dQw4w9WgXcQ", .title = "Tango Rain", .artist = "Banda Sur",
                                    .durationMs = 190250, .detectedBpm = 66.0, .manualBpm = 64.0, .targetBpm = 65.5,
                                    .coverUrl = "https://covers.test/yt.jpg", .createdAt = 1690000002000}),
                make<UploadTrack>({.id = "song-up", .userId = "user-ana", .folderId = "folder-root", .sortOrder = 1.0,
                                   .blobSha = "9f86d081884c7d65", .title = "Moon Waltz", .artist = "Orquesta Uno",
                                   .durationMs = 181000, .detectedBpm = 87.5, .manualBpm = 86.0, .targetBpm = 84.25,
                                   .coverUrl = "https://covers.test/up.jpg", .createdAt = 1690000000000}),
                make<SpotifyTrack>({.id = "song-sp", .userId = "user-ana", .folderId = "folder-latin", .sortOrder = 2.0,
                                    .spotifyUri = "spotify:track:0VjIjW4GlUZAMYd2vXMi3b", .title = "Cha Night",
                                    .artist = "Cuba Beat", .durationMs = 200500, .detectedBpm = 120.0,
                                    .manualBpm = 122.5, .targetBpm = 124.0, .coverUrl = "https://covers.test/sp.jpg",
                                    .createdAt = 1690000001000}),
            },
    });
    // Two fields swapped in both reader and writer would still round trip. Comparing a record
    // built by name with the fixture exposes such a swap.
    EXPECT_EQ(text(library.toJson()), text(field::parse(kFullLibrary)));

    // Each item embeds a whole song record and not just its id. The second one leaves out artist,
    // duration, tempos and cover, although the library above holds a fuller record with the same
    // id "song-up", so the two need not agree.
    const Playlist playlist({
        .id = "playlist-1",
        .userId = "user-ana",
        .name = "Warm-up",
        .sortOrder = 2.0,
        .items =
            {
                make<PlaylistItem>(
                    {.id = "pli-1", .playlistId = "playlist-1", .position = 1.0,
                     .track = make<SpotifyTrack>({.id = "song-sp", .userId = "user-ana", .sortOrder = 2.0,
                                                  .spotifyUri = "spotify:track:0VjIjW4GlUZAMYd2vXMi3b",
                                                  .title = "Cha Night", .artist = "Cuba Beat", .durationMs = 200500,
                                                  .detectedBpm = 120.0, .manualBpm = 122.5, .targetBpm = 124.0,
                                                  .coverUrl = "https://covers.test/sp.jpg", .createdAt = 1690000001000}),
                     .createdAt = 1700000001000}),
                make<PlaylistItem>(
                    {.id = "pli-2", .playlistId = "playlist-1", .position = 1.5,
                     .track = make<UploadTrack>({.id = "song-up", .userId = "user-ana", .folderId = "folder-root",
                                                 .sortOrder = 1.0, .blobSha = "9f86d081884c7d65", .title = "Moon Waltz",
                                                 .createdAt = 1690000000000}),
                     .createdAt = 1700000002000}),
            },
        .createdAt = 1700000000000,
        .updatedAt = 1700000003000,
    });
    EXPECT_EQ(text(playlist.toJson()), text(field::parse(kFullPlaylist)));

    // The colour seed 4283215696 is above 2147483647, the largest signed 32-bit value, so storing
    // it in a 32-bit int would change the number and fail the comparison.
    const User user({.id = "user-ana", .displayName = "Ana", .pictureUrl = "https://pics.test/ana.png",
                     .isAdmin = false, .colorSeed = 4283215696});
    EXPECT_EQ(text(user.toJson()), text(field::parse(kFullUser)));

    const RoomSummary summary(
        {.id = "room-1", .joinCode = "K7QF2M", .name = "Friday floor", .memberCount = 3, .createdAt = 1700000000000});
    EXPECT_EQ(text(summary.toJson()), text(field::parse(kFullRoomSummary)));

    // The missing scopes are not in alphabetical order, so the list has to be written in the order
    // it was given.
    const LinkedAccount account({.platform = LinkedAccountPlatform::appleMusic, .linked = true,
                                 .externalDisplayName = "ana@music", .linkedAt = 1695000000000,
                                 .scopes = "library-read playlist-read",
                                 .missingScopes = std::vector<std::string>{"playlist-modify", "library-modify"}});
    EXPECT_EQ(text(account.toJson()), text(field::parse(kFullLinkedAccount)));
}

// "source" picks the kind; the kind's writer puts "source" first and writes only its own keys.
TEST(TrackRecords, SourceSelectsTheKind)
{
    // Every kind key present, so each kind finds its own and leaves the others.
    const char* song = R"({"id":"s1","userId":"u1","sortOrder":1,"blobSha":"b1","spotifyUri":"spotify:track:1",
        "youtubeVideoId":"v1","appleMusicSongId":"a1","storefront":"us","title":"T","createdAt":5})";
    // The expected class is kept as std::type_index because std::type_info itself cannot be copied
    // into a table.
    struct Case {
        const char* source;
        std::type_index kind;
        const char* written;
    };
    // The input gives sortOrder as 1 and the expected texts have 1.0, so these rows also check
    // that an integer is widened to a real on reading. In each text the keys of the other three
    // kinds are gone.
    const Case cases[] = {
        {"upload", typeid(UploadTrack),
         R"({"source":"upload","id":"s1","userId":"u1","sortOrder":1.0,"blobSha":"b1","title":"T","createdAt":5})"},
        {"spotify", typeid(SpotifyTrack),
         R"({"source":"spotify","id":"s1","userId":"u1","sortOrder":1.0,"spotifyUri":"spotify:track:1","title":"T","createdAt":5})"},
        {"youtube", typeid(YouTubeTrack),
         R"({"source":"youtube","id":"s1","userId":"u1","sortOrder":1.0,"youtubeVideoId":"v1","title":"T","createdAt":5})"},
        {"appleMusic", typeid(AppleMusicTrack),
         R"({"source":"appleMusic","id":"s1","userId":"u1","sortOrder":1.0,"appleMusicSongId":"a1","storefront":"us","title":"T","createdAt":5})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        // Parsed anew for each row, so the source set for one kind does not carry over to the
        // next.
        Json json = field::parse(song);
        // The shared text has no "source", so this adds the key after the others. The expected
        // output still starts with it, which shows that the order comes from the writer and not
        // from the input.
        json["source"] = c.source;
        const Ptr<Track> track = Track::fromJson(json);
        // typeid looks up the real class only through a reference to the object; applied to the
        // pointer it would give the pointer's own type. The named reference also keeps a function
        // call out of the typeid expression.
        const Track& read = *track;
        EXPECT_EQ(std::type_index(typeid(read)), c.kind);
        EXPECT_EQ(track->source(), c.source);
        EXPECT_EQ(track->id(), "s1");
        EXPECT_EQ(track->sortOrder(), 1.0);
        // The input has no folderId, so the common part of the track must report it as absent.
        EXPECT_FALSE(track->folderId());
        EXPECT_EQ(text(track->toJson()), c.written);
    }
}

// Only Track::fromJson looks at "source". A concrete kind's reader takes the keys it needs, so a
// caller that goes to it directly has to know the kind already.
TEST(TrackRecords, KindReadersIgnoreSource)
{
    // Claims to be a Spotify song but carries the key of an upload. UploadTrack reads it and
    // writes "upload", its own source, in place of the one given.
    const Json json = field::parse(
        R"({"source":"spotify","id":"s1","userId":"u1","sortOrder":1.0,"blobSha":"b1","title":"T","createdAt":5})");
    EXPECT_EQ(text(UploadTrack::fromJson(json).toJson()),
              R"({"source":"upload","id":"s1","userId":"u1","sortOrder":1.0,"blobSha":"b1","title":"T","createdAt":5})");
    // The matching source does not help here: the kind's required key is missing, which is a type
    // error and not a format error.
    EXPECT_THROW(SpotifyTrack::fromJson(json), TypeError); // no "spotifyUri"
}

TEST(TrackRecords, UnknownSourceNamesTheValue)
{
    // Apart from the source this is a complete upload song, so whatever fails in the loop is down
    // to the source alone.
    const char* base = R"({"id":"s1","userId":"u1","sortOrder":1.0,"blobSha":"b1","title":"T","createdAt":5})";
    struct Case {
        const char* source; // JSON text; nullptr leaves the key out
        const char* message;
    };
    // Text appears in the message without its quotes, other values as their JSON text, and a
    // missing key reads like null. The empty string leaves the message ending after the colon and
    // space. "Upload" fails because the match is case-sensitive.
    const Case cases[] = {
        {nullptr, "Unknown Track source: null"},
        {"null", "Unknown Track source: null"},
        {"\"Upload\"", "Unknown Track source: Upload"},
        {"\"\"", "Unknown Track source: "},
        {"\"soundcloud\"", "Unknown Track source: soundcloud"},
        {"5", "Unknown Track source: 5"},
        {"-12", "Unknown Track source: -12"},
        {"2.5", "Unknown Track source: 2.5"},
        {"true", "Unknown Track source: true"},
    };
    for (const auto& c : cases) {
        // The first row has a null source, which cannot be streamed as text, so a label stands in
        // for it.
        SCOPED_TRACE(c.source ? c.source : "missing");
        Json json = field::parse(base);
        // A null pointer here means that the key stays out, whereas the text "null" sets it to a
        // JSON null. Both rows expect the same message.
        if (c.source)
            json["source"] = field::parse(c.source);
        try {
            Track::fromJson(json);
            // Reached only if the read returned normally. An exception other than FormatError is
            // not caught and fails the test.
            ADD_FAILURE() << "read did not fail";
        } catch (const FormatError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

TEST(TrackRecords, StrictReading)
{
    const Json library = field::parse(kFullLibrary);
    // Each patch gives a name, the path to change, the new JSON text or nullptr to remove the key,
    // and the outcome, followed where needed by the expected value or message. Paths use the
    // fixture's order: song 0 is Apple Music, 1 YouTube, 2 upload and 3 Spotify. Reals accept
    // integers, so 98 becomes 98.0, but integers refuse reals: 1e3 fails although it equals 1000,
    // because its notation makes it a real.
    const Patch libraryPatches[] = {
        {"youtube song without video id", "/tracks/1/youtubeVideoId", nullptr, Outcome::TypeFails},
        {"apple music song without storefront", "/tracks/0/storefront", nullptr, Outcome::TypeFails},
        {"uploaded song without content hash", "/tracks/2/blobSha", "null", Outcome::TypeFails},
        {"uploaded song carrying a spotify uri", "/tracks/2/spotifyUri", "\"spotify:track:x\"", Outcome::Gone},
        {"song sortOrder given 3", "/tracks/2/sortOrder", "3", Outcome::Writes, "3.0"},
        {"song targetBpm given 98", "/tracks/0/targetBpm", "98", Outcome::Writes, "98.0"},
        {"song durationMs given 180000.0", "/tracks/3/durationMs", "180000.0", Outcome::TypeFails},
        {"song createdAt given 1e3", "/tracks/3/createdAt", "1e3", Outcome::TypeFails},
        {"song source naming no kind", "/tracks/3/source", "\"deezer\"", Outcome::FormatFails,
         "Unknown Track source: deezer"},
        {"song without source", "/tracks/1/source", nullptr, Outcome::FormatFails, "Unknown Track source: null"},
        {"tracks holding null", "/tracks/1", "null", Outcome::TypeFails},
        {"tracks holding text", "/tracks/1", "\"song-yt\"", Outcome::TypeFails},
        {"folders null", "/folders", "null", Outcome::TypeFails},
        {"empty tracks", "/tracks", "[]", Outcome::Writes, "[]"},
        {"folder locked to youtube", "/folders/0/lockedSource", "\"youtube\"", Outcome::ValueFails},
        {"folder sync state differing in case", "/folders/0/syncState", "\"Syncing\"", Outcome::ValueFails},
        {"folder art state naming no value", "/folders/0/artAi", "\"done\"", Outcome::ValueFails},
        {"folder hue given a real", "/folders/0/artHue", "210.0", Outcome::TypeFails},
        {"folder flag given \"true\"", "/folders/0/artImageAi", "\"true\"", Outcome::TypeFails},
        {"folder flag given 1", "/folders/0/artImageAi", "1", Outcome::TypeFails},
        {"folder sortOrder given 2", "/folders/1/sortOrder", "2", Outcome::Writes, "2.0"},
        {"cover list holding null", "/folders/0/previewCoverUrls/1", "null", Outcome::TypeFails},
        {"cover list holding a number", "/folders/0/previewCoverUrls/0", "1", Outcome::TypeFails},
        {"empty cover list", "/folders/1/previewCoverUrls", "[]", Outcome::Writes, "[]"},
        {"extra key on a folder", "/folders/0/color", "\"red\"", Outcome::Gone},
        {"extra key on the library", "/version", "3", Outcome::Gone},
    };
    // The whole library is read for each patch, so a fault deep inside one song or folder has to
    // make the entire read fail instead of dropping that element.
    expectPatches(library, readWrite<Library>, libraryPatches);

    const Json playlist = field::parse(kFullPlaylist);
    // Errors inside an embedded song surface unchanged through the item and the playlist: a
    // missing source still gives the song's own format message.
    const Patch playlistPatches[] = {
        {"item song without source", "/items/0/track/source", nullptr, Outcome::FormatFails,
         "Unknown Track source: null"},
        {"item without song", "/items/1/track", "null", Outcome::TypeFails},
        {"item position given 2", "/items/1/position", "2", Outcome::Writes, "2.0"},
        {"items holding null", "/items/0", "null", Outcome::TypeFails},
        {"updatedAt given a real", "/updatedAt", "1700000003000.0", Outcome::TypeFails},
        {"extra key on an item", "/items/0/note", "\"x\"", Outcome::Gone},
    };
    expectPatches(playlist, readWrite<Playlist>, playlistPatches);

    const Json account = field::parse(kFullLinkedAccount);
    // An empty list is written back as [], while a removed one is simply absent from the output.
    // Being optional, its removal is no error. The platform is matched by exact case, so
    // "AppleMusic" fails where "appleMusic" would be read.
    const Patch accountPatches[] = {
        {"platform differing in case", "/platform", "\"AppleMusic\"", Outcome::ValueFails},
        {"linked given 1", "/linked", "1", Outcome::TypeFails},
        {"scopes given a list", "/scopes", "[\"a\"]", Outcome::TypeFails},
        {"empty missing scopes", "/missingScopes", "[]", Outcome::Writes, "[]"},
        {"missing scopes left out", "/missingScopes", nullptr, Outcome::Gone},
    };
    expectPatches(account, readWrite<LinkedAccount>, accountPatches);

    // Flags take only JSON true or false, so 0 does not count as false.
    const Patch userPatches[] = {
        {"admin flag given 0", "/isAdmin", "0", Outcome::TypeFails},
        {"colour seed given a real", "/colorSeed", "1.0", Outcome::TypeFails},
    };
    expectPatches(field::parse(kFullUser), readWrite<User>, userPatches);

    // The second number is the largest unsigned 64-bit value, above the signed maximum of
    // 9223372036854775807. It must be refused, as a plain conversion would wrap it to -1.
    const Patch summaryPatches[] = {
        {"member count given a real", "/memberCount", "3.0", Outcome::TypeFails},
        {"member count above int64 max", "/memberCount", "18446744073709551615", Outcome::TypeFails},
    };
    expectPatches(field::parse(kFullRoomSummary), readWrite<RoomSummary>, summaryPatches);
}

// An optional list has three states: absent, empty and filled. Folding the first two together
// would lose information that the record passes on.
TEST(TrackRecords, AbsentListStaysApartFromEmptyList)
{
    Json json = field::parse(kFullLinkedAccount);
    // Removes the key altogether, so the same Json can first be read without the list and then
    // with an empty one.
    json.erase("missingScopes");
    EXPECT_FALSE(LinkedAccount::fromJson(json).missingScopes().has_value());
    json["missingScopes"] = field::parse("[]");
    const LinkedAccount empty = LinkedAccount::fromJson(json);
    // Fatal because the next line looks inside the optional, which must hold a list.
    ASSERT_TRUE(empty.missingScopes().has_value());
    EXPECT_TRUE(empty.missingScopes()->empty());
}

// Guards against a writer that hands out references to the record's own data. Edits to the
// returned Json must leave the record as it was.
TEST(TrackRecords, WriterOutputCanBeChangedFreely)
{
    const Library library = Library::fromJson(field::parse(kFullLibrary));
    // Taken before any edit, this is the reference that the last check compares with.
    const std::string before = text(library.toJson());

    // The edits below touch several depths: a value inside a song, the song array itself, a list
    // inside a folder and a folder's name.
    Json out = library.toJson();
    out["tracks"][0]["title"] = "Changed";
    out["tracks"].erase(1);
    out["folders"][0]["previewCoverUrls"].push_back("https://covers.test/c.jpg");
    out["folders"][1]["name"] = "Changed";

    EXPECT_EQ(library.tracks()[0]->title(), "Rumba Sol");
    // The written copy now has three cover links in this folder, while the record must still have
    // its two.
    EXPECT_EQ(library.folders()[0]->previewCoverUrls()->size(), 2u);
    // Writes the record afresh, which also covers the erased song and the renamed folder that the
    // two checks above do not look at.
    EXPECT_EQ(text(library.toJson()), before);
}
} // namespace track_records_test
