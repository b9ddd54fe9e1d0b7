#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

/** The engine's outgoing port messages, in the order the delay queue released them, on their way
    to the ports outside every lock. Each port has a fixed ring: messages are posted under the
    queue's lock (which orders them) and written after it is released, by whichever thread finds
    the port free: a thread that finds another already writing a port leaves its messages to that
    writer, which looks again before it lets go. So no thread waits for another, each port's
    messages keep the order in which they were released, and one writer writes the ports it
    holds in that order too.

    A writer writes everything posted before it began, and what others post meanwhile only for a
    while: as long as they keep posting, it would otherwise write for them for ever (a flood on
    one input would keep the delay queue's tick, or another input, writing instead of doing its
    own work). It then lets go with messages still waiting, which the next thread to drain those
    ports writes, and calls its owner's handOver function so that one surely comes.

    A slot holds its message inline, never allocating: longer messages come as stand-ins from a
    LargeMessagePool, which the writer turns back into their bytes. */
class PortOutbox
{
public:
    using Writer = std::function<void(int port, const juce::MidiMessage&)>;
    using HandOver = std::function<void()>;

    /** Room per port for messages released but not yet written. */
    static constexpr std::uint32_t capacity = 1024;
    /** Kept free of everything but a silencing: Sustain Off and All Notes Off for each of the 16
        channels and the closing All Notes Off always fit, however full the port is. */
    static constexpr std::uint32_t silencingReserve = 2 * 16 + 1;
    static constexpr int maxPorts = 64;
    /** How long a writer writes what others posted since it began before it hands over: a
        quarter of the engine's 1 ms tick. */
    static constexpr std::chrono::microseconds handOverAfter{250};

    /** handOver is called, outside the outbox, when a writer let go with messages waiting: its
        owner has the ports drained again soon (the delay queue's next tick). */
    PortOutbox(int numPorts, Writer writer, HandOver handOver);

    /** Called with the delay queue's lock held: posts are ordered by it. False when the port's
        ring is full (its writer stalled for a long time), or for a message too long to be held
        inline: the message is lost and counted. Only a silencing may use the reserve. */
    bool post(int port, const juce::MidiMessage& message, bool silencing = false);
    /** What a silencing may still post to the port, the reserve included; with the queue's lock
        held. */
    std::uint32_t getRoom(int port) const;

    /** Writes what waits on the ports of the mask (bit p for port p), except ports another thread
        is writing. */
    void drain(std::uint64_t ports);
    void drainAll() { drain(~std::uint64_t{0}); }

    /** An engine pass that posted here will drain before it ends: the owner waits for such
        passes (waitForDrains) before it takes apart what the writer uses. */
    void claimDrain() { pendingDrains.fetch_add(1, std::memory_order_acq_rel); }
    void releaseDrain() { pendingDrains.fetch_sub(1, std::memory_order_acq_rel); }
    /** Returns once no pass that posted here is still to drain; call it once nothing can post. */
    void waitForDrains() const;

    /** Messages lost to a full ring. */
    std::int64_t getLostCount() const { return lost.load(std::memory_order_relaxed); }

private:
    struct Slot
    {
        juce::MidiMessage message;
        std::uint64_t sequence = 0;
    };

    struct Port
    {
        std::array<Slot, capacity> slots;
        std::atomic<std::uint32_t> head{0}; // next to write
        std::atomic<std::uint32_t> tail{0}; // next to post
        std::atomic<bool> writing{false};
    };

    bool hasWaiting(const Port& p) const;
    /** False when it stopped at the deadline with messages left that were posted from began on. */
    bool writeInOrder(std::uint64_t held, std::uint64_t began,
                      std::chrono::steady_clock::time_point deadline);

    const Writer writer;
    const HandOver handOver;
    std::vector<std::unique_ptr<Port>> ports;
    // Written under the queue's lock; read by writers to know what was posted before they began.
    std::atomic<std::uint64_t> nextSequence{0};
    std::atomic<std::int64_t> lost{0};
    std::atomic<int> pendingDrains{0};

    JUCE_DECLARE_NON_COPYABLE(PortOutbox)
};
