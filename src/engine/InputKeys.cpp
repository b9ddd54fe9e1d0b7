/*
 * Records the keys and pedals each input holds as bits in a fixed table of 256 places. A caller
 * gets its place from find, reports a note-on with press and then markPassedOn, and a note-off
 * with release, which tells which way the note-on had gone. The counts over all inputs move only
 * when a held bit changes. For a closed input, askRelease flags the place, and releaseAsked later
 * hands out what it holds and calls free.
 */
#include "engine/InputKeys.h"

// Gives only the slot where the search begins, so two inputs may share it: find probes onward from
// there.
size_t InputKeys::home(uint64_t input)
{
    // Numbers made from names and addresses spread well once their bits are mixed.
    const uint64_t mixed = (input ^ (input >> 31)) * 0x9E3779B97F4A7C15ull;
    return (size_t)((mixed >> 32) % (uint64_t)maxInputs);
}

InputKeys::Input* InputKeys::find(uint64_t input)
{
    // Adding 1 keeps 0 for free places, so input number 0 can have a place too.
    const uint64_t key = input + 1;
    const size_t start = home(input);
    // A place freed since may lie before the input's own: the whole table is looked through
    // before a place is taken. Only the input's own thread takes a place for it.
    for (size_t i = 0; i < (size_t)maxInputs; ++i)
    {
        auto& place = inputs[(start + i) % (size_t)maxInputs];
        if (place.key.load(std::memory_order_acquire) == key)
            return &place;
    }
    // Another thread may take a place between the load and the exchange; the exchange then fails
    // and the search moves on to the next one.
    for (size_t i = 0; i < (size_t)maxInputs; ++i)
    {
        auto& place = inputs[(start + i) % (size_t)maxInputs];
        uint64_t expected = 0;
        if (place.key.load(std::memory_order_relaxed) == 0 &&
            place.key.compare_exchange_strong(expected, key, std::memory_order_acq_rel))
            return &place;
    }
    return nullptr;
}

bool InputKeys::holds(Input& in, int channel, int note)
{
    return (word(in.held, channel, note).load(std::memory_order_relaxed) & bit(note)) != 0;
}

bool InputKeys::press(Input& in, int channel, int note)
{
    // The word as it was before tells whether this call set the bit. Channel 2, note 70 is word 3,
    // bit 6.
    const auto before = word(in.held, channel, note).fetch_or(bit(note), std::memory_order_relaxed);
    if ((before & bit(note)) != 0)
        return false;
    heldKeys.fetch_add(1, std::memory_order_acq_rel);
    return true;
}

void InputKeys::markPassedOn(Input& in, int channel, int note, Passed way)
{
    // Written for every way, since forgetPassedOn leaves these bits standing: a stale one would
    // send an allocator note's note-off to all ports.
    if (way == Passed::toAllPorts)
        word(in.toAllPorts, channel, note).fetch_or(bit(note), std::memory_order_relaxed);
    else
        word(in.toAllPorts, channel, note).fetch_and(~bit(note), std::memory_order_relaxed);
    if (way != Passed::no)
        word(in.passedOn, channel, note).fetch_or(bit(note), std::memory_order_relaxed);
}

InputKeys::Released InputKeys::release(Input& in, int channel, int note)
{
    const auto wasHeld = word(in.held, channel, note).fetch_and(~bit(note), std::memory_order_relaxed);
    const auto wasPassed = word(in.passedOn, channel, note).fetch_and(~bit(note), std::memory_order_relaxed);
    const auto wasToAllPorts =
        word(in.toAllPorts, channel, note).fetch_and(~bit(note), std::memory_order_relaxed);

    Released released;
    released.wasHeld = (wasHeld & bit(note)) != 0;
    if (released.wasHeld)
        heldKeys.fetch_sub(1, std::memory_order_acq_rel);
    if ((wasPassed & bit(note)) != 0)
        released.passed = (wasToAllPorts & bit(note)) != 0 ? Passed::toAllPorts : Passed::toAllocator;
    return released;
}

bool InputKeys::setPedal(Input& in, int channel, bool down)
{
    const auto b = channelBit(channel);
    if (!down)
        in.pedalsPassedOn.fetch_and((uint16_t)~b, std::memory_order_relaxed);
    const auto before = down ? in.pedals.fetch_or(b, std::memory_order_relaxed)
                             : in.pedals.fetch_and((uint16_t)~b, std::memory_order_relaxed);
    const bool wasDown = (before & b) != 0;
    if (wasDown == down)
        return false;
    heldPedals.fetch_add(down ? 1 : -1, std::memory_order_acq_rel);
    return true;
}

void InputKeys::markPedalPassedOn(Input& in, int channel)
{
    in.pedalsPassedOn.fetch_or(channelBit(channel), std::memory_order_relaxed);
}

bool InputKeys::isOtherPedalPassedDown(const Input& in, int channel, bool sameChannelOnly) const
{
    const auto b = channelBit(channel);
    for (auto& place : inputs)
    {
        auto passed = place.pedalsPassedOn.load(std::memory_order_relaxed);
        // The asking pedal's own bit is left out, but this input's other channels still count when
        // sameChannelOnly is false. For channel 3, 0x0005 becomes 0x0001.
        if (&place == &in)
            passed = (uint16_t)(passed & ~b);
        if (sameChannelOnly ? (passed & b) != 0 : passed != 0)
            return true;
    }
    return false;
}

void InputKeys::forgetPassedOn()
{
    for (auto& place : inputs)
    {
        for (auto& w : place.passedOn)
            w.store(0, std::memory_order_relaxed);
        place.pedalsPassedOn.store(0, std::memory_order_relaxed);
    }
}

void InputKeys::forgetPassedToAllocator()
{
    // Keeps a key only where both bits are set: passedOn 0110 with toAllPorts 0100 leaves 0100.
    // Pedal marks stay.
    for (auto& place : inputs)
        for (size_t w = 0; w < place.passedOn.size(); ++w)
            place.passedOn[w].fetch_and(place.toAllPorts[w].load(std::memory_order_relaxed),
                                        std::memory_order_relaxed);
}

bool InputKeys::askRelease(uint64_t input)
{
    const uint64_t key = input + 1;
    for (auto& place : inputs)
    {
        if (place.key.load(std::memory_order_acquire) == key)
        {
            // The place is flagged before the table-wide flag, because releaseAsked clears that
            // one first and then scans. The other way round, a scan in between could miss this
            // place and leave it waiting for a later request.
            place.releasing.store(true, std::memory_order_release);
            anyReleaseAsked.store(true, std::memory_order_release);
            return true;
        }
    }
    return false;
}

void InputKeys::free(Input& in)
{
    // Whatever the release left held (nothing, normally) stops counting with the place.
    int keys = 0;
    for (auto& w : in.held)
        keys += __builtin_popcountll(w.load(std::memory_order_relaxed));
    const int pedals = __builtin_popcount(in.pedals.load(std::memory_order_relaxed));
    heldKeys.fetch_sub(keys, std::memory_order_acq_rel);
    heldPedals.fetch_sub(pedals, std::memory_order_acq_rel);

    for (auto* bits : {&in.held, &in.passedOn, &in.toAllPorts})
        for (auto& w : *bits)
            w.store(0, std::memory_order_relaxed);
    in.pedals.store(0, std::memory_order_relaxed);
    in.pedalsPassedOn.store(0, std::memory_order_relaxed);
    in.releasing.store(false, std::memory_order_relaxed);
    // Stored last, with release order, so that an input taking the place through find sees the
    // cleared words.
    in.key.store(0, std::memory_order_release);
}
