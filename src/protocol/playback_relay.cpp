#include "protocol/playback_relay.h"
