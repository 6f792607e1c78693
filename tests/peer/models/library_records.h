#pragma once
// The library model's records as its files share them: answers, records found by id in a list, and
// a record's text keys and cleared values. Only the library model's own files include it.

#include "peer/http/http_server.h"
#include "peer/input/request_body.h"

#include <optional>
#include <string>

namespace fc::test::library_records {

using Json = protocol::Json;

inline PeerHttpAnswer jsonAnswer(int status, const Json& body)
{
    return PeerHttpAnswer::json(status, QByteArray::fromStdString(body.dump()));
}

inline PeerHttpAnswer message(int status, const char* text)
{
    return jsonAnswer(status, Json{{"message", text}});
}

inline PeerHttpAnswer noContent()
{
    return PeerHttpAnswer{204, {}, {}, {}, false, false};
}

inline Json* findById(Json& list, const std::string& id)
{
    for (Json& entry : list) {
        if (entry.value("id", std::string()) == id)
            return &entry;
    }
    return nullptr;
}

inline const Json* findById(const Json& list, const std::string& id)
{
    return findById(const_cast<Json&>(list), id);
}

inline bool removeById(Json& list, const std::string& id)
{
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->value("id", std::string()) == id) {
            list.erase(it);
            return true;
        }
    }
    return false;
}

// A text key of a stored record (records are checked when they are stored and when they are read
// back, so the key holds text or nothing).
inline std::optional<std::string> textIn(const Json& record, const char* key)
{
    const auto it = record.find(key);
    return it != record.end() && it->is_string() ? std::optional(it->get<std::string>()) : std::nullopt;
}

// Sets or removes (for a held none) a cleared key.
template <class T>
void apply(Json& record, const char* key, const PeerBody::Clearable<T>& change)
{
    if (!change)
        return;
    if (*change)
        record[key] = **change;
    else
        record.erase(key);
}

} // namespace fc::test::library_records
