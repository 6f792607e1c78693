#pragma once
// A colour seed (the theme colour of a user, a member's accent, a swatch) is a colour, never a
// transparency. Servers store it as a 32-bit ARGB value, but some store the RGB alone, whose alpha
// byte then reads 0: taken as it is, such a seed would draw every accent invisible. Whoever reads a
// seed takes it through opaqueSeed.

#include <cstdint>

namespace fc {

// The seed's red, green and blue with a full alpha byte, whatever alpha (or bits above 32) the
// stored value carries.
constexpr std::uint32_t opaqueSeed(std::int64_t stored)
{
    return (static_cast<std::uint32_t>(static_cast<std::uint64_t>(stored)) & 0x00FFFFFFu) | 0xFF000000u;
}

} // namespace fc
