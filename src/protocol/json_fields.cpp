#include "protocol/json_fields.h"

#include "protocol/field_reader.h"
#include "protocol/object_builder.h"

#include <memory>

namespace fc::protocol::field {

namespace {

// The library's syntax error texts are kept up to this length: long enough for the position and
// the reason, too short for a hostile value.
constexpr std::size_t kSyntaxErrorBytes = 200;

// Builds ordered JSON from the library's tokenizer (an event parser, not recursive) with the
// incoming-frame reader's rules: values deeper than kMaxDepth and integers beyond 64 bits fail
// (the library would turn the latter into reals; the frame reader refuses them, and both readers
// must agree), and objects are built in linear time with the last value of a repeated key kept at
// its first place, as the library's own builder does in quadratic time.
class BoundedBuilder {
public:
    explicit BoundedBuilder(Json& root)
        : m_root(root)
    {
    }

    bool null() { return add(nullptr) != nullptr; }
    bool boolean(bool v) { return add(v) != nullptr; }
    bool number_integer(Json::number_integer_t v) { return add(v) != nullptr; }
    bool number_unsigned(Json::number_unsigned_t v) { return add(v) != nullptr; }
    bool number_float(Json::number_float_t v, const Json::string_t& lexeme)
    {
        if (lexeme.find_first_of(".eE") == std::string::npos)
            throw TypeError("Invalid JSON: integer outside the 64-bit range: " + clip(lexeme));
        return add(v) != nullptr;
    }
    bool string(Json::string_t& v) { return add(std::move(v)) != nullptr; }
    bool binary(Json::binary_t&) { return false; }
    bool start_object(std::size_t)
    {
        Json* object = add(Json::object());
        m_open.push_back({object, std::make_unique<ObjectBuilder>(object->get_ref<Json::object_t&>()), {}});
        return true;
    }
    bool key(Json::string_t& key)
    {
        m_open.back().key = std::move(key);
        return true;
    }
    bool end_object()
    {
        m_open.pop_back();
        return true;
    }
    bool start_array(std::size_t)
    {
        m_open.push_back({add(Json::array()), nullptr, {}});
        return true;
    }
    bool end_array()
    {
        m_open.pop_back();
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error)
    {
        throw TypeError("Invalid JSON: " + clip(error.what(), kSyntaxErrorBytes));
    }

private:
    struct Open {
        Json* value;
        std::unique_ptr<ObjectBuilder> members; // objects only
        std::string key;                        // the key of the member being read
    };

    // Places a value at the current level; fails when it would sit deeper than kMaxDepth.
    Json* add(Json value)
    {
        if (m_open.size() + 1 > kMaxDepth)
            throw TypeError("Invalid JSON: nested deeper than " + std::to_string(kMaxDepth) + " levels");
        if (m_open.empty()) {
            m_root = std::move(value);
            return &m_root;
        }
        Open& parent = m_open.back();
        if (parent.members)
            return parent.members->add(parent.key, std::move(value));
        auto& elements = parent.value->get_ref<Json::array_t&>();
        elements.push_back(std::move(value));
        return &elements.back();
    }

