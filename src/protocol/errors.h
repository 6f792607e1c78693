#pragma once
// The failures of the protocol readers. Callers catch DecodeError to handle all three alike.
//
// Also the texts they fail with, shared by every reader (the ordered-JSON helpers of json_fields.h
// and the generic readers over both JSON trees of field_reader.h), so a record read from either
// tree fails alike. They sit here, below both readers, so that neither calls the other back.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace fc::protocol {

class DecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A discriminator ("source", "kind", "type") that names no known kind.
class FormatError : public DecodeError {
public:
    using DecodeError::DecodeError;
};

// A required key missing or null, a value of the wrong JSON type, an integer given a real.
class TypeError : public DecodeError {
public:
    using DecodeError::DecodeError;
};

// An enumeration text that is none of the wire names.
class ValueError : public DecodeError {
public:
    using DecodeError::DecodeError;
};

namespace field {

// Longest excerpt of a value quoted in an error text, in bytes, before the "…": an error never
// carries a whole hostile value.
inline constexpr std::size_t kExcerptBytes = 40;
// At most `limit` bytes of `text` (cut on a character boundary), followed by "…" when cut.
std::string clip(std::string_view text, std::size_t limit = kExcerptBytes);

[[noreturn]] void failType(std::string_view key, std::string_view expected);
[[noreturn]] void failMissing(std::string_view key, std::string_view expected);
[[noreturn]] void failOutOfRange(std::string_view key);
// A key read from a value that is no object.
[[noreturn]] void failNotAnObject(std::string_view key);
// Fails with FormatError "Unknown <what> <key>: <shown>"; `shown` is the discriminator as quoted.
[[noreturn]] void failUnknownKindText(std::string_view what, std::string_view key, std::string_view shown);

} // namespace field

} // namespace fc::protocol
