/*
 * Queues outgoing messages in one ring per port and writes them out in the order they were posted,
 * across ports. A post stamps the message with a running number; a drain claims ports through
 * their writing flags, so that one thread at a time writes to a port. A drain that takes too long
 * lets its ports go and hands the rest over.
 */
#include "engine/PortOutbox.h"

#include "engine/LargeMessagePool.h"

#include <limits>
#include <thread>

PortOutbox::PortOutbox(int numPorts, Writer w, HandOver h)
    : writer(std::move(w))
    , handOver(std::move(h))
{
    jassert(numPorts <= maxPorts);
    for (int p = 0; p < juce::jmin(numPorts, maxPorts); ++p)
        ports.push_back(std::make_unique<Port>());
}

// Counts the places reserved for silencing messages too, so an ordinary message can be refused
// while this is above 0.
std::uint32_t PortOutbox::getRoom(int port) const
{
    if (port < 0 || port >= (int)ports.size())
        return 0;
    const auto& p = *ports[(size_t)port];
    return capacity - (p.tail.load(std::memory_order_relaxed) - p.head.load(std::memory_order_acquire));
}

// One thread may post at a time: tail and sequence are read and stored in separate steps, and two
// posts at once could take the same slot.
bool PortOutbox::post(int port, const juce::MidiMessage& message, bool silencing)
{
    if (port < 0 || port >= (int)ports.size())
        return false;
    auto& p = *ports[(size_t)port];
    const auto tail = p.tail.load(std::memory_order_relaxed);
    // A slot that took a long message would allocate now and keep the memory after it is written.
    jassert(!LargeMessagePool::needsPool(message));
    // If the capacity were 8 and the reserve 2, ordinary messages would be refused once 6 wait,
    // silencing ones only at 8.
    const auto limit = silencing ? capacity : capacity - silencingReserve;
    if (tail - p.head.load(std::memory_order_acquire) >= limit || LargeMessagePool::needsPool(message))
    {
        lost.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    auto& slot = p.slots[tail % capacity];
    slot.message = message;
    slot.sequence = nextSequence.load(std::memory_order_relaxed);
    nextSequence.store(slot.sequence + 1, std::memory_order_relaxed);
    // Stored last, since this is what makes the filled slot visible to the writers.
    p.tail.store(tail + 1, std::memory_order_seq_cst);
    return true;
}

bool PortOutbox::hasWaiting(const Port& p) const
{
    // Sequentially consistent with post() and the writers' letting go: either this thread sees a
    // message posted while the previous writer let go, or that writer's last look does.
    return p.head.load(std::memory_order_seq_cst) != p.tail.load(std::memory_order_seq_cst);
}

void PortOutbox::drain(std::uint64_t wanted)
{
    // Messages numbered below this were waiting before the drain began.
    const auto began = nextSequence.load(std::memory_order_relaxed);
    const auto deadline = std::chrono::steady_clock::now() + handOverAfter;
    for (;;)
    {
        std::uint64_t held = 0;
        for (size_t i = 0; i < ports.size(); ++i)
        {
            auto& p = *ports[i];
            if ((wanted >> i & 1) != 0 && hasWaiting(p) &&
                !p.writing.exchange(true, std::memory_order_seq_cst))
                held |= std::uint64_t{1} << i;
        }
        if (held == 0)
            return;
        const bool finished = writeInOrder(held, began, deadline);
        // The flags are cleared before handOver runs, so that another thread can claim these
        // ports.
        for (size_t i = 0; i < ports.size(); ++i)
            if ((held >> i & 1) != 0)
                ports[i]->writing.store(false, std::memory_order_seq_cst);
        if (!finished)
        {
            if (handOver)
                handOver();
            return;
        }
        // Messages posted to these ports while they were being let go are this thread's to write.
        wanted = held;
    }
}

bool PortOutbox::writeInOrder(std::uint64_t held, std::uint64_t began,
                              std::chrono::steady_clock::time_point deadline)
{
    for (;;)
    {
        int best = -1;
        auto bestSequence = std::numeric_limits<std::uint64_t>::max();
        for (size_t i = 0; i < ports.size(); ++i)
        {
            if ((held >> i & 1) == 0)
                continue;
            const auto& p = *ports[i];
            const auto head = p.head.load(std::memory_order_relaxed);
            if (head == p.tail.load(std::memory_order_acquire))
                continue;
            // If port 0 holds 5 and 8 and port 1 holds 6, they are written as 5, 6, 8.
            const auto sequence = p.slots[head % capacity].sequence;
            if (sequence < bestSequence)
            {
                bestSequence = sequence;
                best = (int)i;
            }
        }
        if (best < 0)
            return true;
        // The deadline stops only newer messages: if began is 10, then 8 and 9 are still written
        // late.
        if (bestSequence >= began && std::chrono::steady_clock::now() >= deadline)
            return false;
        auto& p = *ports[(size_t)best];
        const auto head = p.head.load(std::memory_order_relaxed);
        writer(best, p.slots[head % capacity].message);
        // Moved on only after the writer returns, or a post could overwrite the message being
        // written.
        p.head.store(head + 1, std::memory_order_release);
    }
}

void PortOutbox::waitForDrains() const
{
    while (pendingDrains.load(std::memory_order_acquire) > 0)
        std::this_thread::yield();
}
