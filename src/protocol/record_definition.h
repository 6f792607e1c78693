#pragma once
// What a record's source includes to define the readers and the writer its header declares: the
// readers over both JSON trees (field_reader.h) and the writers (json_fields.h), which these
// macros put together.

#include "protocol/field_reader.h"
#include "protocol/json_fields.h"

// Defines the readers declared by FC_DECLARE_READERS; `Name` is the record's name in error texts.
#define FC_DEFINE_READERS(Class, Name)                                                       \
    Class Class::fromJson(const ::fc::protocol::Json& json)                                  \
    {                                                                                        \
        return fromView(::fc::protocol::field::JsonView(json));                              \
    }                                                                                        \
    Class Class::fromView(const ::fc::protocol::field::JsonView& value)                      \
    {                                                                                        \
        return Class(::fc::protocol::field::readFields<Fields, fieldTable>(value, Name));    \
    }                                                                                        \
    Class Class::fromView(const ::fc::protocol::field::DomView& value)                       \
    {                                                                                        \
        return Class(::fc::protocol::field::readFields<Fields, fieldTable>(value, Name));    \
    }

// Defines toJson: `tagKey` and `tagValue` first when given (a kind's discriminator), then the table.
#define FC_DEFINE_WRITER(Class)                                                              \
    ::fc::protocol::Json Class::toJson() const                                               \
    {                                                                                        \
        ::fc::protocol::Json json = ::fc::protocol::Json::object();                          \
        ::fc::protocol::field::writeFields(json, fields(), fieldTable);                      \
        return json;                                                                         \
    }

#define FC_DEFINE_TAGGED_WRITER(Class, tagKey, tagValue)                                     \
    ::fc::protocol::Json Class::toJson() const                                               \
    {                                                                                        \
        ::fc::protocol::Json json = ::fc::protocol::Json::object();                          \
        ::fc::protocol::field::put(json, tagKey, std::string(tagValue));                     \
        ::fc::protocol::field::writeFields(json, fields(), fieldTable);                      \
        return json;                                                                         \
    }

#define FC_DEFINE_RECORD(Class, Name) \
    FC_DEFINE_READERS(Class, Name)    \
    FC_DEFINE_WRITER(Class)
