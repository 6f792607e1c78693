/*
 * Turns a pending crash report into JSON and back, and counts repeats without altering the
 * original. fromJson and toJson use the same seven keys, so a key renamed in one must be renamed
 * in the other. Reading requires every key except stack and context.
 */
#include "services/crash/pending_crash_report.h"

#include <utility>

namespace fc {

namespace field = protocol::field;

PendingCrashReport::PendingCrashReport(Fields fields)
    : m_fields(std::move(fields))
{
}

PendingCrashReport PendingCrashReport::fromJson(const protocol::Json& json)
{
    field::requireObject(json, "PendingCrashReport");
    Fields f;
    f.kind = field::requiredText(json, "kind");
    f.message = field::requiredText(json, "message");
    f.stack = field::optionalText(json, "stack");
    f.context = field::optionalText(json, "context");
    f.fatal = field::requiredFlag(json, "fatal");
    f.occurredAt = field::requiredInt(json, "occurredAt");
    // A stored report must carry its count: the default of 1 in Fields does not stand in for a
    // missing key.
    f.occurrences = field::requiredInt(json, "occurrences");
    return PendingCrashReport(std::move(f));
}

protocol::Json PendingCrashReport::toJson() const
{
    const Fields& f = m_fields;
    protocol::Json json = protocol::Json::object();
    field::put(json, "kind", f.kind);
    field::put(json, "message", f.message);
    field::put(json, "stack", f.stack);
    field::put(json, "context", f.context);
    field::put(json, "fatal", f.fatal);
    field::put(json, "occurredAt", f.occurredAt);
    field::put(json, "occurrences", f.occurrences);
    return json;
}

PendingCrashReport PendingCrashReport::withAnotherOccurrence() const
{
    Fields f = m_fields;
    ++f.occurrences;
    return PendingCrashReport(std::move(f));
}

} // namespace fc
