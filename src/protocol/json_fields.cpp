#include "protocol/json_fields.h"

#include <limits>

namespace fc::protocol::field {

namespace {

std::string quoted(std::string_view key)
{
    return "\"" + std::string(key) + "\"";
}

const Json& present(const Json& object, std::string_view key, std::string_view expected)
{
    const Json* value = find(object, key);
    if (!value)
        failMissing(key, expected);
    return *value;
}

std::int64_t asInt(const Json& value, std::string_view key)
{
    if (value.is_number_integer()) {
        if (value.is_number_unsigned()) {
            const auto unsignedValue = value.get<std::uint64_t>();
            if (unsignedValue > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                throw TypeError("Key " + quoted(key) + " is outside the 64-bit integer range");
            return static_cast<std::int64_t>(unsignedValue);
        }
        return value.get<std::int64_t>();
    }
    failType(key, "an integer");
}

double asReal(const Json& value, std::string_view key)
{
    if (!value.is_number())
        failType(key, "a number");
    return value.get<double>();
}

std::string asText(const Json& value, std::string_view key)
{
    if (!value.is_string())
        failType(key, "a string");
    return value.get<std::string>();
}

bool asFlag(const Json& value, std::string_view key)
{
    if (!value.is_boolean())
        failType(key, "a boolean");
    return value.get<bool>();
}

std::vector<std::string> asTextList(const Json& value, std::string_view key)
{
    if (!value.is_array())
        failType(key, "an array");
    std::vector<std::string> out;
    out.reserve(value.size());
    for (const Json& element : value) {
        if (!element.is_string())
            failType(key, "an array of strings");
        out.push_back(element.get<std::string>());
    }
    return out;
}

// The value under key read by `read`, or none when the key is missing or null.
template <class T>
std::optional<T> optionalValue(const Json& object, std::string_view key, T (*read)(const Json&, std::string_view))
{
    const Json* value = find(object, key);
    if (!value)
        return std::nullopt;
    return read(*value, key);
}

} // namespace

Json parse(std::string_view text)
{
    try {
        return Json::parse(text);
    } catch (const nlohmann::json::exception& error) {
        throw TypeError(std::string("Invalid JSON: ") + error.what());
    }
}

std::string dump(const Json& value)
{
    return value.dump();
}

void failType(std::string_view key, std::string_view expected)
{
    throw TypeError("Key " + quoted(key) + " must be " + std::string(expected));
}

void failMissing(std::string_view key, std::string_view expected)
{
    throw TypeError("Missing required key " + quoted(key) + " (expected " + std::string(expected) + ")");
}

void requireObject(const Json& value, std::string_view what)
{
    if (!value.is_object())
        throw TypeError(std::string(what) + " must be a JSON object");
}

const Json* find(const Json& object, std::string_view key)
{
    if (!object.is_object())
        throw TypeError("Expected a JSON object when reading " + quoted(key));
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

std::string requiredText(const Json& object, std::string_view key)
{
    return asText(present(object, key, "a string"), key);
}

std::optional<std::string> optionalText(const Json& object, std::string_view key)
{
    return optionalValue(object, key, &asText);
}

std::int64_t requiredInt(const Json& object, std::string_view key)
{
    return asInt(present(object, key, "an integer"), key);
}

std::optional<std::int64_t> optionalInt(const Json& object, std::string_view key)
{
    return optionalValue(object, key, &asInt);
}

double requiredReal(const Json& object, std::string_view key)
{
    return asReal(present(object, key, "a number"), key);
}

std::optional<double> optionalReal(const Json& object, std::string_view key)
{
    return optionalValue(object, key, &asReal);
}

bool requiredFlag(const Json& object, std::string_view key)
{
    return asFlag(present(object, key, "a boolean"), key);
}

std::optional<bool> optionalFlag(const Json& object, std::string_view key)
{
    return optionalValue(object, key, &asFlag);
}

std::vector<std::string> requiredTextList(const Json& object, std::string_view key)
{
    return asTextList(present(object, key, "an array"), key);
}

std::optional<std::vector<std::string>> optionalTextList(const Json& object, std::string_view key)
{
    return optionalValue(object, key, &asTextList);
}

Json requiredAny(const Json& object, std::string_view key)
{
    return present(object, key, "a value");
}

Json requiredRawObject(const Json& object, std::string_view key)
{
    const Json& value = present(object, key, "an object");
    if (!value.is_object())
        failType(key, "an object");
    return value;
}

std::optional<std::string> kindName(const Json& object, std::string_view key)
{
    const Json* value = object.is_object() ? find(object, key) : nullptr;
    if (!value || !value->is_string())
        return std::nullopt;
    return value->get<std::string>();
}

void failUnknownKind(const Json& object, std::string_view what, std::string_view key)
{
    const Json* value = object.is_object() ? find(object, key) : nullptr;
    const std::string shown = !value ? "null" : value->is_string() ? value->get<std::string>() : dump(*value);
    throw FormatError("Unknown " + std::string(what) + " " + std::string(key) + ": " + shown);
}

} // namespace fc::protocol::field