    Json& m_root;
    // The containers being read, outermost first. A parent is not changed while a child is open,
    // so these pointers stay valid.
    std::vector<Open> m_open;
};

// A missing key reads as absent; `object` must be an object.
JsonView lookup(const Json& object, std::string_view key)
{
    if (!object.is_object())
        failNotAnObject(key);
    return JsonView(object).find(key);
}

template <class T>
T required(const Json& object, std::string_view key)
{
    return readField<T, Rule::required>(lookup(object, key), key);
}

template <class T>
std::optional<T> optional(const Json& object, std::string_view key)
{
    return readField<std::optional<T>, Rule::optional>(lookup(object, key), key);
}

// The value of the four hex digits at `at`, or -1.
int hexQuad(std::string_view text, std::size_t at)
{
    if (at + 4 > text.size())
        return -1;
    int value = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
        const char c = text[i];
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

bool isHighSurrogate(int unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(int unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

} // namespace

std::optional<std::string> withLoneSurrogatesReplaced(std::string_view text)
{
    std::optional<std::string> repaired;
    // A backslash stands only inside strings, and starts an escape of two characters or a "\u" of six.
    for (std::size_t at = text.find('\\'); at != std::string_view::npos && at + 1 < text.size(); at = text.find('\\', at)) {
        if (text[at + 1] != 'u') {
            at += 2;
            continue;
        }
        const int unit = hexQuad(text, at + 2);
        if (isHighSurrogate(unit) && text.substr(at + 6, 2) == "\\u" && isLowSurrogate(hexQuad(text, at + 8))) {
            at += 12; // a whole pair
            continue;
        }
        if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
            if (!repaired)
                repaired.emplace(text);
            repaired->replace(at + 2, 4, "fffd");
        }
        at += 6;
    }
    return repaired;
}

Json parse(std::string_view text)
{
    if (text.size() > kMaxFrameBytes)
        throw TypeError("Invalid JSON: " + std::to_string(text.size()) + " bytes, more than the limit of " +
                        std::to_string(kMaxFrameBytes));
    if (text.starts_with("\xEF\xBB\xBF"))
        throw TypeError("Invalid JSON: a byte-order mark before the value");
    const std::optional<std::string> repaired = withLoneSurrogatesReplaced(text);
    if (repaired)
        text = *repaired;
    try {
        Json result;
        BoundedBuilder builder(result);
        Json::sax_parse(text, &builder);
        return result;
    } catch (const nlohmann::json::exception& error) {
        // The library's texts quote the token read last, which may be a whole hostile value.
        throw TypeError("Invalid JSON: " + clip(error.what(), kSyntaxErrorBytes));
    }
}

std::string dump(const Json& value)
{
    return value.dump();
}

void requireObject(const Json& value, std::string_view what)
{
    requireObjectView(JsonView(value), what);
}

const Json* find(const Json& object, std::string_view key)
{
    if (!object.is_object())
        failNotAnObject(key);
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

std::string requiredText(const Json& object, std::string_view key)
{
    return required<std::string>(object, key);
}

std::optional<std::string> optionalText(const Json& object, std::string_view key)
{
    return optional<std::string>(object, key);
}

std::int64_t requiredInt(const Json& object, std::string_view key)
{
    return required<std::int64_t>(object, key);
}

std::optional<std::int64_t> optionalInt(const Json& object, std::string_view key)
{
    return optional<std::int64_t>(object, key);
}

double requiredReal(const Json& object, std::string_view key)
{
    return required<double>(object, key);
}

std::optional<double> optionalReal(const Json& object, std::string_view key)
{
    return optional<double>(object, key);
}

bool trueFlag(const Json& object, std::string_view key)
{
    const Json* value = find(object, key);
    return value && value->is_boolean() && value->get<bool>();
}

bool requiredFlag(const Json& object, std::string_view key)
{
    return required<bool>(object, key);
}

std::optional<bool> optionalFlag(const Json& object, std::string_view key)
{
    return optional<bool>(object, key);
}

std::vector<std::string> requiredTextList(const Json& object, std::string_view key)
{
    return required<std::vector<std::string>>(object, key);
}

std::optional<std::vector<std::string>> optionalTextList(const Json& object, std::string_view key)
{
    return optional<std::vector<std::string>>(object, key);
}

Json requiredAny(const Json& object, std::string_view key)
{
    const JsonView value = lookup(object, key);
    if (!value.present())
        failMissing(key, "a value");
    return value.toJson();
}

Json requiredRawObject(const Json& object, std::string_view key)
{
    return readField<Json, Rule::object>(lookup(object, key), key);
}

std::optional<std::string> kindName(const Json& object, std::string_view key)
{
    const auto name = kindNameView(JsonView(object), key);
    if (!name)
        return std::nullopt;
    return std::string(*name);
}

void failUnknownKind(const Json& object, std::string_view what, std::string_view key)
{
    failUnknownKindView(JsonView(object), what, key);
}

} // namespace fc::protocol::field
