#include "protocol/server_messages.h"
