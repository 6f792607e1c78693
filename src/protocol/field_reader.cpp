/*
 * Copies an element of the parser's read-only DOM into ordered JSON, recursing once per nested
 * value, and gets a scalar's text by dumping such a copy.
 */
#include "protocol/field_reader.h"

#include "protocol/object_builder.h"

#include <string>

namespace fc::protocol::field {

Json DomView::toJson() const
{
    using simdjson::dom::element_type;
    switch (type()) {
    case element_type::ARRAY: {
        Json out = Json::array();
        auto& elements = out.get_ref<Json::array_t&>();
        elements.reserve(size());
        forEachElement([&](const DomView& element) { elements.push_back(element.toJson()); });
        return out;
    }
    case element_type::OBJECT: {
        Json out = Json::object();
        ObjectBuilder builder(out.get_ref<Json::object_t&>());
        // The builder settles repeated keys: {"a":1,"b":2,"a":3} becomes {"a":3,"b":2}.
        forEachMember([&](std::string_view key, const DomView& value) { builder.add(key, value.toJson()); });
        return out;
    }
    case element_type::STRING:
        return std::string(text());
    case element_type::INT64:
        // The switch has already matched the type, so value_unsafe() can skip the error code here
        // and in the cases below.
        return m_element.get_int64().value_unsafe();
    case element_type::UINT64:
        return m_element.get_uint64().value_unsafe();
    case element_type::DOUBLE:
        return m_element.get_double().value_unsafe();
    case element_type::BOOL:
        return flag();
    case element_type::NULL_VALUE:
        break;
    }
    // Only null gets here, through its break.
    return nullptr;
}

std::string DomView::scalarText() const
{
    return toJson().dump();
}

} // namespace fc::protocol::field
