/*
 * Runs a MillisecondTicker on its own thread and checks how the callback's return value and wake()
 * work together: false puts the ticker to sleep, wake() makes it call again, and stop() ends it
 * even while asleep. The callback runs on the ticker's thread while the test thread polls through
 * eventually(), so the counters they share are atomic.
 */
#include "engine/MillisecondTicker.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
/** Waits (bounded) for a condition the ticker's thread brings about. */
bool eventually(const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
} // namespace

TEST(MillisecondTicker, SleepsWhileIdleAndResumesWhenWoken)
{
    std::atomic<int> ticks{0};
    std::atomic<int> wanted{5};
    // With wanted at 5 the fifth call returns false (5 < 5) and the count rests there; at 8, three
    // more calls bring it to rest again.
    MillisecondTicker ticker("test", [&] { return ++ticks < wanted.load(); });

    ticker.start();
    ASSERT_TRUE(eventually([&] { return ticks.load() == 5; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(ticks.load(), 5) << "an idle ticker does not tick";

    // Stored before wake(), or the woken tick could still compare with 5 and go back to sleep at
    // 6.
    wanted.store(8);
    ticker.wake();
    ASSERT_TRUE(eventually([&] { return ticks.load() == 8; }));

    ticker.stop();
    EXPECT_FALSE(ticker.isRunning());
}

TEST(MillisecondTicker, AWakeDuringTheLastTickIsNotLost)
{
    std::atomic<int> ticks{0};
    MillisecondTicker* self = nullptr;
    MillisecondTicker ticker("test",
                             [&]
                             {
                                 // Work arrives while the tick that found nothing to do is still running.
                                 if (++ticks == 1)
                                     self->wake();
                                 return false;
                             });
    // Must come before start(), because the first tick calls wake() through this pointer.
    self = &ticker;

    ticker.start();
    EXPECT_TRUE(eventually([&] { return ticks.load() >= 2; }));
    ticker.stop();
}

TEST(MillisecondTicker, StopsWhileSleeping)
{
    MillisecondTicker ticker("test", [] { return false; });
    ticker.start();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ticker.stop();
    EXPECT_FALSE(ticker.isRunning());
}
