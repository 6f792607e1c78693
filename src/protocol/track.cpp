#include "protocol/track.h"
