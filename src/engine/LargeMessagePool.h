#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

/** Room for the messages too long to be copied without allocating (a system exclusive; the
    framework's MidiMessage keeps up to 8 bytes inline and allocates for more) on their way to
    the ports: one fixed block of memory, allocated and touched when the engine is made. Such a
    message is copied in once, however many ports it goes to, and a short stand-in naming the copy
    travels through the delay queue and the ports' outboxes in its place; each port's writer
    writes the copy and lets go of it. A message that finds no room is dropped and counted, so a
    flood costs the ports messages, never the engine memory or time.

    Copies are laid out one after the other, and their room is taken again in the same order once
    every port has let go of the oldest (a ring): the ports write in the order messages were
    released, so the oldest copy is normally the first one free. */
class LargeMessagePool
{
public:
    /** Room for 64 of the bus's largest messages (64 KiB) on their way at once: what arrives in
        about 30 ms of the fastest flood the loopback port takes, while a copy stays in the pool
        for well under a millisecond (it is written when the engine pass that made it ends, or on
        the next tick when a message of its port is due then). A copy waiting longer than that means
        the ports' writer is held up; dropping then is what the outboxes do too. */
    static constexpr int defaultCapacity = 4 << 20;

    /** Bytes a MidiMessage keeps inline: a message up to this long is copied without allocating. */
    static constexpr int inlineBytes = (int)sizeof(juce::uint8*);

    explicit LargeMessagePool(int capacityBytes = defaultCapacity);
    ~LargeMessagePool();

    static bool needsPool(const juce::MidiMessage& message) { return message.getRawDataSize() > inlineBytes; }

    /** Any thread, several at once; never allocates. Copies the message in for the given number
        of writes and returns the stand-in to queue in its place for each of them; nothing when
        there is no room (the writes are counted as lost). */
    std::optional<juce::MidiMessage> store(const juce::MidiMessage& message, int uses);

    /** Whether a message is a stand-in. Stand-ins have the undefined status 0xF4, which no input
        passes on, and a length no real 0xF4 message has. */
    static bool isStandIn(const juce::MidiMessage& message);

    struct Bytes
    {
        const juce::uint8* data;
        int size;
    };
    /** The message a stand-in names; valid until its last use is let go of. */
    Bytes bytesOf(const juce::MidiMessage& standIn) const;

    /** One write of the copy is done, or will not happen. Any thread; never waits. */
    void release(const juce::MidiMessage& standIn);

    /** Writes lost for want of room. */
    std::int64_t getLostCount() const { return lost.load(std::memory_order_relaxed); }
    /** Copies stored and not yet let go of by all their writes. */
    int getHeldCount() const { return held.load(std::memory_order_relaxed); }
    int getCapacity() const { return capacity; }

    LargeMessagePool(const LargeMessagePool&) = delete;
    LargeMessagePool& operator=(const LargeMessagePool&) = delete;

private:
    struct Header;
    struct alignas(16) Unit
    {
        std::byte bytes[16];
    };

    Header& headerAt(std::size_t offset) const;
    std::size_t offsetOf(const juce::MidiMessage& standIn) const;
    juce::uint8* dataAt(std::size_t offset) const;
    void reclaim();

    const int capacity;
    const std::unique_ptr<Unit[]> memory;

    // Positions in bytes written since the start; a copy at position p lies at p % capacity.
    // The copies in [begin, end) may still be in use; guarded by lock.
    juce::SpinLock lock;
    std::uint64_t begin = 0;
    std::uint64_t end = 0;

    std::atomic<std::int64_t> lost{0};
    std::atomic<int> held{0};
};
