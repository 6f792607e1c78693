#pragma once
// The song lengths the library and the playlist pages show: "mm:ss" below an hour, "h:mm:ss" from
// an hour on. Unlike the queue's m:ss, the seconds are cut off, not rounded, so a song never reads
// longer than it plays.

#include <QString>

#include <cstdint>

namespace fc {

// Milliseconds as "03:07" (minutes and seconds in two digits) or "1:02:05" (unpadded hours). A
// negative input reads "00:00".
QString formatLibraryDuration(std::int64_t ms);

} // namespace fc
