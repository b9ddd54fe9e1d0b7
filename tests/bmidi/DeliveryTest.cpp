/*
 * Checks what happens to messages between owners and applications: who receives them, in what
 * order, and what is lost when a reader cannot keep up. The fixture adds an outgoing port at index
 * 0 and a loopback port at index 1. Most tests send numbered messages, wait on a MessageLog for
 * them to arrive and compare the numbers. The later tests use callbacks that are slow, blocked or
 * disconnect themselves, and rely on atomics or a mutex to coordinate with the test's thread.
 */
#include "BusTestSupport.h"

#include <atomic>
#include <thread>

using namespace bustest;

namespace
{

class DeliveryTest : public BusTest
{
protected:
    void SetUp() override
    {
        // Has to run first: it creates the temporary root and points BMIDI_BUS_DIR into it, and
        // the ports are added there.
        BusTest::SetUp();
        addPort("Marvolanto", "Marvolanto Port 01");
        addPort("Marvolanto", "Marvolanto Loopback", "Marvolanto Loopback");
    }
};

// Number 300 gives status, 2, 44, and sequenceOf reverses it. Numbers up to 16383 stay distinct,
// which covers the largest burst of 12000; the status byte can tell two writers apart.
Bytes numbered(int number, unsigned char status = 0x90)
{
    return {status, static_cast<unsigned char>(number >> 7 & 0x7F),
            static_cast<unsigned char>(number & 0x7F)};
}

TEST_F(DeliveryTest, EveryReaderGetsEveryMessageInOrderWithItsBytesIntact)
{
    MessageLog first, second;
    const auto readerA = first.openReader("Marvolanto Port 01");
    const auto readerB = second.openReader("Marvolanto Port 01");
    OwnerLink sender("Marvolanto", 0, BMIDI_MODE_SEND);

    // A 300-byte message between those of one to three bytes would show bytes being cut off, or
    // messages being joined or split.
    Bytes sysex(300, 0x11);
    sysex.front() = 0xF0;
    sysex.back() = 0xF7;
    const std::vector<Bytes> sent{{0xF8}, {0x90, 60, 100}, sysex, {0xC0, 5}, {0x80, 60, 0}};
    for (const auto& message : sent)
        ASSERT_EQ(sender.send(message), BMIDI_OK);

    for (auto* log : {&first, &second})
    {
        ASSERT_TRUE(log->waitForCount(sent.size()));
        EXPECT_EQ(log->messages(), sent);
    }
}

TEST_F(DeliveryTest, AReaderGetsEverythingSentAfterItOpenedAndNothingBefore)
{
    OwnerLink sender("Marvolanto", 0, BMIDI_MODE_SEND);
    ASSERT_EQ(sender.send(numbered(1)), BMIDI_OK);

    MessageLog log;
    const auto reader = log.openReader("Marvolanto Port 01");
    ASSERT_EQ(sender.send(numbered(2)), BMIDI_OK);
    ASSERT_EQ(sender.send(numbered(3)), BMIDI_OK);

    ASSERT_TRUE(log.waitForCount(2));
    // If the message sent before the reader opened were delivered, it would come first and the
    // comparison would fail.
    EXPECT_EQ(log.messages(), (std::vector<Bytes>{numbered(2), numbered(3)}));
}

TEST_F(DeliveryTest, SendingWithoutReadersOrWithBadArgumentsIsHarmless)
{
    OwnerLink sender("Marvolanto", 0, BMIDI_MODE_SEND);
    EXPECT_EQ(sender.send(numbered(1)), BMIDI_OK);
    EXPECT_EQ(sender.send({}), BMIDI_ERR_ARGUMENT);
    EXPECT_EQ(sender.send(Bytes(65537, 0xF0)), BMIDI_ERR_ARGUMENT);
    EXPECT_EQ(BMIDI_Send(nullptr, numbered(1).data(), 3), BMIDI_ERR_ARGUMENT);
    // Nothing is asserted here: the check is that disconnecting a null handle returns normally.
    BMIDI_Disconnect(nullptr, BMIDI_MODE_SEND);
}

TEST_F(DeliveryTest, WritesReachTheReceivingOwnerOnlyWhileItReceives)
{
    const auto writer = openWriter("Marvolanto Loopback");
    const auto otherWriter = openWriter("Marvolanto Loopback");
    EXPECT_EQ(write(writer, numbered(0)), BMIDI_ERR_REFUSED) << "nobody receives yet";

    MessageLog log;
    {
        // The receiver lives only in this block; its end is what makes the write of number 51
        // refused.
        OwnerLink receiver("Marvolanto", 1, BMIDI_MODE_RECEIVE, MessageLog::ownerCallback, &log);
        ASSERT_EQ(receiver.result, BMIDI_OK);
        for (int i = 1; i <= 50; ++i)
        {
            ASSERT_EQ(write(writer, numbered(i)), BMIDI_OK);
            ASSERT_EQ(write(otherWriter, numbered(i, 0x91)), BMIDI_OK);
        }
        ASSERT_TRUE(log.waitForCount(100));
        // Each callback must get the same handle that BMIDI_Connect stored, as SelfDisconnect
        // below relies on it to disconnect.
        for (void* handle : log.connectionHandles())
            EXPECT_EQ(handle, receiver.cell);
    }
    std::vector<Bytes> fromWriter, fromOther;
    // The order between the two writers is not checked. The messages are split by status byte, and
    // each writer's own 50 must arrive complete and in order.
    for (const auto& message : log.messages())
        (message[0] == 0x90 ? fromWriter : fromOther).push_back(message);
    ASSERT_EQ(fromWriter.size(), 50u);
    ASSERT_EQ(fromOther.size(), 50u);
    for (int i = 1; i <= 50; ++i)
    {
        EXPECT_EQ(fromWriter[i - 1], numbered(i));
        EXPECT_EQ(fromOther[i - 1], numbered(i, 0x91));
    }

    EXPECT_EQ(write(writer, numbered(51)), BMIDI_ERR_REFUSED) << "the owner disconnected";
    MessageLog again;
    OwnerLink restarted("Marvolanto", 1, BMIDI_MODE_RECEIVE, MessageLog::ownerCallback, &again);
    EXPECT_EQ(write(writer, numbered(52)), BMIDI_OK) << "the same writer reaches a new owner";
    ASSERT_TRUE(again.waitForCount(1));
    EXPECT_EQ(again.messages(), std::vector<Bytes>{numbered(52)});
}

// Counts callbacks that outlast the disconnect. The test sets the flag once BMIDI_Disconnect has
// returned, and the callback reads it after its sleep, so a callback still running at that moment
// sees it set and is counted.
struct LateCallbackProbe
{
    std::atomic<bool> disconnected{false};
    std::atomic<int> received{0};
    std::atomic<int> afterDisconnect{0};

