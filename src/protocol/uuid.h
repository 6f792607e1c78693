#pragma once
// Random (version 4) UUIDs for the ids that the client gives its outgoing messages.

#include <string>

namespace fc::protocol {

// A fresh random UUID in its canonical lower-case form, for example
// "3f2b8c1e-9a4d-4f6b-8e2a-7c5d1b0a9e34": version nibble 4, variant bits 10.
std::string makeUuidV4();

} // namespace fc::protocol
