/*
 * Keeps variable-length records in a power-of-two ring of bytes. head and tail are running byte
 * totals, not positions: their difference is the space in use, and masking with capacity - 1 gives
 * the place in the ring. The producer publishes a record by storing tail; the consumer reads it in
 * place through front() and gives the space back with pop().
 */
#include "engine/MidiHandOverQueue.h"

#include <cstring>

namespace
{
std::size_t powerOfTwoAtLeast(std::size_t n)
{
    std::size_t p = 64;
    while (p < n)
        p <<= 1;
    return p;
}
} // namespace

// capacity is declared before ring, so the buffer is allocated with the rounded size.
MidiHandOverQueue::MidiHandOverQueue(std::size_t capacityBytes)
    : capacity(powerOfTwoAtLeast(capacityBytes))
    , ring(new std::uint8_t[capacity]())
{
}

bool MidiHandOverQueue::push(std::int64_t time, std::uint32_t tag, const std::uint8_t* bytes, int size)
{
    const auto needed = recordSize((std::size_t)(size > 0 ? size : 0));
    const auto produced = tail.load(std::memory_order_relaxed);
    const auto used = produced - head.load(std::memory_order_acquire);
    const auto offset = (std::size_t)(produced & (capacity - 1));
    // A record never wraps: the end of the ring is skipped when the record does not fit there.
    const auto skipped = offset + needed > capacity ? capacity - offset : 0;
    // In a 64-byte ring at offset 48, a 3-byte message needs 32 bytes and skips 16, so it goes in
    // only while at most 16 bytes are in use.
    if (size < 0 || used + skipped + needed > capacity)
    {
        dropped.fetch_add(1, std::memory_order_relaxed);
        return false;
    }

    auto at = offset;
    if (skipped > 0)
    {
        // Records and capacity are multiples of 16, so the skipped end has room for a marker.
        const Header marker{0, 0, wrapMarker};
        std::memcpy(ring.get() + offset, &marker, sizeof marker);
        at = 0;
    }
    const Header header{time, tag, (std::uint32_t)size};
    std::memcpy(ring.get() + at, &header, sizeof header);
    if (size > 0)
        std::memcpy(ring.get() + at + sizeof header, bytes, (std::size_t)size);
    // Marker and record become visible together, so a consumer that meets a marker can read the
    // header at the ring's start without checking tail again.
    tail.store(produced + skipped + needed, std::memory_order_release);
    return true;
}

bool MidiHandOverQueue::front(Message& message) const
{
    auto consumed = head.load(std::memory_order_relaxed);
    const auto produced = tail.load(std::memory_order_acquire);
    if (consumed == produced)
        return false;

    Header header{};
    std::memcpy(&header, ring.get() + (consumed & (capacity - 1)), sizeof header);
    if (header.size == wrapMarker)
    {
        // Only the local copy moves past the marker; head stays put, so pop() has to repeat this
        // skip.
        consumed += capacity - (consumed & (capacity - 1));
        std::memcpy(&header, ring.get(), sizeof header);
    }
    message.time = header.time;
    message.tag = header.tag;
    message.size = (int)header.size;
    message.bytes = ring.get() + (consumed & (capacity - 1)) + sizeof(Header);
    return true;
}

void MidiHandOverQueue::pop()
{
    auto consumed = head.load(std::memory_order_relaxed);
    if (consumed == tail.load(std::memory_order_acquire))
        return;

    Header header{};
    std::memcpy(&header, ring.get() + (consumed & (capacity - 1)), sizeof header);
    if (header.size == wrapMarker)
    {
        consumed += capacity - (consumed & (capacity - 1));
        std::memcpy(&header, ring.get(), sizeof header);
    }
    head.store(consumed + recordSize(header.size), std::memory_order_release);
}
