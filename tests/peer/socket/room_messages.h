#pragma once
// Reading and writing the room session's messages, shared by the room model and its command
// families. The readers are lenient (a value of another type reads as absent): the socket's frame
// check has refused a command whose fields do not fit its shape before any handler reads it.

#include "peer/socket/ws_server.h"

#include <cstdint>
#include <optional>
#include <string>

namespace fc::test::room_messages {

using protocol::Json;

inline std::optional<std::string> textOf(const Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

inline std::optional<std::int64_t> intOf(const Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer())
        return std::nullopt;
    return it->get<std::int64_t>();
}

inline std::optional<bool> flagOf(const Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_boolean())
        return std::nullopt;
    return it->get<bool>();
}

// A message of `type` with nothing else in it yet.
inline Json typed(const char* type)
{
    Json message = Json::object();
    message["type"] = type;
    return message;
}

// Acknowledges a request that carries an id.
inline void ack(PeerWsConnection& connection, const Json& request)
{
    if (const auto id = textOf(request, "id")) {
        Json message = typed("ack");
        message["id"] = *id;
        connection.sendJson(message);
    }
}

} // namespace fc::test::room_messages
