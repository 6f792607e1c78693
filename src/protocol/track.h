#pragma once

#include "protocol/json_fields.h"

namespace fc::protocol {
} // namespace fc::protocol
