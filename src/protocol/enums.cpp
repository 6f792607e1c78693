#include "protocol/enums.h"

namespace fc::protocol {

void throwUnknownEnum(std::string_view enumName, std::string_view text)
{
    throw ValueError("Unknown " + std::string(enumName) + " value: \"" + std::string(text) + "\"");
}

} // namespace fc::protocol
