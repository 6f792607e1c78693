#pragma once
// The record readers, generic over a small "value view" so that the same strict rules and the same
// error texts apply whichever tree a record is read from:
//   JsonView  an ordered JSON value (records built in code, tests, the room holder's clones);
//   DomView   an element of the fast parser's read-only DOM (every incoming frame).
//
// An object is read by walking its members once and sending each key to its slot in the record's
// field table: linear in the object's size, unknown keys skipped. When a key occurs more than once
// the last occurrence wins, in both readers (the ordered JSON parser keeps the last value too).
// The fields are then read in table order, so the first failing field is the same in both.
//
// It stands on the failure texts of errors.h alone, below the ordered-JSON helpers of json_fields.h,
// which read through it. Included only by the readers' sources (record_definition.h for the
// records', json_fields.cpp, decode.cpp): it brings in the fast parser's header.

#include "protocol/errors.h"
#include "protocol/field_table.h"
#include "protocol/json_fwd.h"

#include <nlohmann/json.hpp>

// The parser's result types hold an unset value next to an error code; GCC's flow analysis then
// reports reads of the unset value on paths that check the error first.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#include <simdjson.h>
#pragma GCC diagnostic pop

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace fc::protocol::field {

// ---- views ------------------------------------------------------------------------------------

enum class IntegerKind { notInteger, inRange, outOfRange };

class JsonView {
public:
    JsonView() = default;
    explicit JsonView(const Json& json)
        : m_json(&json)
    {
    }

    // False for a missing key (a default view) and for null.
    bool present() const { return m_json && !m_json->is_null(); }
    bool isObject() const { return m_json && m_json->is_object(); }
    bool isArray() const { return m_json->is_array(); }
    bool isString() const { return m_json->is_string(); }
    bool isBool() const { return m_json->is_boolean(); }
    bool isNumber() const { return m_json->is_number(); }
    bool isNull() const { return m_json->is_null(); }

    IntegerKind integerKind() const
    {
        if (m_json->is_number_unsigned())
            return m_json->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                ? IntegerKind::outOfRange
                : IntegerKind::inRange;
        return m_json->is_number_integer() ? IntegerKind::inRange : IntegerKind::notInteger;
    }
    std::int64_t integer() const
    {
        return m_json->is_number_unsigned() ? static_cast<std::int64_t>(m_json->get<std::uint64_t>())
                                            : m_json->get<std::int64_t>();
    }
    double real() const { return m_json->get<double>(); }
    bool flag() const { return m_json->get<bool>(); }
    std::string_view text() const { return m_json->get_ref<const std::string&>(); }
    std::size_t size() const { return m_json->size(); }

    template <class F>
    void forEachMember(F&& f) const
    {
        for (const auto& [key, value] : m_json->get_ref<const Json::object_t&>())
            f(std::string_view(key), JsonView(value));
    }
    template <class F>
    void forEachElement(F&& f) const
    {
        for (const Json& element : m_json->get_ref<const Json::array_t&>())
            f(JsonView(element));
    }

    // The value under key (absent when missing). `this` must be an object.
    JsonView find(std::string_view key) const
    {
        const auto it = m_json->find(key);
        return it == m_json->end() ? JsonView() : JsonView(*it);
    }

    Json toJson() const { return *m_json; }
    // Scalars as the writer would write them.
    std::string scalarText() const { return m_json->dump(); }

private:
    const Json* m_json = nullptr;
};

class DomView {
public:
    DomView() = default;
    explicit DomView(simdjson::dom::element element)
        : m_element(element)
        , m_has(true)
    {
    }

    bool present() const { return m_has && type() != simdjson::dom::element_type::NULL_VALUE; }
    bool isObject() const { return m_has && type() == simdjson::dom::element_type::OBJECT; }
    bool isArray() const { return type() == simdjson::dom::element_type::ARRAY; }
    bool isString() const { return type() == simdjson::dom::element_type::STRING; }
    bool isBool() const { return type() == simdjson::dom::element_type::BOOL; }
    bool isNumber() const
    {
        const auto t = type();
        return t == simdjson::dom::element_type::INT64 || t == simdjson::dom::element_type::UINT64
            || t == simdjson::dom::element_type::DOUBLE;
    }
    bool isNull() const { return type() == simdjson::dom::element_type::NULL_VALUE; }

    IntegerKind integerKind() const
    {
        switch (type()) {
        case simdjson::dom::element_type::INT64:
            return IntegerKind::inRange;
        case simdjson::dom::element_type::UINT64:
            return m_element.get_uint64().value_unsafe() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                ? IntegerKind::outOfRange
                : IntegerKind::inRange;
        default:
            return IntegerKind::notInteger;
        }
    }
    std::int64_t integer() const
    {
        if (type() == simdjson::dom::element_type::UINT64)
            return static_cast<std::int64_t>(m_element.get_uint64().value_unsafe());
        return m_element.get_int64().value_unsafe();
    }
    double real() const
    {
        switch (type()) {
        case simdjson::dom::element_type::INT64:
            return static_cast<double>(m_element.get_int64().value_unsafe());
        case simdjson::dom::element_type::UINT64:
            return static_cast<double>(m_element.get_uint64().value_unsafe());
        default:
            return m_element.get_double().value_unsafe();
        }
    }
    bool flag() const { return m_element.get_bool().value_unsafe(); }
    std::string_view text() const { return m_element.get_string().value_unsafe(); }
    // Exact below 2^24 elements; only used to reserve.
    std::size_t size() const
    {
        const simdjson::dom::array array = m_element.get_array().value_unsafe();
        return array.size();
    }

    template <class F>
    void forEachMember(F&& f) const
    {
        const simdjson::dom::object object = m_element.get_object().value_unsafe();
        for (const simdjson::dom::key_value_pair member : object)
            f(member.key, DomView(member.value));
    }
    template <class F>
    void forEachElement(F&& f) const
    {
        const simdjson::dom::array array = m_element.get_array().value_unsafe();
        for (const simdjson::dom::element element : array)
            f(DomView(element));
    }

    // The value under the last occurrence of key (absent when missing). `this` must be an object.
    DomView find(std::string_view key) const
    {
        DomView found;
        forEachMember([&](std::string_view name, DomView value) {
            if (name == key)
                found = value;
        });
        return found;
    }

    // A copy as ordered JSON with the parser's rules: a repeated key keeps its first place and its
    // last value. Depth is already bounded by the parser.
    Json toJson() const;
    std::string scalarText() const;

private:
    simdjson::dom::element_type type() const { return m_element.type(); }

    simdjson::dom::element m_element;
    bool m_has = false;
};

// ---- excerpts ---------------------------------------------------------------------------------

namespace detail {

template <class V>
void appendExcerpt(std::string& out, const V& value)
{
    if (out.size() > kExcerptBytes)
        return;
    if (value.isString()) {
        out += Json(std::string(clip(value.text()))).dump();
    } else if (value.isArray()) {
        out += '[';
        bool first = true;
        value.forEachElement([&](const V& element) {
            if (out.size() > kExcerptBytes)
                return;
            if (!first)
                out += ',';
            first = false;
            appendExcerpt(out, element);
        });
        out += ']';
    } else if (value.isObject()) {
        out += '{';
        bool first = true;
        value.forEachMember([&](std::string_view key, const V& member) {
            if (out.size() > kExcerptBytes)
                return;
            if (!first)
                out += ',';
            first = false;
            out += Json(std::string(clip(key))).dump();
            out += ':';
            appendExcerpt(out, member);
        });
        out += '}';
    } else {
        out += value.scalarText();
    }
}

} // namespace detail

// The value's JSON text, clipped like clip(): cheap whatever the value's size.
template <class V>
std::string excerpt(const V& value)
{
    std::string out;
    detail::appendExcerpt(out, value);
    return clip(out);
}

// ---- strict readers ---------------------------------------------------------------------------

template <class V>
void requireObjectView(const V& value, std::string_view what)
{
    if (!value.isObject())
        throw TypeError(std::string(what) + " must be a JSON object");
}

// The discriminator ("type", "source", "kind") when it is a string, else empty (`found` false).
template <class V>
std::optional<std::string_view> kindNameView(const V& object, std::string_view key)
{
    if (!object.isObject())
        return std::nullopt;
    const V value = object.find(key);
    if (!value.present() || !value.isString())
        return std::nullopt;
    return value.text();
}

template <class V>
[[noreturn]] void failUnknownKindView(const V& object, std::string_view what, std::string_view key)
{
    const V value = object.isObject() ? object.find(key) : V();
    const std::string shown = !value.present() ? std::string("null") : value.isString() ? clip(value.text()) : excerpt(value);
    failUnknownKindText(what, key, shown);
}

template <class T>
constexpr std::string_view expectedOf()
{
    if constexpr (std::is_same_v<T, std::string> || std::is_enum_v<T>)
        return "a string";
    else if constexpr (std::is_same_v<T, std::int64_t>)
        return "an integer";
    else if constexpr (std::is_same_v<T, double>)
        return "a number";
    else if constexpr (std::is_same_v<T, bool>)
        return "a boolean";
    else if constexpr (IsPtr<T>::value || std::is_same_v<T, Json>)
        return "an object";
    else
        return "an array";
}

template <class T>
struct ListOf;
template <class R>
struct ListOf<std::vector<std::shared_ptr<const R>>> {
    using Record = R;
};

template <class R, class V>
Ptr<R> readRecordView(const V& value)
{
    if constexpr (std::is_abstract_v<R>) {
        return R::fromView(value);
    } else {
        return std::make_shared<const R>(R::fromView(value));
    }
}

// A present (non-null) value of type T.
template <class T, class V>
T readPresent(const V& value, std::string_view key)
{
    if constexpr (std::is_same_v<T, std::string>) {
        if (!value.isString())
            failType(key, "a string");
        return std::string(value.text());
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        switch (value.integerKind()) {
        case IntegerKind::inRange:
            return value.integer();
        case IntegerKind::outOfRange:
            failOutOfRange(key);
        case IntegerKind::notInteger:
            break;
        }
        failType(key, "an integer");
    } else if constexpr (std::is_same_v<T, double>) {
        if (!value.isNumber())
            failType(key, "a number");
        return value.real();
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!value.isBool())
            failType(key, "a boolean");
        return value.flag();
    } else if constexpr (std::is_enum_v<T>) {
        if (!value.isString())
            failType(key, "a string");
        return enumFromJson<T>(value.text());
    } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
        if (!value.isArray())
            failType(key, "an array");
        std::vector<std::string> out;
        out.reserve(value.size());
        value.forEachElement([&](const V& element) {
            if (!element.isString())
                failType(key, "an array of strings");
            out.emplace_back(element.text());
        });
        return out;
    } else if constexpr (IsPtr<T>::value) {
        if (!value.isObject())
            failType(key, "an object");
        return readRecordView<typename T::element_type>(value);
    } else {
        using R = typename ListOf<T>::Record;
        if (!value.isArray())
            failType(key, "an array");
        T out;
        out.reserve(value.size());
        value.forEachElement([&](const V& element) {
            if (!element.isObject())
                failType(key, "an array of objects");
            out.push_back(readRecordView<R>(element));
        });
        return out;
    }
}

