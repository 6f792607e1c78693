#pragma once
// The one checker of what clients send, on both halves of the peer: a request's JSON body at any
// depth (request_body.h reads it) and every room command on the socket. A field keeps one limit
// wherever it is sent, declared once in a table of field names (peerFieldLimit): names, labels and
// ids are texts of at most 200 characters, numbers stay within their field's range (tempos, hues,
// volumes, weights, beeps, and lengths in milliseconds of at most a day). A field the table does
// not name has no limit beyond its type.
//
// Every check that fails throws a PeerRefusal naming the field; the HTTP half answers it as
// {"message": <text naming the field>, "field": <the field>} with its status (400 for a value of the
// wrong type or out of its range, 404 for an id that names nothing, 409 for a change that cannot be
// made, 415 for a file of a kind the server does not take), the socket as an "error" with its text.

#include "protocol/json_fields.h"

#include <QtGlobal>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace fc::test {

struct PeerHttpAnswer;

class PeerRefusal : public std::runtime_error {
public:
    PeerRefusal(int status, std::string field, const std::string& message);
    int status() const { return m_status; }
    // The field the refusal names (empty when it names none).
    const std::string& field() const { return m_field; }
    // The HTTP half's answer to it (defined by the HTTP half, http_server.cpp).
    PeerHttpAnswer answer() const;

private:
    int m_status;
    std::string m_field;
};

[[noreturn]] void peerRefuse(int status, const std::string& field, const std::string& message);
// A field's key as refusals quote it.
std::string peerQuoted(std::string_view key);

// The longest name or title the server keeps, in characters.
inline constexpr qsizetype kPeerMaxNameLength = 200;
// The longest id the server takes, in characters.
inline constexpr qsizetype kPeerMaxIdLength = 200;

struct PeerValueRange {
    double min;
    double max;
};

// What one field may hold: a text of at most `longest` characters (counted as the clients count
// them, in UTF-16 units), or a number within `range`. A value of the other kind is not this
// table's to judge (the readers check types).
struct PeerFieldLimit {
    std::optional<qsizetype> longest = std::nullopt;
    std::optional<PeerValueRange> range = std::nullopt;
};

// The declared limit of a field by its key; none for a field without one.
const PeerFieldLimit* peerFieldLimit(std::string_view key);
// Refuses a number under `key` that is not finite or lies outside its range (values of other keys,
// and non-numbers, pass).
void peerCheckRange(std::string_view key, const protocol::Json& value);
// Refuses the value under `key` that breaks its limit; other values pass.
void peerCheckField(std::string_view key, const protocol::Json& value);
// The same for every field of a JSON value, at any depth.
void peerCheckFields(const protocol::Json& value);

// The socket's check of a room command before any handler reads it: its fields must fit the
// command's shape as the client writes it (the protocol's field table of its type: every field
// read with its type and rule, so a playback or break mode the server does not know is refused),
// and every field its limit. The reason it is refused, or none.
std::optional<std::string> peerCommandMisfit(const std::string& type, const protocol::Json& message);

} // namespace fc::test
