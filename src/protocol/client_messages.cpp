#include "protocol/client_messages.h"
