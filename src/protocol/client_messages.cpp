/*
 * Builds the JSON of outgoing messages: the base toJson writes the envelope, then calls the
 * virtual writeFields, which messages with keys of their own override. Hello nests the objects
 * that its device and credential build themselves.
 */
#include "protocol/client_messages.h"

#include "protocol/uuid.h"

#include <utility>

namespace fc::protocol {

// The id is fixed here, so calling toJson twice gives the same id.
ClientToServerMessage::ClientToServerMessage()
    : m_id(makeUuidV4())
{
}

Json ClientToServerMessage::toJson() const
{
    Json json = Json::object();
    field::put(json, "type", std::string(type()));
    field::put(json, "id", m_id);
    writeFields(json);
    return json;
}

void ClientToServerMessage::writeFields(Json&) const
{
}

// ---- session ------------------------------------------------------------------------------------

ClientInfo::ClientInfo(Fields fields)
    : m_fields(std::move(fields))
{
}

void ClientInfo::writeFields(Json& json) const
{
    // Taken from the class constant (5), so Fields cannot change it.
    field::put(json, "protocolVersion", currentProtocolVersion);
    field::put(json, "appVersion", m_fields.appVersion);
}

Device::Device(Fields fields)
    : m_fields(std::move(fields))
{
}

Json Device::toJson() const
{
    Json json = Json::object();
    field::put(json, "id", m_fields.id);
    field::put(json, "kind", kind());
    field::put(json, "os", m_fields.os);
    field::put(json, "appVersion", m_fields.appVersion);
    return json;
}

Hello::Hello(Fields fields)
    : m_fields(std::move(fields))
{
}

void Hello::writeFields(Json& json) const
{
    field::put(json, "device", m_fields.device.toJson());
    // Both getters read the same variant, so at most one returns non-null: a HelloDevAuth skips
    // "auth".
    if (const HelloAuth* token = auth())
        field::put(json, "auth", token->toJson());
    if (const HelloDevAuth* dev = devAuth())
        field::put(json, "devAuth", dev->toJson());
    field::put(json, "resumeConnId", m_fields.resumeConnId);
}

} // namespace fc::protocol
