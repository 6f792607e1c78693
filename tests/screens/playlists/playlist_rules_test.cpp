// The playlist pages' rules without widgets: the positions a drop stores (midpoints, the ends, a
// playlist of one song, tied neighbours renumbered instead of tied), the subtitles, details lines and
// play notices, the random entries' recognition, and a streaming playlist made into rows with Apple
// Music song addresses that the storefront and id cannot turn into another address.
#include "screens/playlists/playlist_rules.h"

#include "protocol/json_fields.h"

#include <gtest/gtest.h>

namespace fc::screens {
namespace playlist_rules_test { // a batched build compiles this file with others
namespace {

using protocol::Json;

// Builds a playlist with one upload song per position, in the order given. Ids count from 1 by
// place, so {1, 2, 3} gives items i1, i2 and i3, and the expected changes below can name a row
// even when two positions are equal.
protocol::Ptr<protocol::Playlist> playlistAt(const std::vector<double>& positions)
{
    Json items = Json::array();
    int n = 0;
    for (double position : positions) {
        ++n;
        items.push_back(Json{{"id", "i" + std::to_string(n)},
                             {"playlistId", "p"},
                             {"position", position},
                             {"track", Json{{"source", "upload"}, {"id", "t" + std::to_string(n)}, {"userId", "u"}, {"sortOrder", 1.0},
                                            {"blobSha", std::string(64, 'a')}, {"title", "Song " + std::to_string(n)}, {"createdAt", 0}}},
                             {"createdAt", 0}});
    }
    return std::make_shared<const protocol::Playlist>(protocol::Playlist::fromJson(
        Json{{"id", "p"}, {"userId", "u"}, {"name", "Warm-up"}, {"sortOrder", 1.0}, {"items", items}, {"createdAt", 0}, {"updatedAt", 0}}));
}

TEST(PlaylistReorder, StoresTheMidpointOrOneBeyondTheEnds)
{
    // "to" is the index in the list once the moved song has been taken out. Moving 0 to 1 in {1,
    // 2, 3} leaves 2 and 3, and place 1 lies between them, hence 2.5. Moving 0 to 2 lands after
    // the last one, hence 3 + 1 = 4.
    const struct {
        const char* what;
        std::vector<double> positions;
        int from, to;
        // Compared as a vector, so the order counts too: a renumbering lists its changes in the
        // new order. Dropping i3 between i1 and i2 in {1, 1, 1} gives i1, i3, i2 the numbers 1, 2,
        // 3, and i1 is left out because it already has 1. In {2, 2, 5} all three numbers differ,
        // so all three are listed.
        std::vector<PlaylistPositionChange> changes;
    } cases[] = {
        {"first to the middle", {1, 2, 3}, 0, 1, {{"i1", 2.5}}},
        {"last to the middle", {1, 2, 3}, 2, 1, {{"i3", 1.5}}},
        {"last to the top: first other − 1", {1, 2, 3}, 2, 0, {{"i3", 0}}},
        {"middle to the top", {1, 2, 3}, 1, 0, {{"i2", 0}}},
        {"first to the bottom: last other + 1", {1, 2, 3}, 0, 2, {{"i1", 4}}},
        {"middle to the bottom", {1, 2, 3}, 1, 2, {{"i2", 4}}},
        {"a single song keeps its own position", {7.5}, 0, 0, {{"i1", 7.5}}},
        {"nothing moves", {1, 2, 3}, 1, 1, {}},
        {"out of the list", {1, 2, 3}, 5, 0, {}},
        // Tied neighbours leave no number between them: the list is renumbered in its new order.
        {"between tied neighbours", {1, 1, 1}, 2, 1, {{"i3", 2}, {"i2", 3}}},
        {"above a tie at the top", {2, 2, 5}, 2, 1, {{"i1", 1}, {"i3", 2}, {"i2", 3}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(playlistReorderChanges(*playlistAt(c.positions), c.from, c.to), c.changes) << c.what;
}

TEST(PlaylistTexts, SubtitlesDetailsAndPlayNotices)
{
    // Zero has its own sentence and one has its own singular. Larger counts are written without a
    // thousands separator.
    EXPECT_EQ(playlistSubtitle(0), QStringLiteral("No songs yet \u2014 add from your library"));
    EXPECT_EQ(playlistSubtitle(1), QStringLiteral("1 song"));
    EXPECT_EQ(playlistSubtitle(2000), QStringLiteral("2000 songs"));

    // The pair is songs added, then songs skipped. A skip count of 0 drops the second half of the
    // sentence, and any other replaces "songs to the queue" with the reason.
    EXPECT_EQ(playlistPlayedText({1, 0}), QStringLiteral("Added 1 songs to the queue")) << "no singular";
    EXPECT_EQ(playlistPlayedText({3, 1}), QStringLiteral("Added 3 \u00b7 skipped 1 (song no longer in library)"));
    // Skipped songs are shown (error tone), a whole play stays in the log; nothing appended at all
    // is no success either.
    EXPECT_FALSE(playlistPlayedWarns({3, 0}));
    // A song that did get in does not hide the five that were skipped.
    EXPECT_TRUE(playlistPlayedWarns({1, 5}));
    EXPECT_TRUE(playlistPlayedWarns({0, 2}));

    // An empty playlist wins over everything else: neither the service's name nor the 2 skipped
    // songs are mentioned.
    EXPECT_EQ(streamingSubtitle(0, 2, QStringLiteral("Apple Music")), QStringLiteral("Empty playlist"));
    EXPECT_EQ(streamingSubtitle(1, 0, QStringLiteral("Apple Music")), QStringLiteral("1 song \u00b7 Apple Music"));
    EXPECT_EQ(streamingSubtitle(12, 3, QStringLiteral("Apple Music")), QStringLiteral("12 songs \u00b7 Apple Music  (3 unavailable)"));
}

TEST(PlaylistTexts, DetailsLineJoinsOnlyWhatIsKnown)
{
    // The base has no artist, length or tempo, so each case shows just the parts it adds. update()
    // merges the extra keys into the base and would overwrite a key of the same name.
    const auto track = [](Json extra) {
        Json json{{"source", "upload"}, {"id", "t"}, {"userId", "u"}, {"sortOrder", 1.0}, {"blobSha", std::string(64, 'a')},
                  {"title", "Song"}, {"createdAt", 0}};
        json.update(extra);
        return protocol::Track::fromJson(json);
    };
    // U+2068 and U+2069 are Unicode's directional isolates. They keep the number and its unit
    // together when the artist's name next to them runs right to left, so they belong to the
    // expected text although they are invisible.
    const QString bpm128 = QStringLiteral("\u2068128 BPM\u2069");
    // Lengths are cut to whole seconds, not rounded: 187'999 ms is 187 s, so 03:07 and not 03:08.
    // Tempos are rounded: 127.5 and 128.4 both read 128. From one hour on the hours come first
    // without padding: 3725 s is 1:02:05. An empty artist counts as no artist and leaves no stray
    // separator.
    const struct {
        const char* what;
        Json keys;
        QString details;
    } cases[] = {
        {"title only", Json::object(), QString()},
        {"empty artist", Json{{"artist", ""}}, QString()},
        {"all three", Json{{"artist", "Ana"}, {"durationMs", 187'999}, {"detectedBpm", 127.5}},
         QStringLiteral("Ana \u00b7 03:07 \u00b7 ") + bpm128},
        {"manual over detected", Json{{"manualBpm", 128.4}, {"detectedBpm", 90.0}}, bpm128},
        {"an hour long", Json{{"durationMs", 3'725'000}}, QStringLiteral("1:02:05")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(playlistItemDetails(*track(c.keys)), c.details) << c.what;
}

TEST(AppleMusicSongs, AddressesEncodeStorefrontAndIdAndPoolsCarryBoth)
{
    // The address takes the storefront first and the id second, the reverse of the order in which
    // the loaded songs below carry them. Both are strings, so a swap would still compile.
    EXPECT_EQ(appleMusicSongAddress("us", "1440833098"), QStringLiteral("https://music.apple.com/us/song/song/1440833098"));
    // A "/", "?" or "#" from the server stays inside its segment.
    EXPECT_EQ(appleMusicSongAddress("us/../gb", "1?x=1#top"),
              QStringLiteral("https://music.apple.com/us%2F..%2Fgb/song/song/1%3Fx%3D1%23top"));

    // Each song is id, storefront, title, artist, length and an optional picture. The closing 3 is
    // the number of songs that could not be loaded, and it must come through as "skipped".
    AppleMusicPlaylistDetail detail{"Loaded name",
                                    {{"11", "us", "One", "Ana", 61'000, std::string("https://img/1")}, {"22", "gb", "Two", "", 3'725'000, {}}},
                                    3};
    const StreamingPlaylist playlist = appleMusicPlaylistOf(detail);
    EXPECT_EQ(playlist.name, QStringLiteral("Loaded name"));
    EXPECT_EQ(playlist.skipped, 3);
    // An ASSERT, because the lines below index both songs and would read past the end of a shorter
    // list.
    ASSERT_EQ(playlist.songs.size(), 2u);
    EXPECT_EQ(playlist.songs[0].address, QStringLiteral("https://music.apple.com/us/song/song/11"));
    // The pool's reference is storefront, colon, id, so the same id in two storefronts gives two
    // different references.
    EXPECT_EQ(playlist.songs[0].poolTrack->ref(), "us:11");
    EXPECT_EQ(playlist.songs[0].poolTrack->source(), protocol::RandomPoolTrackSource::appleMusic);
    EXPECT_EQ(streamingSongDetails(playlist.songs[0]), QStringLiteral("Ana \u00b7 01:01"));
    // Without an artist there is no second line at all, not even the length.
    EXPECT_EQ(streamingSongDetails(playlist.songs[1]), QString());
    // The pool track keeps the empty artist as a present, empty string rather than dropping it,
    // although the details line above treats it as no artist.
    EXPECT_EQ(playlist.songs[1].poolTrack->artist(), std::optional<std::string>(""));
}

TEST(PlaylistRandom, EntriesAreRecognisedByTheirSource)
{
    // The queue items differ in nothing but randomSource, so any difference between the results
    // below comes from that key.
    const auto item = [](Json source) {
        return protocol::QueueItem::fromJson(Json{{"id", "q"}, {"addedByUserId", "u"}, {"addedAt", 0}, {"kind", "track"},
                                                  {"track", Json{{"source", "upload"}, {"id", "t"}, {"userId", "u"}, {"sortOrder", 1.0},
                                                                 {"blobSha", std::string(64, 'a')}, {"title", "S"}, {"createdAt", 0}}},
                                                  {"randomSource", source}});
    };
    // Both sources carry the label "Warm-up" on purpose: a check that looked at the label without
    // the kind would take one for the other. A playlist entry is matched by its playlist id, while
    // a pool entry has no such id and is matched by its label.
    const auto fromPlaylist = item(Json{{"kind", "playlist"}, {"playlistId", "p1"}, {"ownerId", "u"}, {"label", "Warm-up"}});
    const auto fromPool = item(Json{{"kind", "trackPool"}, {"ownerId", "u"}, {"label", "Warm-up"}});
    EXPECT_TRUE(isRandomFromPlaylist(fromPlaylist, "p1"));
    EXPECT_FALSE(isRandomFromPlaylist(fromPlaylist, "p2"));
    EXPECT_FALSE(isRandomFromPlaylist(fromPool, "p1"));
    EXPECT_TRUE(isRandomFromPool(fromPool, "Warm-up"));
    EXPECT_FALSE(isRandomFromPool(fromPool, "Other"));
    EXPECT_FALSE(isRandomFromPool(fromPlaylist, "Warm-up"));
}

} // namespace
} // namespace playlist_rules_test
} // namespace fc::screens
