#include "engine/LargeMessagePool.h"

#include <cstring>
#include <new>

namespace
{
constexpr juce::uint8 standInStatus = 0xf4;
// The status and the copy's place in 16-byte units, seven bits a byte: 28 bits, for a pool of up to
// 4 GiB.
constexpr int standInSize = 5;
constexpr int placeBytes = standInSize - 1;
constexpr std::size_t unitSize = 16;

std::size_t roundUp(std::size_t bytes)
{
    return (bytes + unitSize - 1) / unitSize * unitSize;
}
} // namespace

/** Starts each copy. A filler (no uses, no message) closes the ring's end when the next copy
    does not fit before it. */
struct LargeMessagePool::Header
{
    std::atomic<int> uses{0};
    int size = 0;
    std::uint32_t span = 0; // the header, the message and the padding to the next copy
};

LargeMessagePool::LargeMessagePool(int capacityBytes)
    : capacity((int)roundUp((std::size_t)juce::jlimit(1 << 10, 1 << 30, capacityBytes)))
    , memory(new Unit[(std::size_t)capacity / unitSize])
{
    static_assert(sizeof(Header) <= unitSize && alignof(Header) <= alignof(Unit));
    // Touched now, so that no engine thread meets a page fault in it later.
    std::memset(memory.get(), 0, (std::size_t)capacity);
}

LargeMessagePool::~LargeMessagePool() = default;

LargeMessagePool::Header& LargeMessagePool::headerAt(std::size_t offset) const
{
    return *std::launder(reinterpret_cast<Header*>(reinterpret_cast<std::byte*>(memory.get()) + offset));
}

juce::uint8* LargeMessagePool::dataAt(std::size_t offset) const
{
    return reinterpret_cast<juce::uint8*>(memory.get()) + offset + unitSize;
}

void LargeMessagePool::reclaim()
{
    while (begin != end)
    {
        auto& header = headerAt((std::size_t)(begin % (std::uint64_t)capacity));
        // Acquire: the last writer's reading of the copy is over before its room is taken again.
        if (header.uses.load(std::memory_order_acquire) != 0)
            return;
        begin += header.span;
    }
    // Empty: the next copy starts at the beginning of the memory, where the most room is.
    const auto cap = (std::uint64_t)capacity;
    begin = end = (end + cap - 1) / cap * cap;
}

std::optional<juce::MidiMessage> LargeMessagePool::store(const juce::MidiMessage& message, int uses)
{
    const int size = message.getRawDataSize();
    const std::size_t span = unitSize + roundUp((std::size_t)size);
    std::size_t offset = 0;
    {
        const juce::SpinLock::ScopedLockType sl(lock);
        reclaim();
        const auto cap = (std::size_t)capacity;
        offset = (std::size_t)(end % cap);
        const std::size_t filler = offset + span > cap ? cap - offset : 0;
        jassert(uses > 0);
        if ((std::size_t)(end - begin) + filler + span > cap)
        {
            lost.fetch_add(uses, std::memory_order_relaxed);
            return std::nullopt;
        }
        if (filler > 0)
        {
            auto* closing = new (&headerAt(offset)) Header;
            closing->span = (std::uint32_t)filler;
            end += filler;
            offset = 0;
        }
        auto* header = new (&headerAt(offset)) Header;
        header->size = size;
        header->span = (std::uint32_t)span;
        header->uses.store(uses, std::memory_order_relaxed);
        end += span;
    }
    // Outside the lock: the room is this thread's until the stand-in is handed on.
    std::memcpy(dataAt(offset), message.getRawData(), (std::size_t)size);
    held.fetch_add(1, std::memory_order_relaxed);

    juce::uint8 standIn[standInSize] = {standInStatus};
    const auto place = offset / unitSize;
    for (int i = 0; i < placeBytes; ++i)
        standIn[1 + i] = (juce::uint8)((place >> (7 * i)) & 0x7f);
    return juce::MidiMessage(standIn, standInSize);
}

bool LargeMessagePool::isStandIn(const juce::MidiMessage& message)
{
    return message.getRawDataSize() == standInSize && message.getRawData()[0] == standInStatus;
}

std::size_t LargeMessagePool::offsetOf(const juce::MidiMessage& standIn) const
{
    jassert(isStandIn(standIn));
    std::size_t place = 0;
    for (int i = 0; i < placeBytes; ++i)
        place |= (std::size_t)standIn.getRawData()[1 + i] << (7 * i);
    jassert(place * unitSize < (std::size_t)capacity);
    return place * unitSize;
}

LargeMessagePool::Bytes LargeMessagePool::bytesOf(const juce::MidiMessage& standIn) const
{
    const auto offset = offsetOf(standIn);
    return {dataAt(offset), headerAt(offset).size};
}

void LargeMessagePool::release(const juce::MidiMessage& standIn)
{
    // Release: this write's reading of the copy is over before its room can be taken again.
    if (headerAt(offsetOf(standIn)).uses.fetch_sub(1, std::memory_order_acq_rel) == 1)
        held.fetch_sub(1, std::memory_order_relaxed);
}
