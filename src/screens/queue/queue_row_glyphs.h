#pragma once
// The Material Icons glyphs the queue rows draw.

namespace fc::screens::glyphs {

inline constexpr char16_t kPlayNext = 0xE066;     // queue play next
inline constexpr char16_t kShuffle = 0xE043;      // shuffle
inline constexpr char16_t kTune = 0xE429;         // tune
inline constexpr char16_t kClose = 0xE5CD;        // close
inline constexpr char16_t kMoreVert = 0xE5D4;     // vertical ellipsis
inline constexpr char16_t kDragIndicator = 0xE945; // drag indicator
inline constexpr char16_t kPerson = 0xE7FD;       // person
inline constexpr char16_t kPlay = 0xE037;         // play arrow
inline constexpr char16_t kEqualizer = 0xE01D;    // equalizer
inline constexpr char16_t kRaisedHand = 0xE925;   // pan tool (a raised hand)
inline constexpr char16_t kTimer = 0xE425;        // timer
inline constexpr char16_t kDelete = 0xE872;       // delete
inline constexpr char16_t kPlaylistPlay = 0xE05F; // playlist play

} // namespace fc::screens::glyphs
