/*
 * Turns a decoded frame into one concrete message and defines how every message is read and
 * written. All three entry points end in one template, which looks up "type" in a table built from
 * the header's message list and calls the matching class's own reader. A message added to that
 * list therefore gets its table row, readers and writer here without further edits.
 */
#include "protocol/server_messages.h"

#include "protocol/record_definition.h"
#include "protocol/plan_templates.h"
#include "protocol/playback_relay.h"

#include <memory>

namespace fc::protocol {

namespace {

template <class T, class V>
Ptr<ServerToClientMessage> readAs(const V& value)
{
    return std::make_shared<const T>(T::fromView(value));
}

template <class V>
struct MessageReader {
    std::string_view type;
    Ptr<ServerToClientMessage> (*read)(const V&);
};

// V is no macro parameter: it binds to the template the list expands in, giving each view type its
// own table.
#define FC_SERVER_MESSAGE_READER(Class, kind, wire) MessageReader<V>{wire, &readAs<Class, V>},

// Compared in the list's order; the first equal type selects the reader.
template <class V>
constexpr MessageReader<V> messageReaders[] = {FC_SERVER_MESSAGE_KINDS(FC_SERVER_MESSAGE_READER)};

#undef FC_SERVER_MESSAGE_READER

template <class V>
Ptr<ServerToClientMessage> readMessage(const V& value)
{
    // For example, "ack" fails against "welcome", matches the second row and is read as Ack; no
    // later row is tried.
    if (const auto type = field::kindNameView(value, "type")) {
        for (const auto& reader : messageReaders<V>) {
            if (reader.type == *type)
                return reader.read(value);
        }
    }
    field::failUnknownKindView(value, "ServerToClientMessage", "type");
}

} // namespace

Ptr<ServerToClientMessage> ServerToClientMessage::fromJson(const Json& json)
{
    return readMessage(field::JsonView(json));
}

Ptr<ServerToClientMessage> ServerToClientMessage::fromView(const field::JsonView& value)
{
    return readMessage(value);
}

Ptr<ServerToClientMessage> ServerToClientMessage::fromView(const field::DomView& value)
{
    return readMessage(value);
}

// Readers and writers of every message of the list, the live playback ones included.
#define FC_SERVER_MESSAGE_DEFINE(Class, kind, wire) \
    FC_DEFINE_READERS(Class, #Class)               \
    FC_DEFINE_TAGGED_WRITER(Class, "type", wireType)
FC_SERVER_MESSAGE_KINDS(FC_SERVER_MESSAGE_DEFINE)
#undef FC_SERVER_MESSAGE_DEFINE

} // namespace fc::protocol
