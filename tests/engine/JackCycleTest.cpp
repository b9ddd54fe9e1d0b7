#include "engine/JackCycle.h"

#include <gtest/gtest.h>

namespace
{
// 256 frames at 48 kHz: 5,333.3 µs a period; this one starts at 100,000 µs.
constexpr JackCycle cycle{100'000, 256.0 * 1e6 / 48'000.0, 256};
} // namespace

TEST(JackCycleTest, AMessageGoesOnePeriodAfterItWasMade)
{
    struct Case
    {
        std::int64_t made;
        int earliest;
        int frame;
    };
    const Case cases[] = {
        {100'000 - 5'334, 0, 0},     // as the previous period began
        {100'000 - 2'666, 0, 128},   // half-way through it
        {100'000 - 1, 0, 255},       // at its very end
        {100'000 - 2'666, 200, 200}, // after a message placed later: order first
        {100'000 - 60'000, 0, 0},    // before the previous period (a stalled server): at once
        {100'000 - 60'000, 17, 17},
        {100'000, 0, JackCycle::later}, // made during this period: the next one plays it
        {100'500, 0, JackCycle::later},
    };
    for (auto& c : cases)
        EXPECT_EQ(cycle.frameFor(c.made, c.earliest), c.frame) << c.made << " after frame " << c.earliest;
}

TEST(JackCycleTest, SpacingIsKept)
{
    // Messages 1 ms apart in the previous period lie 48 frames apart in this one.
    int previous = -1;
    for (int ms = 0; ms < 5; ++ms)
    {
        const int frame = cycle.frameFor(100'000 - 5'333 + ms * 1000, 0);
        if (previous >= 0)
        {
            EXPECT_NEAR(frame - previous, 48, 1);
        }
        previous = frame;
    }
}