template <class T, Rule R, class V>
T readField(const V& value, std::string_view key)
{
    if constexpr (IsOptional<T>::value) {
        if (!value.present())
            return std::nullopt;
        if constexpr (R == Rule::optionalOrBlank) {
            if (value.isString() && value.text().empty())
                return std::nullopt;
        }
        return readPresent<typename T::value_type>(value, key);
    } else if constexpr (R == Rule::object) {
        if (!value.present())
            failMissing(key, "an object");
        if (!value.isObject())
            failType(key, "an object");
        return value.toJson();
    } else {
        if (!value.present()) {
            if constexpr (R == Rule::optional)
                return T{};
            else
                failMissing(key, expectedOf<T>());
        }
        return readPresent<T>(value, key);
    }
}

// Reads the record `what` whose fields are described by Table.
template <class Fields, const auto& Table, class V>
Fields readFields(const V& object, std::string_view what)
{
    requireObjectView(object, what);
    constexpr std::size_t count = std::tuple_size_v<std::remove_cvref_t<decltype(Table)>>;
    static constexpr auto keys = std::apply([](const auto&... entry) { return std::array<std::string_view, count>{entry.key...}; }, Table);

    std::array<V, count> slots{};
    std::size_t expected = 0; // writers send the keys in table order: try the next one first
    object.forEachMember([&](std::string_view key, const V& value) {
        std::size_t at = count;
        if (expected < count && keys[expected] == key) {
            at = expected;
        } else {
            for (std::size_t i = 0; i < count; ++i) {
                if (keys[i] == key) {
                    at = i;
                    break;
                }
            }
        }
        if (at == count)
            return; // a key this record does not know
        slots[at] = value;
        expected = at + 1;
    });

    Fields fields;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        ((fields.*(std::get<I>(Table).member) =
              readField<typename std::tuple_element_t<I, std::remove_cvref_t<decltype(Table)>>::Type,
                        std::tuple_element_t<I, std::remove_cvref_t<decltype(Table)>>::rule>(slots[I], std::get<I>(Table).key)),
         ...);
    }(std::make_index_sequence<count>{});
    return fields;
}

} // namespace fc::protocol::field
