// main() of the host services tests. Unlike the shared test main it makes the host's own application
// class, so an exception thrown while an event is delivered reaches the real notify() guard.
#include "host_application.h"

#include <cstdlib>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    fc::host::HostApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
