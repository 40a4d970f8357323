/*
 * Checks that SleepMs and AdvanceMs on VirtualClock each move the millisecond count and the wall
 * time together, starting from zero.
 */
#include "base/Clock.h"

#include <gtest/gtest.h>

namespace quorfw {
namespace {

TEST(VirtualClock, SleepMovesTimeAndCalendarTogether)
{
    VirtualClock clock;
    const auto wallBefore = clock.WallTime();
    EXPECT_EQ(clock.NowMs(), 0u);
    clock.SleepMs(30000);
    clock.AdvanceMs(250);
    EXPECT_EQ(clock.NowMs(), 30250u);
    // 30000 ms slept plus 250 ms advanced must show as 30250 ms on both clocks.
    EXPECT_EQ(clock.WallTime() - wallBefore, std::chrono::milliseconds(30250));
}

}  // namespace
}  // namespace quorfw
