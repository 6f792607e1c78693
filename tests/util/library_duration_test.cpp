// The library's song lengths: two-digit minutes below an hour, unpadded hours from one hour on, and
// the seconds cut off where the queue's m:ss would round them.
#include "util/library/library_duration.h"

#include <gtest/gtest.h>

namespace {

TEST(LibraryDuration, CutsSecondsAndAddsHoursFromOneHourOn)
{
    const struct {
        std::int64_t ms;
        const char* text;
    } cases[] = {
        {0, "00:00"},
        {-5'000, "00:00"},
        {999, "00:00"},            // cut, not rounded to 00:01
        {187'000, "03:07"},
        {187'999, "03:07"},
        {599'999, "09:59"},
        {3'599'999, "59:59"},      // the queue's rounding would make this an hour
        {3'600'000, "1:00:00"},
        {3'725'000, "1:02:05"},
        {36'000'000, "10:00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fc::formatLibraryDuration(c.ms), QString::fromLatin1(c.text)) << c.ms;
}

} // namespace
