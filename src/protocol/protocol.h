#pragma once
// Everything of the wire protocol: records, enumerations, messages and the reader failures.

#include "protocol/enums.h"
#include "protocol/errors.h"
#include "protocol/json_fields.h"
#include "protocol/track.h"
#include "protocol/room.h"
#include "protocol/plan_templates.h"
#include "protocol/playback_relay.h"
#include "protocol/client_messages.h"
#include "protocol/decode.h"
#include "protocol/server_messages.h"
