#pragma once
// The field helpers: the only code that reads or writes JSON values for the records and messages.
//
// They hold the strict reading rules in one place:
//  - a missing key and a null are both "absent"; a required field that is absent fails the read;
//  - a present value of the wrong JSON type fails the read, even for optional fields;
//  - integers accept integer numbers only (3.0 is refused) within the signed 64-bit range;
//  - reals accept any number and are always written as reals ("1.0");
//  - flags accept booleans only; enumerations accept their exact wire names only;
//  - writers never write null: an absent optional field leaves its key out.
//
// Nested records are held as Ptr<T> (shared, immutable). An optional nested record is a null Ptr.
//
// Records declare their fields once (field_table.h); the readers behind these rules are generic
// over the JSON tree they read (field_reader.h), so a record read from ordered JSON and the same
// record read from an incoming frame (decode.h) pass or fail alike, with the failure texts of
// errors.h (clip, failType, failMissing, ...).

#include "protocol/enums.h"
#include "protocol/errors.h"
#include "protocol/field_table.h"
#include "protocol/json_fwd.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace fc::protocol {


namespace field {

// Decodes JSON text; a syntax error becomes a TypeError so callers catch one kind. The same bounds
// and number rules as the incoming-frame reader apply: text longer than kMaxFrameBytes, values
// deeper than kMaxDepth, integers beyond 64 bits and a leading byte-order mark all fail.
Json parse(std::string_view text);
// JSON allows a "\u" escape of half a UTF-16 surrogate pair on its own (a server that cuts names by
// UTF-16 units sends one after cutting an emoji in half), which neither parser takes. Both readers
// read such an escape as U+FFFD, as the rest of the world does: this gives the text with every
// lone surrogate escape written as "\ufffd" (the same length), or nothing when it holds none.
std::optional<std::string> withLoneSurrogatesReplaced(std::string_view text);
// Encodes to compact JSON text, keys in insertion order.
std::string dump(const Json& value);

// The value under key, or nullptr when the key is missing or null. Fails when `object` is no object.
const Json* find(const Json& object, std::string_view key);
// Fails unless `value` is a JSON object; `what` names the record for the message.
void requireObject(const Json& value, std::string_view what);

std::string requiredText(const Json& object, std::string_view key);
std::optional<std::string> optionalText(const Json& object, std::string_view key);

std::int64_t requiredInt(const Json& object, std::string_view key);
std::optional<std::int64_t> optionalInt(const Json& object, std::string_view key);

double requiredReal(const Json& object, std::string_view key);
std::optional<double> optionalReal(const Json& object, std::string_view key);

bool requiredFlag(const Json& object, std::string_view key);
// True only for a present boolean true; anything else (missing, null, another type) reads as false.
// For the lenient flags of REST answers, which never fail a read.
bool trueFlag(const Json& object, std::string_view key);
std::optional<bool> optionalFlag(const Json& object, std::string_view key);

std::vector<std::string> requiredTextList(const Json& object, std::string_view key);
std::optional<std::vector<std::string>> optionalTextList(const Json& object, std::string_view key);

// Any JSON value, unchecked (for the few opaque payloads the protocol passes through).
Json requiredAny(const Json& object, std::string_view key);
// A JSON object kept as it is, unread (an opaque payload that must at least be an object).
Json requiredRawObject(const Json& object, std::string_view key);

// The discriminator of an abstract kind ("type", "source", "kind") when it is a string; none when
// it is missing, null or any other value, or when `object` is no object.
std::optional<std::string> kindName(const Json& object, std::string_view key);
// Fails with FormatError "Unknown <what> <key>: <value>", the discriminator shown as its text when it
// is a string, as "null" when missing or null, and as its JSON text otherwise (5, true), clipped to
// a short excerpt.
[[noreturn]] void failUnknownKind(const Json& object, std::string_view what, std::string_view key);

template <class E>
E requiredEnum(const Json& object, std::string_view key)
{
    return enumFromJson<E>(requiredText(object, key));
}

template <class E>
std::optional<E> optionalEnum(const Json& object, std::string_view key)
{
    auto text = optionalText(object, key);
    if (!text)
        return std::nullopt;
    return enumFromJson<E>(*text);
}

// Reads one record value. Abstract kinds (Track, RoundSlotSource, ...) dispatch through their
// static fromJson, which already returns a shared pointer; concrete records return by value.
template <class R>
Ptr<R> readRecord(const Json& value)
{
    if constexpr (std::is_abstract_v<R>) {
        return R::fromJson(value);
    } else {
        return std::make_shared<const R>(R::fromJson(value));
    }
}

template <class R>
Ptr<R> requiredRecord(const Json& object, std::string_view key)
{
    const Json* value = find(object, key);
    if (!value)
        failMissing(key, "an object");
    if (!value->is_object())
        failType(key, "an object");
    return readRecord<R>(*value);
}

template <class R>
Ptr<R> optionalRecord(const Json& object, std::string_view key)
{
    const Json* value = find(object, key);
    if (!value)
        return nullptr;
    if (!value->is_object())
        failType(key, "an object");
    return readRecord<R>(*value);
}

template <class R>
PtrList<R> readRecordList(const Json& array, std::string_view key)
{
    if (!array.is_array())
        failType(key, "an array");
    PtrList<R> out;
    out.reserve(array.size());
    for (const Json& element : array) {
        if (!element.is_object())
            failType(key, "an array of objects");
        out.push_back(readRecord<R>(element));
    }
    return out;
}

template <class R>
PtrList<R> requiredList(const Json& object, std::string_view key)
{
    const Json* value = find(object, key);
    if (!value)
        failMissing(key, "an array");
    return readRecordList<R>(*value, key);
}

template <class R>
std::optional<PtrList<R>> optionalList(const Json& object, std::string_view key)
{
    const Json* value = find(object, key);
    if (!value)
        return std::nullopt;
    return readRecordList<R>(*value, key);
}

// ---- writers ----------------------------------------------------------------------------------

inline void put(Json& object, std::string_view key, const std::string& value) { object[std::string(key)] = value; }
inline void put(Json& object, std::string_view key, const char* value) { object[std::string(key)] = value; }
inline void put(Json& object, std::string_view key, bool value) { object[std::string(key)] = value; }
inline void put(Json& object, std::string_view key, std::int64_t value) { object[std::string(key)] = value; }
inline void put(Json& object, std::string_view key, int value) { object[std::string(key)] = std::int64_t{value}; }
// Reals are written as reals even when integral, so "5.0" stays "5.0". A value with no JSON form
// (NaN, infinity) leaves the key out rather than writing null.
inline void put(Json& object, std::string_view key, double value)
{
    if (std::isfinite(value))
        object[std::string(key)] = value;
}
inline void put(Json& object, std::string_view key, const std::vector<std::string>& value)
{
    Json array = Json::array();
    for (const auto& text : value)
        array.push_back(text);
    object[std::string(key)] = std::move(array);
}
inline void put(Json& object, std::string_view key, const Json& value) { object[std::string(key)] = value; }

template <class E>
    requires std::is_enum_v<E>
void put(Json& object, std::string_view key, E value)
{
    object[std::string(key)] = std::string(toJson(value));
}

template <class R>
void put(Json& object, std::string_view key, const Ptr<R>& record)
{
    if (record)
        object[std::string(key)] = record->toJson();
}

template <class R>
void put(Json& object, std::string_view key, const PtrList<R>& records)
{
    Json array = Json::array();
    for (const auto& record : records)
        array.push_back(record->toJson());
    object[std::string(key)] = std::move(array);
}

// Optional fields: the key is written only when a value is present.
template <class T>
void put(Json& object, std::string_view key, const std::optional<T>& value)
{
    if (value)
        put(object, key, *value);
}

// Writes every field of the table, in table order.
template <class Fields, class Table>
void writeFields(Json& json, const Fields& fields, const Table& table)
{
    forEachDef(table, [&](const auto& entry) {
        using Entry = std::remove_cvref_t<decltype(entry)>;
        const auto& value = fields.*(entry.member);
        if constexpr (Entry::rule == Rule::whenTrue) {
            if (value)
                put(json, entry.key, true);
        } else if constexpr (Entry::rule == Rule::object) {
            put(json, entry.key, value.is_null() ? Json::object() : value);
        } else {
            put(json, entry.key, value);
        }
    });
}

} // namespace field
} // namespace fc::protocol
