// Recognising a pasted streaming link: one table over the URI form and each service's hosts and
// paths, with the lines where a near miss must not count (lengths, missing ids, lookalike hosts,
// an encoded slash, a link without its scheme).
#include "util/library/import_link.h"

#include <gtest/gtest.h>

using namespace fc;

namespace {

using K = ImportKind;
using P = ImportPlatform;

// The expectation is a whole optional, so a row checks recognition, kind and service in a single
// comparison; an empty one means the text must not be taken for an import link.
struct Case {
    const char* text;
    std::optional<ImportLink> expected;
};

// Wraps the pair in an optional, so that table rows have the same type as the empty expectation
// and read as a short phrase.
std::optional<ImportLink> is(K kind, P platform) { return ImportLink{kind, platform}; }

} // namespace

// Many rows are near neighbours that differ in one point, and both sides of the line need to stay.
// A video id of 11 characters counts, while the same id with 10 or 12 does not. The host may be in
// capitals, but the URI form must start with "spotify" in small letters. When a rule is widened,
// the refused rows show whether it now takes too much.
TEST(ImportLink, RecognisesEachServicesLinksAndNothingElse)
{
    const std::optional<ImportLink> none;
    // Some rows fix which part of a link decides. A watch link with both "v" and "list" is a song,
    // and with "list" alone it is nothing. An Apple Music album link with a numeric "i" is a song
    // even when the album id is "abc"; without a usable "i", the album id itself must be digits.
    // Region segments such as "intl-de" and "fr" are passed over, and empty segments from doubled
    // slashes are ignored. A known site on an unlisted subdomain, such as "gaming", is refused.
    const Case cases[] = {
        // Blank text.
        {"", none},
        {"   \t\n ", none},
        // The URI form.
        {"spotify:track:6rqhFgbbKwnb9MLmUQDhG6", is(K::song, P::spotify)},
        {"  spotify:playlist:37i9dQZF1DX4sWSpwq3LiO \n", is(K::playlist, P::spotify)},
        {"spotify:album:4aawyAB9vmqN3uQ7FjRGTy", none},
        {"spotify:track:abc-def", none},
        {"Spotify:track:6rqhFgbbKwnb9MLmUQDhG6", none},
        // The web player.
        {"https://open.spotify.com/track/6rqhFgbbKwnb9MLmUQDhG6?si=abc", is(K::song, P::spotify)},
        {"https://open.spotify.com/intl-de/track/6rqhFgbbKwnb9MLmUQDhG6", is(K::song, P::spotify)},
        {"https://play.spotify.com/playlist/37i9dQZF1DX4sWSpwq3LiO", is(K::playlist, P::spotify)},
        {"https://OPEN.SPOTIFY.COM/track/6rqhFgbbKwnb9MLmUQDhG6", is(K::song, P::spotify)},
        {"https://open.spotify.com/track", none},
        {"https://open.spotify.com/track/", none},
        {"https://open.spotify.com/track/abc-def", none},
        {"https://open.spotify.com/track/abc_def", none},
        {"https://open.spotify.com/album/4aawyAB9vmqN3uQ7FjRGTy", none},
        {"https://open.spotify.com//track//6rqhFgbbKwnb9MLmUQDhG6/", is(K::song, P::spotify)},
        {"open.spotify.com/track/6rqhFgbbKwnb9MLmUQDhG6", none},
        {"https://spotify.link/abcdef", none},
        // An encoded slash stays inside its segment.
        {"https://open.spotify.com/track/abc%2Fdef", none},
        {"https://open.spotify.com/track%2F6rqhFgbbKwnb9MLmUQDhG6", none},
        // Video short links.
        {"https://youtu.be/dQw4w9WgXcQ", is(K::song, P::youtube)},
        {"https://youtu.be/dQw4w9WgXcQ?t=42", is(K::song, P::youtube)},
        {"https://youtu.be/dQw4w9WgXc", none},
        {"https://youtu.be/dQw4w9WgXcQQ", none},
        {"https://youtu.be/", none},
        // The video site.
        {"https://www.youtube.com/watch?v=dQw4w9WgXcQ", is(K::song, P::youtube)},
        {"https://youtube.com/watch?v=dQw4w9WgXcQ&list=PL123", is(K::song, P::youtube)},
        {"https://m.youtube.com/watch?v=dQw4w9WgXcQ", is(K::song, P::youtube)},
        {"https://music.youtube.com/watch?v=dQw4w9WgXcQ", is(K::song, P::youtube)},
        {"https://www.youtube.com/watch?list=PL123", none},
        {"https://www.youtube.com/watch?v=short", none},
        {"https://www.youtube.com/shorts/dQw4w9WgXcQ", is(K::song, P::youtube)},
        {"https://www.youtube.com/shorts", none},
        {"https://www.youtube.com/playlist?list=PLx0sYbCqOb8TBPRdmBHs5Iftvv9TPboYG", is(K::playlist, P::youtube)},
        {"https://www.youtube.com/playlist/?list=PL1", is(K::playlist, P::youtube)},
        {"https://www.youtube.com/playlist?list=", none},
        {"https://www.youtube.com/playlist", none},
        {"https://www.youtube.com/playlist/x?list=PL1", none},
        {"https://www.youtube.com/embed/dQw4w9WgXcQ", none},
        {"https://gaming.youtube.com/watch?v=dQw4w9WgXcQ", none},
        // Apple Music.
        {"https://music.apple.com/us/playlist/chill/pl.u-abc123-XYZ", is(K::playlist, P::appleMusic)},
        {"https://music.apple.com/us/playlist/chill/u-abc123", none},
        {"https://music.apple.com/us/album/some-album/1440857781", is(K::album, P::appleMusic)},
        {"https://music.apple.com/us/album/some-album/1440857781?i=1440857782", is(K::song, P::appleMusic)},
        {"https://geo.music.apple.com/us/song/some-song/1440857782", is(K::song, P::appleMusic)},
        {"https://music.apple.com/us/album/some-album/abc", none},
        {"https://music.apple.com/us/album/some-album/abc?i=12", is(K::song, P::appleMusic)},
        {"https://music.apple.com/us/album/some-album/abc?i=x12", none},
        {"https://music.apple.com/us/artist/someone/12345", none},
        // Digits are ASCII only (an Arabic-Indic five).
        {"https://music.apple.com/us/album/some-album/\xD9\xA5", none},
        // Deezer.
        {"https://www.deezer.com/track/3135556", is(K::song, P::deezer)},
        {"https://deezer.com/fr/album/302127", is(K::album, P::deezer)},
        {"https://m.deezer.com/playlist/908622995", is(K::playlist, P::deezer)},
        {"https://www.deezer.com/track/abc", none},
        {"https://www.deezer.com/artist/27", none},
        // Lookalikes.
        {"https://open.spotify.com.evil.example/track/6rqhFgbbKwnb9MLmUQDhG6", none},
        {"https://example.com/watch?v=dQw4w9WgXcQ", none},
        {"https://example.com/track/3135556", none},
        {"not a link at all", none},
        {"https://", none},
    };
    // The text is decoded as UTF-8, so the two escaped bytes in the digit row become one non-ASCII
    // digit instead of two stray characters. The raw text is added to the failure message because
    // all rows share this one check.
    for (const Case& c : cases)
        EXPECT_EQ(parseImportUrl(QString::fromUtf8(c.text)), c.expected) << c.text;
}

// These strings and colours are compared exactly, so changing a label or a dot colour means
// changing this test as well.
TEST(ImportLink, NamesAndDotsFollowTheServiceAndKind)
{
    EXPECT_EQ(importPlatformName(P::appleMusic), QStringLiteral("Apple Music"));
    EXPECT_EQ(importPlatformDotColor(P::spotify), 0xFF1DB954u);
    EXPECT_EQ(importPlatformDotColor(P::deezer), 0xFFA238FFu);
    EXPECT_EQ(importKindWord(K::album), QStringLiteral("album"));
    // This lookup takes the service as text rather than as an enum value. A known key gives the
    // readable name, and an unknown one such as "tidal" comes back unchanged, so there is still
    // something to show.
    EXPECT_EQ(importPlatformDisplayName(QStringLiteral("appleMusic")), QStringLiteral("Apple Music"));
    EXPECT_EQ(importPlatformDisplayName(QStringLiteral("tidal")), QStringLiteral("tidal"));
}
