/*
 * Holds the failure path of enumFromJson: a ValueError quoting the text through field::clip.
 */
#include "protocol/enums.h"

#include "protocol/json_fields.h"

namespace fc::protocol {

void throwUnknownEnum(std::string_view enumName, std::string_view text)
{
    throw ValueError("Unknown " + std::string(enumName) + " value: \"" + field::clip(text) + "\"");
}

} // namespace fc::protocol
