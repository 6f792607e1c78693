#pragma once
// The code points of the Material Icons font, the icon set of the interface: the only place they
// are written. Components and screens name a glyph by its icon name (paintIcon, glyphIcon,
// GlyphButton).

namespace fc::ui::icons {

inline constexpr char16_t kErrorOutline = 0xE001;
inline constexpr char16_t kEqualizer = 0xE01D;
inline constexpr char16_t kEdit = 0xE3C9;
inline constexpr char16_t kAdd = 0xE145;
inline constexpr char16_t kRemove = 0xE15B;
inline constexpr char16_t kInbox = 0xE156;
inline constexpr char16_t kTune = 0xE429;
inline constexpr char16_t kQueueMusic = 0xE03D;
inline constexpr char16_t kCheck = 0xE5CA;
inline constexpr char16_t kContentCopy = 0xE14D;
inline constexpr char16_t kMoreVert = 0xE5D4;
inline constexpr char16_t kSlideshow = 0xE41B;
inline constexpr char16_t kLibraryMusic = 0xE030;
inline constexpr char16_t kPanTool = 0xE925;

} // namespace fc::ui::icons
