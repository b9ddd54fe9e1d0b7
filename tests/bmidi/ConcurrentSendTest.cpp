/*
 * Four threads send stamped messages through one shared owner handle while a steady reader listens
 * and the main thread keeps opening and closing further readers. The stamps carry the thread and
 * its sequence number, so order can be checked per thread whatever the interleaving. After the
 * threads are joined, markers flush the steady reader, and its received and lost messages must add
 * up to what was sent.
 */
#include "BusTestSupport.h"

#include <atomic>
#include <map>
#include <thread>

using namespace bustest;

namespace
{

constexpr int senderThreads = 4;
constexpr int messagesPerThread = 3000;

// Thread 2 with sequence 300 gives 0x92, 2, 44, and sequencesByThread turns that back into 2 << 7
// | 44 = 300. The second byte stays below 0x80 for sequences under 16384, and 2999 is the highest
// used here.
Bytes stamped(int thread, int sequence)
{
    return {static_cast<unsigned char>(0x90 | thread), static_cast<unsigned char>(sequence >> 7),
            static_cast<unsigned char>(sequence & 0x7F)};
}

// Each thread's sequence numbers as the reader got them.
std::map<int, std::vector<int>> sequencesByThread(const std::vector<Bytes>& messages)
{
    std::map<int, std::vector<int>> sequences;
    for (const auto& message : messages)
        sequences[message[0] & 0x0F].push_back(message[1] << 7 | message[2]);
    return sequences;
}

using ConcurrentSendTest = BusTest;

TEST_F(ConcurrentSendTest, ThreadsSharingAHandleKeepTheirOrderAndAccountForEveryMessage)
{
    addPort("Marvolanto", "Marvolanto Port 01");
    OwnerLink sender("Marvolanto", 0, BMIDI_MODE_SEND);
    MessageLog steady;
    const auto steadyReader = steady.openReader("Marvolanto Port 01");

    std::atomic<int> sendersDone{0};
    std::atomic<int> failedSends{0};
    std::vector<std::thread> senders;
    for (int t = 0; t < senderThreads; ++t)
        senders.emplace_back(
            [&, t]
            {
                for (int i = 0; i < messagesPerThread; ++i)
                    if (sender.send(stamped(t, i)) != BMIDI_OK)
                        ++failedSends;
                ++sendersDone;
            });

    int churnedReaders = 0;
    std::vector<Bytes> churned;
    // The second condition guarantees one passing reader even if the senders finish first.
    while (sendersDone.load() < senderThreads || churnedReaders == 0)
    {
        MessageLog passing;
        {
            // The reader closes at the end of this block, before its log is read and destroyed.
            const auto reader = passing.openReader("Marvolanto Port 01");
            std::this_thread::yield();
        }
        const auto got = passing.messages();
        churned.insert(churned.end(), got.begin(), got.end());
        ++churnedReaders;
    }
    for (auto& thread : senders)
        thread.join();

    EXPECT_EQ(failedSends.load(), 0);
    // Four threads outrun one reader, whose queue may overflow: what it did not get it was told of.
    const int markers = sendMarkersUntilOneArrives(sender, steady);
    ASSERT_GT(markers, 0);
    std::vector<Bytes> got;
    for (const auto& message : steady.messages())
        if (!isMarker(message))
            got.push_back(message);
    const auto markersGot = static_cast<int>(steady.messages().size() - got.size());
    // Lost markers are in the lost count too, so they belong on the other side as well: with 3
    // markers sent and 1 received, both sides come to 12000 + 3 - 1 = 12002.
    EXPECT_EQ(static_cast<std::int64_t>(got.size()) + BMIDI_AppGetLostCount(steadyReader.get()),
              senderThreads * messagesPerThread + markers - markersGot);
    // The strict comparison allows gaps, which are losses, but fails on a duplicate as well as on
    // a swap.
    const auto sequences = sequencesByThread(got);
    for (const auto& [thread, received] : sequences)
        for (std::size_t i = 1; i < received.size(); ++i)
            ASSERT_LT(received[i - 1], received[i]) << "thread " << thread;
    // A reader that came and went may miss messages, but never gets them out of order.
    for (const auto& [thread, received] : sequencesByThread(churned))
        for (std::size_t i = 1; i < received.size(); ++i)
            ASSERT_LT(received[i - 1], received[i]) << "thread " << thread;
}

} // namespace
