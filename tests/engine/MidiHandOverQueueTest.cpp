/*
 * Pushes numbered messages through a MidiHandOverQueue and checks that they come out complete and
 * in order: with the ring wrapping, with the ring full, and with producer and consumer on separate
 * threads. A message's number determines its size and bytes, so the reading side can rebuild what
 * it should find without sharing data with the writer. Reading takes two steps: front() shows the
 * oldest message and pop() gives its room back.
 */
#include "engine/MidiHandOverQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
// The bytes count up from number and wrap at 256, so number 255 with size 3 gives 255, 0, 1.
std::vector<std::uint8_t> messageOf(int number, int size)
{
    std::vector<std::uint8_t> bytes((size_t)size);
    for (int i = 0; i < size; ++i)
        bytes[(size_t)i] = (std::uint8_t)(number + i);
    return bytes;
}
} // namespace

TEST(MidiHandOverQueueTest, MessagesOfEverySizeComeOutWhole_InOrder_AcrossTheRingsEnd)
{
    MidiHandOverQueue queue(256);
    // Sizes that make records of 16 to 80 bytes, so the ring's end falls inside records often.
    const int sizes[] = {1, 3, 2, 17, 40, 3, 64, 5};
    int produced = 0, consumed = 0;
    for (int round = 0; round < 200; ++round)
    {
        // Three records of at most 80 bytes take 240 of the 256, and the loop below empties the
        // queue before the next round, so no push may fail.
        for (int k = 0; k < 3; ++k, ++produced)
        {
            const auto bytes = messageOf(produced, sizes[produced % 8]);
            ASSERT_TRUE(queue.push(produced * 10, (std::uint32_t)produced, bytes.data(), (int)bytes.size()));
        }
        MidiHandOverQueue::Message message;
        while (queue.front(message))
        {
            const auto expected = messageOf(consumed, sizes[consumed % 8]);
            ASSERT_EQ(message.time, consumed * 10);
            ASSERT_EQ(message.tag, (std::uint32_t)consumed);
            // The bytes are compared before pop(), which frees their place in the ring for the
            // producer.
            ASSERT_EQ(std::vector<std::uint8_t>(message.bytes, message.bytes + message.size), expected);
            queue.pop();
            ++consumed;
        }
    }
    EXPECT_EQ(consumed, produced);
    EXPECT_EQ(queue.getDroppedCount(), 0u);
}

TEST(MidiHandOverQueueTest, AFullQueueDropsAndCountsWithoutLosingWhatItHolds)
{
    MidiHandOverQueue queue(256); // 8 records of three bytes (32 bytes each)
    const std::uint8_t note[] = {0x90, 60, 100};
    int accepted = 0;
    for (int i = 0; i < 20; ++i)
        accepted += queue.push(i, 0, note, 3) ? 1 : 0;
    // 256 / 32 = 8 records fit, so 12 of the 20 pushes are refused.
    EXPECT_EQ(accepted, 8);
    EXPECT_EQ(queue.getDroppedCount(), 12u);

    // Larger than the ring itself; it counts as one more drop, 12 + 1.
    const auto tooLarge = messageOf(0, 300);
    EXPECT_FALSE(queue.push(0, 0, tooLarge.data(), (int)tooLarge.size()));
    EXPECT_EQ(queue.getDroppedCount(), 13u);

    MidiHandOverQueue::Message message;
    // Times 0 to 7 remain: a full queue turns away the newcomer and does not overwrite the oldest.
    for (int i = 0; i < 8; ++i)
    {
        ASSERT_TRUE(queue.front(message));
        EXPECT_EQ(message.time, i);
        queue.pop();
    }
    EXPECT_FALSE(queue.front(message));
    EXPECT_TRUE(queue.push(99, 0, note, 3)) << "room again once read";
}

TEST(MidiHandOverQueueTest, OneProducerAndOneConsumerOnTheirOwnThreadsKeepEveryMessageInOrder)
{
    MidiHandOverQueue queue(1024);
    constexpr int count = 200000;
    std::atomic<bool> mismatch{false};
    std::thread consumer(
        [&]
        {
            int expected = 0;
            MidiHandOverQueue::Message message;
            while (expected < count)
            {
                if (!queue.front(message))
                {
                    std::this_thread::yield();
                    continue;
                }
                const auto bytes = messageOf(expected, 1 + expected % 5);
                // A mismatch is noted and reading goes on, because a consumer that stopped would
                // leave the producer retrying on a full queue for ever.
                if (message.time != expected ||
                    std::vector<std::uint8_t>(message.bytes, message.bytes + message.size) != bytes)
                    mismatch = true;
                queue.pop();
                ++expected;
            }
        });
    // The number advances after a successful push, so a message refused by a full ring is tried
    // again and the consumer sees no gap.
    for (int i = 0; i < count;)
    {
        const auto bytes = messageOf(i, 1 + i % 5);
        if (queue.push(i, 0, bytes.data(), (int)bytes.size()))
            ++i;
        else
            std::this_thread::yield();
    }
    consumer.join();
    EXPECT_FALSE(mismatch.load());
}
