// The pool of long messages: bounded at its capacity, its room used again as copies are let go
// of, and every copy read back as it was stored.

#include "engine/LargeMessagePool.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
/** A system exclusive of size bytes whose body is told apart by its number. */
juce::MidiMessage sysex(int size, int number)
{
    std::vector<juce::uint8> bytes((size_t)size);
    for (size_t i = 1; i + 1 < bytes.size(); ++i)
        bytes[i] = (juce::uint8)((i * 3 + (size_t)number) & 0x7f);
    bytes.front() = 0xf0;
    bytes.back() = 0xf7;
    return juce::MidiMessage(bytes.data(), size);
}

std::vector<juce::uint8> bytesOf(const LargeMessagePool& pool, const juce::MidiMessage& standIn)
{
    const auto b = pool.bytesOf(standIn);
    return {b.data, b.data + b.size};
}

std::vector<juce::uint8> bytesOf(const juce::MidiMessage& m)
{
    return {m.getRawData(), m.getRawData() + m.getRawDataSize()};
}

// Each copy takes a 16-byte header and its message rounded up to 16 bytes.
constexpr int capacity = 4096;
constexpr int quarter = capacity / 4 - 16;
} // namespace

TEST(LargeMessagePoolTest, ItHoldsUpToItsCapacityAndRefusesOneMessagePastIt)
{
    struct Case
    {
        const char* name;
        std::vector<int> sizes;
        bool lastFits;
    };
    const Case cases[] = {
        {"four copies fill it exactly", {quarter, quarter, quarter, quarter}, true},
        {"a fifth does not fit", {quarter, quarter, quarter, quarter, 9}, false},
        {"the largest message fits an empty pool", {capacity - 16}, true},
        {"one byte more does not", {capacity - 15}, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        LargeMessagePool pool(capacity);
        ASSERT_EQ(pool.getCapacity(), capacity);
        std::vector<juce::MidiMessage> standIns;
        for (size_t i = 0; i < c.sizes.size(); ++i)
        {
            const auto message = sysex(c.sizes[i], (int)i);
            const auto standIn = pool.store(message, 3);
            const bool last = i + 1 == c.sizes.size();
            ASSERT_EQ(standIn.has_value(), !last || c.lastFits);
            if (!standIn)
                continue;
            EXPECT_TRUE(LargeMessagePool::isStandIn(*standIn));
            EXPECT_FALSE(LargeMessagePool::needsPool(*standIn)) << "a stand-in travels without allocating";
            EXPECT_EQ(bytesOf(pool, *standIn), bytesOf(message));
            standIns.push_back(*standIn);
        }
        EXPECT_EQ(pool.getLostCount(), c.lastFits ? 0 : 3) << "each of the refused writes";
        EXPECT_EQ(pool.getHeldCount(), (int)standIns.size());
    }
}

TEST(LargeMessagePoolTest, RoomComesBackOnceEveryUseOfTheOldestCopyIsOver)
{
    LargeMessagePool pool(capacity);
    std::vector<juce::MidiMessage> standIns;
    for (int i = 0; i < 4; ++i)
        standIns.push_back(*pool.store(sysex(quarter, i), 2));

    // The newer copies let go of first: their room lies behind the oldest, still in use.
    for (int i = 1; i < 4; ++i)
        for (int use = 0; use < 2; ++use)
            pool.release(standIns[(size_t)i]);
    EXPECT_FALSE(pool.store(sysex(9, 9), 1).has_value());
    pool.release(standIns[0]);
    EXPECT_FALSE(pool.store(sysex(9, 9), 1).has_value()) << "one of its two writes is still to come";
    pool.release(standIns[0]);
    EXPECT_EQ(pool.getHeldCount(), 0);

    // Round and round: copies that would run past the end start again at the beginning.
    std::vector<juce::MidiMessage> waiting;
    for (int i = 0; i < 200; ++i)
    {
        const auto message = sysex(9 + (i * 37) % 1000, i);
        auto standIn = pool.store(message, 1);
        ASSERT_TRUE(standIn.has_value()) << "message " << i;
        EXPECT_EQ(bytesOf(pool, *standIn), bytesOf(message));
        waiting.push_back(*standIn);
        // Two copies on their way at a time, let go of in order.
        if (waiting.size() > 1)
        {
            pool.release(waiting.front());
            waiting.erase(waiting.begin());
        }
    }
    EXPECT_EQ(pool.getLostCount(), 2);
}

TEST(LargeMessagePoolTest, ThreadsStoringAndLettingGoAtOnceReadEveryCopyIntact)
{
    LargeMessagePool pool(capacity * 4);
    constexpr int perThread = 500;
    std::atomic<int> damaged{0};
    std::atomic<int> stored{0};
    auto play = [&](int first)
    {
        for (int i = first; i < first + perThread; ++i)
        {
            const auto message = sysex(9 + i % 700, i);
            const auto standIn = pool.store(message, 2);
            if (!standIn)
                continue;
            stored.fetch_add(1);
            // Each use let go of by a thread of its own, as two ports' writers would.
            auto write = [&, standIn = *standIn, expected = bytesOf(message)]
            {
                if (bytesOf(pool, standIn) != expected)
                    damaged.fetch_add(1);
                pool.release(standIn);
            };
            std::thread other(write);
            write();
            other.join();
        }
    };
    std::thread a(play, 0);
    std::thread b(play, perThread);
    a.join();
    b.join();
    EXPECT_EQ(damaged.load(), 0);
    EXPECT_EQ(pool.getHeldCount(), 0);
    EXPECT_EQ(stored.load() + pool.getLostCount() / 2, 2 * perThread);
}

TEST(LargeMessagePoolTest, OnlyItsOwnStandInsPassForStandIns)
{
    const juce::uint8 undefinedAlone[] = {0xf4};
    const juce::uint8 shortSysex[] = {0xf0, 0x7d, 1, 2, 0xf7};
    EXPECT_FALSE(LargeMessagePool::isStandIn(juce::MidiMessage(undefinedAlone, 1)));
    EXPECT_FALSE(LargeMessagePool::isStandIn(juce::MidiMessage(shortSysex, 5)));
    EXPECT_FALSE(LargeMessagePool::isStandIn(juce::MidiMessage::noteOn(1, 60, (juce::uint8)100)));
    EXPECT_FALSE(LargeMessagePool::needsPool(juce::MidiMessage(shortSysex, 5)));
    EXPECT_TRUE(LargeMessagePool::needsPool(sysex(9, 0)));
}
