// Precompiled for the protocol's sanitized test binary, which links no Qt: the protocol's headers
// and GoogleTest.
#pragma once

#include "protocol.h"

#include <gtest/gtest.h>
