#pragma once
// Numbered audio file names ("03 - Waltz.mp3"): the number orders the files of a dropped album,
// the rest names the song.

#include <QString>

#include <cstdint>
#include <optional>

namespace fc {

struct ParsedTrackName {
    QString displayName;
    std::optional<std::int64_t> order;

    friend bool operator==(const ParsedTrackName&, const ParsedTrackName&) = default;
};

// Takes a file name without folders. "03 - Waltz.mp3" gives ("Waltz.mp3", 3); a name without a
// leading number, with a number too large for 64 bits, or with nothing after the dash stays as it
// is, without order.
ParsedTrackName parseOrderedFilename(const QString& fileName);

// The extension of a file name, point included (".mp3"), or empty when the name has no point or
// its only point is its first character (".mp3" alone is a hidden file without extension).
QString fileExtension(const QString& fileName);

} // namespace fc
