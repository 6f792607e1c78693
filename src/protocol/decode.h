#pragma once
// The reader of incoming frames: JSON text straight to a server message, through the fast
// parser's DOM (no ordered JSON tree in between), within fixed bounds.
//
//  - a frame longer than kMaxFrameBytes fails before it is parsed;
//  - a value nested deeper than kMaxDepth fails in the parser;
//  - the time taken is linear in the frame's size (objects are read member by member, a repeated
//    key's last value wins as in field::parse, unknown keys are skipped);
//  - error texts quote at most a short excerpt of any value.
//
// It reads exactly what ServerToClientMessage::fromJson(field::parse(text)) reads, and fails
// wherever that fails; the two differ only in the wording of syntax errors.
//
// Thread-safe: each thread keeps its own parser. The records returned own all their data.

#include "protocol/server_messages.h"

#include <string_view>

namespace fc::protocol {

// Throws a DecodeError (TypeError for text that is no JSON or breaks a bound).
Ptr<ServerToClientMessage> decodeServerMessage(std::string_view text);

} // namespace fc::protocol
