#include "protocol/protocol.h"

#include <gtest/gtest.h>
