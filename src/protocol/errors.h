#pragma once
// The failures of the protocol readers. Callers catch DecodeError to handle all three alike.

#include <stdexcept>
#include <string>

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

} // namespace fc::protocol
