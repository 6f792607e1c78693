// Precompiled for the test binaries of the widget layers: the tests' headers and Qt Widgets'.
#pragma once

#include "tests.h"
#include "widgets.h"
