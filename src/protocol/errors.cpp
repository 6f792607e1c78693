/*
 * Builds the readers' error texts and throws them as TypeError or FormatError, so no fail function
 * returns to its caller.
 */
#include "protocol/errors.h"

namespace fc::protocol::field {

namespace {

std::string quoted(std::string_view key)
{
    return "\"" + std::string(key) + "\"";
}

} // namespace

std::string clip(std::string_view text, std::size_t limit)
{
    // Past this check text[limit] exists, so the loop below can read it.
    if (text.size() <= limit)
        return std::string(text);
    // With limit 40 and a three-byte character at bytes 39 to 41, text[40] is a continuation byte,
    // so end drops to 39 and the whole character goes.
    std::size_t end = limit;
    // Back up to the start of a UTF-8 character.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return std::string(text.substr(0, end)) + "\u2026";
}

void failType(std::string_view key, std::string_view expected)
{
    throw TypeError("Key " + quoted(key) + " must be " + std::string(expected));
}

void failMissing(std::string_view key, std::string_view expected)
{
    throw TypeError("Missing required key " + quoted(key) + " (expected " + std::string(expected) + ")");
}

void failOutOfRange(std::string_view key)
{
    throw TypeError("Key \"" + std::string(key) + "\" is outside the 64-bit integer range");
}

void failNotAnObject(std::string_view key)
{
    throw TypeError("Expected a JSON object when reading " + quoted(key));
}

void failUnknownKindText(std::string_view what, std::string_view key, std::string_view shown)
{
    // shown goes in uncut, so the caller has to clip it first.
    throw FormatError("Unknown " + std::string(what) + " " + std::string(key) + ": " + std::string(shown));
}

} // namespace fc::protocol::field
