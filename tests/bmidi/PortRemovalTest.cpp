/*
 * Runs removeAllPorts against a bus kept in memory, handing it one callback that counts the ports
 * and one that removes the port at an index. Both work on the same number, so a removal shortens
 * what the next count returns. The calls are counted as well, which lets the tests check how often
 * the bus was asked.
 */
#include "PortRemoval.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

// A bus seen through Portvane's two operations; refuses removals as the case says.
struct FakeBus
{
    int ports = 0;
    std::function<bool(int index)> refuses;
    bool busFails = false;
    int countQueries = 0;
    int removeRequests = 0;

    bool removeAll()
    {
        return portvane::removeAllPorts(
            [this]
            {
                ++countQueries;
                return ports;
            },
            [this](int index)
            {
                ++removeRequests;
                if (busFails)
                    return false;
                // A port that is refused still answers true; false is kept for a bus that fails as
                // a whole, which ends the removal.
                if (index < ports && !refuses(index))
                    --ports;
                return true;
            });
    }
};

TEST(PortRemovalTest, PassesRepeatUntilNothingIsLeftOrAPassRemovesNothing)
{
    struct Case
    {
        const char* name;
        int ports;
        std::function<bool(int)> refuses;
        int left;
        int removeRequests; // -1: any
    };
    const auto never = [](int) { return false; };
    // In the last case index 0 is refused each time, so 33 ports come down to 1.
    const Case cases[] = {
        {"empty bus: one count query, nothing removed", 0, never, 0, 0},
        {"the program's 33 ports", 33, never, 0, -1},
        {"a bus refusing every removal stops after one pass", 5, [](int) { return true; }, 5, 5},
        {"a pinned first port is left, the others go", 33, [](int index) { return index == 0; }, 1, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        FakeBus bus{c.ports, c.refuses};
        EXPECT_TRUE(bus.removeAll());
        EXPECT_EQ(bus.ports, c.left);
        if (c.removeRequests >= 0)
        {
            EXPECT_EQ(bus.removeRequests, c.removeRequests);
        }
        if (c.ports == 0)
        {
            EXPECT_EQ(bus.countQueries, 1);
        }
    }
}

TEST(PortRemovalTest, ABusRefusingAsAWholeEndsTheRemovalAtOnce)
{
    FakeBus bus{33, [](int) { return false; }, true};
    EXPECT_FALSE(bus.removeAll());
    EXPECT_EQ(bus.removeRequests, 1) << "each further attempt would wait for the same lock";
    EXPECT_EQ(bus.ports, 33);
}

} // namespace
