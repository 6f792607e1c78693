#pragma once
// One collapsed crash report waiting for the next batch: the first occurrence's details and how many
// times the same failure was seen since. Immutable; a repeat makes a copy with the count raised.

#include "protocol/json_fields.h"

#include <cstdint>
#include <optional>
#include <string>

namespace fc {

class PendingCrashReport {
public:
    struct Fields {
        std::string kind;
        std::string message;              // the error's text form
        std::optional<std::string> stack; // the stack trace's text form
        std::optional<std::string> context;
        bool fatal = false;
        std::int64_t occurredAt = 0; // milliseconds since the epoch of the first occurrence
        std::int64_t occurrences = 1;
    };

    explicit PendingCrashReport(Fields fields);

    static PendingCrashReport fromJson(const protocol::Json& json);
    protocol::Json toJson() const;

    const Fields& fields() const { return m_fields; }
    const std::string& kind() const { return m_fields.kind; }
    const std::string& message() const { return m_fields.message; }
    const std::optional<std::string>& stack() const { return m_fields.stack; }
    const std::optional<std::string>& context() const { return m_fields.context; }
    bool fatal() const { return m_fields.fatal; }
    std::int64_t occurredAt() const { return m_fields.occurredAt; }
    std::int64_t occurrences() const { return m_fields.occurrences; }

    // A copy with one more occurrence and every other field unchanged.
    PendingCrashReport withAnotherOccurrence() const;

private:
    Fields m_fields;
};

} // namespace fc
