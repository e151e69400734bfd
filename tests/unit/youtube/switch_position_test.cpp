#include "youtube/playback.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Where the cached audio starts when playback moves to it from a stream.
TEST(YouTubeSwitchPosition, AShortPlayRestartsALongOneGoesOn) {
    struct Case {
        double stream;
        double start;
    };
    const Case cases[] = {
        {0.0, 0.0},
        {0.6, 0.0},
        {1.0, 0.0},  // one second exactly is still short
        {1.05, 1.05},
        {75.0, 75.0},
        {-3.0, 0.0},
        {std::numeric_limits<double>::quiet_NaN(), 0.0},
        {std::numeric_limits<double>::infinity(), 0.0},
    };
    for (const Case& c : cases) EXPECT_EQ(youtube::switchPosition(c.stream), c.start) << c.stream;
}

}  // namespace
