/*
 * `formatDuration` gives m:ss below an hour and h:mm:ss from 3600 seconds on, drops fractions
 * (59.9 gives "0:59") and shows negative input as "0:00".
 */
#include "platform/time_text.h"

#include <gtest/gtest.h>

namespace {

TEST(DurationText, MinutesBelowAnHourHoursFromOne) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0, "0:00"},          {-5, "0:00"},       {59.9, "0:59"},       {61, "1:01"},
        {3599.99, "59:59"},   {3600, "1:00:00"},  {3725, "1:02:05"},    {36000 + 61, "10:01:01"},
    };
    for (const auto& c : cases) EXPECT_EQ(timetext::formatDuration(c.seconds), c.text) << c.seconds;
}

}  // namespace