    // Takes a while, so that a disconnect usually finds a callback under way.
    static void callback(void*, const unsigned char*, int32_t, void* user)
    {
        auto* probe = static_cast<LateCallbackProbe*>(user);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (probe->disconnected.load())
            ++probe->afterDisconnect;
        ++probe->received;
    }
};

TEST_F(DeliveryTest, NoCallbackRunsOnceDisconnectReturns)
{
    LateCallbackProbe probe;
    OwnerLink receiver("Marvolanto", 1, BMIDI_MODE_RECEIVE, LateCallbackProbe::callback, &probe);
    std::atomic<bool> stop{false};
    std::thread writing(
        [&]
        {
            const auto writer = openWriter("Marvolanto Loopback");
            // The result is ignored, because writes are refused once the receiver has
            // disconnected.
            while (!stop.load())
                write(writer, numbered(1));
        });
    // Waits until callbacks are arriving steadily, so that the disconnect happens amid traffic.
    while (probe.received.load() < 20)
        std::this_thread::yield();

    receiver.disconnect();
    // Set only after the disconnect has returned; any earlier, and callbacks that are still
    // allowed would count as late.
    probe.disconnected = true;
    const int atDisconnect = probe.received.load();
    const auto writer = openWriter("Marvolanto Loopback");
    EXPECT_EQ(write(writer, numbered(2)), BMIDI_ERR_REFUSED);
    // The other thread goes on writing until here, so a connection that was still alive would have
    // had messages to deliver after the count was taken.
    stop = true;
    writing.join();

    EXPECT_EQ(probe.afterDisconnect.load(), 0);
    EXPECT_EQ(probe.received.load(), atDisconnect);
}

struct SelfDisconnect
{
    void* handle = nullptr;
    std::atomic<int> calls{0};

