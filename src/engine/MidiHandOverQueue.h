#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

/** Hands MIDI messages from one thread to another without either ever waiting, allocating or
    making a system call: a fixed ring of bytes, one producer and one consumer at a time (threads
    taking turns as producer must hand the role over with a synchronisation of their own). Each
    message carries a time stamp and a tag. When the ring is full the message is dropped and
    counted; the producer never blocks. */
class MidiHandOverQueue
{
public:
    struct Message
    {
        std::int64_t time = 0;
        std::uint32_t tag = 0;
        const std::uint8_t* bytes = nullptr;
        int size = 0;
    };

    /** capacityBytes is rounded up to a power of two; a message takes 16 bytes plus its bytes
        rounded up to 16. */
    explicit MidiHandOverQueue(std::size_t capacityBytes);

    /** Producer. False when the message does not fit (counted as dropped). */
    bool push(std::int64_t time, std::uint32_t tag, const std::uint8_t* bytes, int size);

    /** Consumer: the oldest message, valid until pop(); false when the queue is empty. */
    bool front(Message& message) const;
    /** Consumer: removes the message front() returned. */
    void pop();

    std::uint64_t getDroppedCount() const { return dropped.load(std::memory_order_relaxed); }
    /** Consumer side: counts a message it could not pass on. */
    void countDropped() { dropped.fetch_add(1, std::memory_order_relaxed); }

    MidiHandOverQueue(const MidiHandOverQueue&) = delete;
    MidiHandOverQueue& operator=(const MidiHandOverQueue&) = delete;

private:
    struct Header
    {
        std::int64_t time;
        std::uint32_t tag;
        std::uint32_t size;
    };
    static_assert(sizeof(Header) == 16);
    static constexpr std::uint32_t wrapMarker = 0xffffffffu;

    static std::size_t recordSize(std::size_t size)
    {
        return sizeof(Header) + ((size + 15) & ~std::size_t{15});
    }

    const std::size_t capacity;
    std::unique_ptr<std::uint8_t[]> ring;
    std::atomic<std::uint64_t> head{0}; // bytes consumed
    std::atomic<std::uint64_t> tail{0}; // bytes produced
    std::atomic<std::uint64_t> dropped{0};
};
