#pragma once
// The members of an ordered JSON object being built, as both readers build them: a repeated key
// keeps its first place and its last value (what the JSON library's own builder does, but in linear
// time). Used by the bounded parser of JSON text and by the fast DOM's copies to ordered JSON.

#include "protocol/json_fwd.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace fc::protocol::field {

// Appends a member to an object being built, keeping the first place and the last value of a
// repeated key. Objects are read in linear time: a hash index is built only for larger objects.
class ObjectBuilder {
public:
    explicit ObjectBuilder(Json::object_t& object)
        : m_members(object)
    {
    }

    Json* add(std::string_view key, Json value)
    {
        if (m_members.size() < kLinearLimit) {
            for (auto& member : m_members) {
                if (member.first == key) {
                    member.second = std::move(value);
                    return &member.second;
                }
            }
        } else {
            if (m_index.empty()) {
                for (std::size_t i = 0; i < m_members.size(); ++i)
                    m_index.emplace(m_members[i].first, i);
            }
            const auto found = m_index.find(std::string(key));
            if (found != m_index.end()) {
                m_members[found->second].second = std::move(value);
                return &m_members[found->second].second;
            }
        }
        m_members.emplace_back(std::string(key), std::move(value));
        if (!m_index.empty())
            m_index.emplace(m_members.back().first, m_members.size() - 1);
        return &m_members.back().second;
    }

private:
    static constexpr std::size_t kLinearLimit = 16;
    Json::object_t::Container& m_members;
    // Key -> place in m_members, built once the object outgrows a linear search.
    std::unordered_map<std::string, std::size_t> m_index;
};

} // namespace fc::protocol::field
