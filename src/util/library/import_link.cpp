/*
 * Turns pasted text into a service and a kind by exact tests, and supplies the names, words and
 * colours shown for them. parseImportUrl trims the text, tries the URI form, then parses it
 * strictly as a URL and hands the decoded path segments to one helper chosen by the host. A helper
 * gives none as soon as the identifier it needs is absent or has the wrong form. The only state
 * kept between calls is the compiled patterns, each built at its first use.
 */
#include "util/library/import_link.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

#include <initializer_list>
#include <utility>

namespace fc {

namespace {

// Every pattern is matched against a whole string; [0-9] keeps the digits ASCII.
bool fullMatch(const QRegularExpression& pattern, const QString& text) { return pattern.match(text).hasMatch(); }

bool isAlnumId(const QString& text)
{
    // Static, so the pattern is compiled at the first call and later calls only match. The plus
    // sign makes an empty identifier fail.
    static const QRegularExpression re(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9]+")));
    return fullMatch(re, text);
}

bool isVideoId(const QString& text)
{
    // Exactly eleven characters: a longer identifier is refused, not cut.
    static const QRegularExpression re(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_-]{11}")));
    return fullMatch(re, text);
}

bool isNumber(const QString& text)
{
    static const QRegularExpression re(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+")));
    return fullMatch(re, text);
}

bool isApplePlaylistId(const QString& text)
{
    // The dot is escaped, so "pl.ab-1" passes and "plxab-1" does not.
    static const QRegularExpression re(QRegularExpression::anchoredPattern(QStringLiteral("pl\\.[A-Za-z0-9-]+")));
    return fullMatch(re, text);
}

// The candidates are lower case and compared exactly, so the caller must lower-case the host
// first.
bool hostIn(const QString& host, std::initializer_list<const char*> hosts)
{
    for (const char* candidate : hosts) {
        if (host == QLatin1String(candidate))
            return true;
    }
    return false;
}

// The path's segments, each percent-decoded on its own, without the empty ones.
QStringList segmentsOf(const QUrl& url)
{
    QStringList segments;
    // The path is split while still encoded: "/track/a%2Fb" gives "track" and "a/b", which the
    // identifier test refuses. Decoded first, it would give "track", "a" and "b", and "a" would
    // pass.
    const QString path = url.path(QUrl::FullyEncoded);
    for (const QString& raw : path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        segments << QUrl::fromPercentEncoding(raw.toUtf8());
    return segments;
}

QString queryValue(const QUrl& url, const QString& key)
{
    // An absent key reads as an empty string, just like a key without a value; callers treat both
    // as no identifier.
    return QUrlQuery(url).queryItemValue(key, QUrl::FullyDecoded);
}

std::optional<ImportLink> spotifyLink(const QStringList& segments)
{
    // Segments before the keyword are skipped, so "/intl-de/track/abc1" is a song. The first
    // keyword decides: a bad identifier after it ends the search, even if another keyword follows.
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const QString& word = segments[i];
        if (word != QLatin1String("track") && word != QLatin1String("playlist"))
            continue;
        if (i + 1 >= segments.size() || !isAlnumId(segments[i + 1]))
            return std::nullopt;
        return ImportLink{word == QLatin1String("track") ? ImportKind::song : ImportKind::playlist,
                          ImportPlatform::spotify};
    }
    return std::nullopt;
}

std::optional<ImportLink> videoSong(const QString& id)
{
    if (isVideoId(id))
        return ImportLink{ImportKind::song, ImportPlatform::youtube};
    return std::nullopt;
}

std::optional<ImportLink> videoSiteLink(const QUrl& url, const QStringList& segments)
{
    // The whole path is compared, so "/watch/" still counts, its empty segment being gone already,
    // but "/watch/more" does not.
    const QString joined = segments.join(QLatin1Char('/'));
    if (joined == QLatin1String("playlist")) {
        if (queryValue(url, QStringLiteral("list")).isEmpty())
            return std::nullopt;
        return ImportLink{ImportKind::playlist, ImportPlatform::youtube};
    }
    // The path decides before the query does: a watch link that also carries "list" is the song,
    // not the playlist.
    if (joined == QLatin1String("watch")) {
        const QUrlQuery query(url);
        if (!query.hasQueryItem(QStringLiteral("v")))
            return std::nullopt;
        return videoSong(query.queryItemValue(QStringLiteral("v"), QUrl::FullyDecoded));
    }
    if (segments.size() >= 2 && segments[0] == QLatin1String("shorts"))
        return videoSong(segments[1]);
    return std::nullopt;
}

std::optional<ImportLink> appleMusicLink(const QUrl& url, const QStringList& segments)
{
    // The search stops at the first keyword, so a title further on that happens to be "song" or
    // "playlist" cannot change the kind.
    qsizetype found = -1;
    for (qsizetype i = 0; i < segments.size() && found < 0; ++i) {
        const QString& word = segments[i];
        if (word == QLatin1String("album") || word == QLatin1String("song") || word == QLatin1String("playlist"))
            found = i;
    }
    if (found < 0)
        return std::nullopt;
    const QString& word = segments[found];
    // The identifier is taken from the end because a title may stand before it:
    // "/us/album/some-title/123" gives "123". If the keyword itself is last, it fails the
    // identifier tests below.
    const QString& last = segments.last();
    if (word == QLatin1String("playlist")) {
        if (isApplePlaylistId(last))
            return ImportLink{ImportKind::playlist, ImportPlatform::appleMusic};
        return std::nullopt;
    }
    // An album link that names one of its songs through "i" is that song.
    if (isNumber(queryValue(url, QStringLiteral("i"))))
        return ImportLink{ImportKind::song, ImportPlatform::appleMusic};
    if (!isNumber(last))
        return std::nullopt;
    return ImportLink{word == QLatin1String("song") ? ImportKind::song : ImportKind::album, ImportPlatform::appleMusic};
}

std::optional<ImportLink> deezerLink(const QStringList& segments)
{
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const QString& word = segments[i];
        // Left unset here: each keyword branch assigns it, and the final branch moves on to the
        // next segment before it is read.
        ImportKind kind;
        if (word == QLatin1String("track"))
            kind = ImportKind::song;
        else if (word == QLatin1String("album"))
            kind = ImportKind::album;
        else if (word == QLatin1String("playlist"))
            kind = ImportKind::playlist;
        else
            continue;
        if (i + 1 >= segments.size() || !isNumber(segments[i + 1]))
            return std::nullopt;
        return ImportLink{kind, ImportPlatform::deezer};
    }
    return std::nullopt;
}

} // namespace

QString importPlatformName(ImportPlatform platform)
{
    switch (platform) {
    case ImportPlatform::spotify:
        return QStringLiteral("Spotify");
    case ImportPlatform::youtube:
        return QStringLiteral("YouTube");
    case ImportPlatform::appleMusic:
        return QStringLiteral("Apple Music");
    case ImportPlatform::deezer:
        return QStringLiteral("Deezer");
    }
    // Reached only by a value outside the enumerators.
    return {};
}

quint32 importPlatformDotColor(ImportPlatform platform)
{
    switch (platform) {
    case ImportPlatform::spotify:
        return 0xFF1DB954u;
    case ImportPlatform::youtube:
        return 0xFFFF0033u;
    case ImportPlatform::appleMusic:
        return 0xFFFA243Cu;
    case ImportPlatform::deezer:
        return 0xFFA238FFu;
    }
    return 0xFF000000u;
}

QString importKindWord(ImportKind kind)
{
    switch (kind) {
    case ImportKind::song:
        return QStringLiteral("song");
    case ImportKind::playlist:
        return QStringLiteral("playlist");
    case ImportKind::album:
        return QStringLiteral("album");
    }
    return {};
}

QString importPlatformDisplayName(const QString& wireName)
{
    // Case counts: "appleMusic" gives "Apple Music", while "applemusic" matches no pair and is
    // returned unchanged.
    for (const auto& [wire, platform] : {std::pair{"spotify", ImportPlatform::spotify}, std::pair{"youtube", ImportPlatform::youtube},
                                         std::pair{"appleMusic", ImportPlatform::appleMusic}, std::pair{"deezer", ImportPlatform::deezer}}) {
        if (wireName == QLatin1String(wire))
            return importPlatformName(platform);
    }
    return wireName;
}

std::optional<ImportLink> parseImportUrl(const QString& input)
{
    const QString text = input.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // The app's own URI form; the scheme word is case-sensitive here.
    static const QRegularExpression uri(
        QRegularExpression::anchoredPattern(QStringLiteral("spotify:(track|playlist):[A-Za-z0-9]+")));
    // Tested before the URL parsing, since this form has no host and would be refused there.
    if (const QRegularExpressionMatch match = uri.match(text); match.hasMatch())
        return ImportLink{match.captured(1) == QLatin1String("track") ? ImportKind::song : ImportKind::playlist,
                          ImportPlatform::spotify};

    const QUrl url(text, QUrl::StrictMode);
    // "youtube.com/watch" parses as a bare path with neither scheme nor host, so it ends here.
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return std::nullopt;
    const QString host = url.host().toLower();
    const QStringList segments = segmentsOf(url);
    if (hostIn(host, {"open.spotify.com", "play.spotify.com"}))
        return spotifyLink(segments);
    // Short links carry the identifier as the first path segment, with no keyword before it.
    if (host == QLatin1String("youtu.be")) {
        if (segments.isEmpty())
            return std::nullopt;
        return videoSong(segments.first());
    }
    if (hostIn(host, {"youtube.com", "www.youtube.com", "m.youtube.com", "music.youtube.com"}))
        return videoSiteLink(url, segments);
    if (hostIn(host, {"music.apple.com", "geo.music.apple.com", "beta.music.apple.com", "embed.music.apple.com"}))
        return appleMusicLink(url, segments);
    if (hostIn(host, {"deezer.com", "www.deezer.com", "m.deezer.com"}))
        return deezerLink(segments);
    return std::nullopt;
}

} // namespace fc
