// Freed memory goes back to the system once, a quiet while after the last page dropped.
#include "util/freed_memory.h"
#include "virtual_time.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(FreedMemoryRelease, ABurstOfDroppedPagesGivesOneReleaseAfterTheQuietTime)
{
    fc::test::VirtualTime time;
    fc::FreedMemoryRelease release(time, 2000ms);
    fc::releaseFreedMemorySoon(); // the application's release answers
    time.advance(1500ms);
    release.soon();
    time.advance(1999ms);
    EXPECT_EQ(release.releases(), 0) << "each drop starts the quiet time again";
    time.advance(1ms);
    EXPECT_EQ(release.releases(), 1);
    time.advance(10s);
    EXPECT_EQ(release.releases(), 1);

    // A release made later answers while it lives, then the earlier one again.
    {
        fc::FreedMemoryRelease inner(time, 100ms);
        fc::releaseFreedMemorySoon();
        time.advance(100ms);
        EXPECT_EQ(inner.releases(), 1);
    }
    fc::releaseFreedMemorySoon();
    time.advance(2s);
    EXPECT_EQ(release.releases(), 2);
}
