#pragma once
// The texts of the library search: the source words songs are found by, the top level's path, the
// notice over close matches and the panel when nothing matches.

#include <QString>

namespace fc::l10n {

struct LibrarySearchTexts {
    // A song's source as a word: matched by the search and shown in a result's second line.
    static QString sourceUpload() { return QStringLiteral("upload"); }
    static QString sourceSpotify() { return QStringLiteral("spotify"); }
    static QString sourceYouTube() { return QStringLiteral("youtube"); }
    static QString sourceAppleMusic() { return QStringLiteral("apple music"); }
    static QString libraryRoot() { return QStringLiteral("Library root"); }
    static QString pathSeparator() { return QStringLiteral(" / "); }
    static QString partSeparator() { return QStringLiteral(" · "); }
    static QString closeMatches() { return QStringLiteral("No exact matches — showing close ones"); }
    static QString noMatches() { return QStringLiteral("No matches"); }
    static QString noMatchesMessage() { return QStringLiteral("Try a song title, artist, folder name, source, or BPM."); }
    static QString results() { return QStringLiteral("Search results"); }
};

} // namespace fc::l10n
