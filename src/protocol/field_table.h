#pragma once
// One declaration per field. A record lists its fields once, as an X-macro list
//
//   #define FC_MEMBER_FIELDS(F) F(std::string, userId, "userId", req) F(std::optional<bool>, online, "online", opt)
//
// and FC_RECORD(Member, FC_MEMBER_FIELDS) generates from it the `Fields` aggregate (built with
// designated initialisers), the constructor, one accessor per field and `fieldTable`, a
// compile-time tuple of {wire key, member pointer, rule}. That table alone drives reading (from
// ordered JSON and from the fast DOM alike), writing (keys in table order) and the tests' lists of
// optional keys.
//
// Rules:
//   req       must be present and not null
//   opt       may be absent or null (std::optional<T>, or a Ptr<T> left null)
//   optBlank  an optional enumeration that may also be the empty text, which reads as absent (some
//             writers reset such a value with "")
//   whenTrue  a flag written only when true (outgoing messages only)
//   object    a JSON payload kept as it is, which must be an object

#include "protocol/enums.h"
#include "protocol/json_fwd.h"

#include <cstddef>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace fc::protocol::field {

class JsonView;
class DomView;

enum class Rule { required, optional, optionalOrBlank, whenTrue, object };

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
struct IsOptionalEnum : std::false_type {};
template <class T>
struct IsOptionalEnum<std::optional<T>> : std::is_enum<T> {};

template <class T>
struct IsPtr : std::false_type {};
template <class T>
struct IsPtr<std::shared_ptr<const T>> : std::true_type {};

// One entry of a record's field table.
template <class S, class T, Rule R>
struct FieldDef {
    using Type = T;
    static constexpr Rule rule = R;
    std::string_view key;
    T S::*member;
};

template <class S, class T, Rule R>
constexpr FieldDef<S, T, R> def(std::string_view key, T S::*member)
{
    static_assert(R != Rule::required || !IsOptional<T>::value, "an optional value needs the rule opt");
    static_assert(R != Rule::optional || IsOptional<T>::value || IsPtr<T>::value, "opt needs std::optional or Ptr");
    static_assert(R != Rule::optionalOrBlank || IsOptionalEnum<T>::value, "optBlank is for optional enumerations");
    static_assert(R != Rule::whenTrue || std::is_same_v<T, bool>, "whenTrue is for flags");
    static_assert(R != Rule::object || std::is_same_v<T, Json>, "object is for raw JSON payloads");
    return {key, member};
}

// Scalars are returned by value, everything else by reference.
template <class T>
using Get = std::conditional_t<std::is_scalar_v<T>, T, const T&>;

// Calls f(entry) for every entry of a field table, in order.
template <class Table, class F>
constexpr void forEachDef(const Table& table, F&& f)
{
    std::apply([&](const auto&... entry) { (f(entry), ...); }, table);
}

// True when the record's table has an entry for `key` that may be left out.
template <class Table>
constexpr bool isOptionalKey(const Table& table, std::string_view key)
{
    bool optional = false;
    forEachDef(table, [&](const auto& entry) {
        if (entry.key == key)
            optional = std::remove_cvref_t<decltype(entry)>::rule != Rule::required
                && std::remove_cvref_t<decltype(entry)>::rule != Rule::object;
    });
    return optional;
}

} // namespace fc::protocol::field

#define FC_FIELD_RULE_req ::fc::protocol::field::Rule::required
#define FC_FIELD_RULE_opt ::fc::protocol::field::Rule::optional
#define FC_FIELD_RULE_optBlank ::fc::protocol::field::Rule::optionalOrBlank
#define FC_FIELD_RULE_whenTrue ::fc::protocol::field::Rule::whenTrue
#define FC_FIELD_RULE_object ::fc::protocol::field::Rule::object

#define FC_FIELD_MEMBER(type, name, key, rule) type name{};
#define FC_FIELD_GETTER(type, name, key, rule) \
    ::fc::protocol::field::Get<type> name() const { return m_fields.name; }
#define FC_FIELD_DEF(type, name, key, rule) \
    ::fc::protocol::field::def<Fields, type, FC_FIELD_RULE_##rule>(key, &Fields::name),

// The Fields aggregate and the table, without constructor or accessors.
#define FC_FIELDS_AND_TABLE(LIST)                                \
    struct Fields {                                              \
        LIST(FC_FIELD_MEMBER)                                    \
    };                                                           \
    static constexpr auto fieldTable = std::tuple{LIST(FC_FIELD_DEF)};

// Accessors of a field list, for classes that hold their fields in m_fields.
#define FC_FIELD_ACCESSORS(LIST) LIST(FC_FIELD_GETTER)

// Both readers of a record (declared here, defined by FC_DEFINE_READERS in the record's source).
#define FC_DECLARE_READERS(Class)                                       \
    static Class fromJson(const ::fc::protocol::Json& json);            \
    static Class fromView(const ::fc::protocol::field::JsonView& value); \
    static Class fromView(const ::fc::protocol::field::DomView& value);

// A concrete, immutable record: Fields, table, constructor, readers, writer and accessors.
#define FC_RECORD(Class, LIST) FC_RECORD_WITH(Class, LIST, )

// The same, with a qualifier for toJson (override, for a class with a polymorphic base).
#define FC_RECORD_WITH(Class, LIST, qualifier)                                   \
public:                                                                          \
    FC_FIELDS_AND_TABLE(LIST)                                                    \
    explicit Class(Fields fields)                                                \
        : m_fields(std::move(fields))                                            \
    {                                                                            \
    }                                                                            \
    FC_DECLARE_READERS(Class)                                                    \
    ::fc::protocol::Json toJson() const qualifier;                               \
    const Fields& fields() const { return m_fields; }                            \
    FC_FIELD_ACCESSORS(LIST)                                                     \
                                                                                 \
private:                                                                         \
    Fields m_fields;                                                             \
                                                                                 \
public:

// Accessors that reach the fields through fields(), for classes whose base holds them.
#define FC_FIELD_GETTER_VIA_FIELDS(type, name, key, rule) \
    ::fc::protocol::field::Get<type> name() const { return fields().name; }