    static void callback(void* connection, const unsigned char*, int32_t, void* user)
    {
        auto* self = static_cast<SelfDisconnect*>(user);
        // The increment returns the old value, so only the first call disconnects. This runs
        // inside the callback, so a disconnect that waited for the running callback to finish
        // would wait for itself.
        if (self->calls++ == 0)
            BMIDI_Disconnect(connection, BMIDI_MODE_RECEIVE);
    }
};

TEST_F(DeliveryTest, DisconnectingFromTheCallbackEndsTheConnection)
{
    SelfDisconnect self;
    void* cell = nullptr;
    // Connects without an OwnerLink, whose destructor would disconnect the handle a second time
    // after the callback has done so.
    ASSERT_EQ(BMIDI_Connect("Marvolanto", 1, BMIDI_MODE_RECEIVE, SelfDisconnect::callback, &self, &cell),
              BMIDI_OK);
    const auto writer = openWriter("Marvolanto Loopback");
    ASSERT_EQ(write(writer, numbered(1)), BMIDI_OK);
    // Refused when the callback has already let go of the port, delivered otherwise: either way
    // no second callback may run.
    const int second = write(writer, numbered(2));
    EXPECT_TRUE(second == BMIDI_OK || second == BMIDI_ERR_REFUSED) << second;

    // The port is free again once the callback has let go of it.
    void* next = nullptr;
    // Sending is refused while the port is being received, so the first success shows that the
    // receiving connection has let go.
    while (BMIDI_Connect("Marvolanto", 1, BMIDI_MODE_SEND, nullptr, nullptr, &next) != BMIDI_OK)
        std::this_thread::yield();
    BMIDI_Disconnect(next, BMIDI_MODE_SEND);
    EXPECT_EQ(self.calls.load(), 1);
}

// A reader that takes its time over every message, as a busy application would.
void slowCallback(const unsigned char* bytes, int32_t count, void* user)
{
    // At 20 microseconds or more for each message, 6000 messages take this reader at least 120
    // milliseconds.
    std::this_thread::sleep_for(std::chrono::microseconds(20));
    MessageLog::appCallback(bytes, count, user);
}

// Reverses numbered for three-byte messages, for instance 2 << 7 | 44 = 300. Markers are filtered
// out before it is called.
int sequenceOf(const Bytes& message)
{
    return message[1] << 7 | message[2];
}

TEST_F(DeliveryTest, AReaderSlowerThanTheSenderNeverHoldsItAndLearnsWhatItLost)
{
    MessageLog log;
    const AppConnection reader(BMIDI_AppOpenReader("Marvolanto Port 01", slowCallback, &log, nullptr));
    ASSERT_NE(reader, nullptr);
    OwnerLink sender("Marvolanto", 0, BMIDI_MODE_SEND);

    // Several times what a reader's queue holds, sent faster than the reader takes them.
    constexpr int messages = 6000;
    for (int i = 0; i < messages; ++i)
        ASSERT_EQ(sender.send(numbered(i)), BMIDI_OK);
    // The losses reach the reader with the next message that gets through.
    const int markersSent = sendMarkersUntilOneArrives(sender, log);
    ASSERT_GT(markersSent, 0);

    std::vector<int> got;
    for (const auto& message : log.messages())
        if (!isMarker(message))
            got.push_back(sequenceOf(message));
    // Without a real overflow, the accounting below would hold without testing any loss.
    EXPECT_GT(BMIDI_GetLostCount(sender.cell), 0) << "the reader's queue overflowed";
    // The two counts can be compared directly because this port has a single reader.
    EXPECT_EQ(BMIDI_AppGetLostCount(reader.get()), BMIDI_GetLostCount(sender.cell));
    const auto markersGot = log.messages().size() - got.size();
    // Markers that were dropped count as lost too. If 4 were sent and 1 arrived, both sides come
    // to 6000 + 4 - 1 = 6003.
    EXPECT_EQ(static_cast<std::int64_t>(got.size()) + BMIDI_AppGetLostCount(reader.get()),
              messages + markersSent - static_cast<int>(markersGot))
        << "every message either arrived or was counted as lost";
    // Message 0 survives because an overflow drops newly sent messages, not those already waiting.
    EXPECT_EQ(got.front(), 0) << "what fitted in the queue is kept";
    for (std::size_t i = 1; i < got.size(); ++i)
        ASSERT_LT(got[i - 1], got[i]) << "order kept at " << i;
}

// A reader whose application stopped taking messages: its callback blocks until released.
struct BlockedReader
{
    MessageLog log;
    std::mutex mutex;
    std::condition_variable released;
    bool blocked = true;

    static void callback(const unsigned char* bytes, int32_t count, void* user)
    {
        auto* self = static_cast<BlockedReader*>(user);
        std::unique_lock<std::mutex> lock(self->mutex);
        // The predicate lets callbacks that start after the release pass at once, although they
        // missed the notification.
        self->released.wait(lock, [self] { return !self->blocked; });
        // Unlocks before logging, so the two mutexes are never held together in this callback.
        lock.unlock();
        self->log.add(bytes, count);
    }

    void release()
    {
        const std::lock_guard<std::mutex> guard(mutex);
        // Changed under the mutex, so a callback cannot check the flag, miss the notification and
        // then wait for good.
        blocked = false;
        released.notify_all();
    }
};

TEST_F(DeliveryTest, AReaderThatStopsReadingDoesNotHoldTheSenderAndCatchesUpInOrder)
{
    // Declared before the reader and so destroyed after it: the callback's target outlives the
    // connection that uses it.
    BlockedReader stuck;
    const AppConnection reader(
        BMIDI_AppOpenReader("Marvolanto Port 01", BlockedReader::callback, &stuck, nullptr));
    ASSERT_NE(reader, nullptr);
    OwnerLink sender("Marvolanto", 0, BMIDI_MODE_SEND);

    // Far more than any send buffer holds, so the sender meets a full queue.
    constexpr int burst = 12000;
    for (int i = 0; i < burst; ++i)
        ASSERT_EQ(sender.send(numbered(i)), BMIDI_OK);
    // Comes after the whole burst, so every send above had to return while the callback could not
    // finish a single message.
    stuck.release();
    ASSERT_GT(sendMarkersUntilOneArrives(sender, stuck.log), 0);

    std::vector<int> got;
    for (const auto& message : stuck.log.messages())
        if (!isMarker(message))
            got.push_back(sequenceOf(message));
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front(), 0) << "what was queued before the stall is kept";
    // Gaps are allowed, since the queue may have overflowed during the stall, but the numbers must
    // keep rising.
    for (std::size_t i = 1; i < got.size(); ++i)
        ASSERT_LT(got[i - 1], got[i]) << "order kept at " << i;
}

} // namespace
