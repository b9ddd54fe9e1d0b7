/*
 * Tracks keys as bits in atomic words, so the threads that deliver messages need no lock. An input
 * claims a place on first use and keeps it. A press sets the held bit, handing on sets the
 * passed-on bits, and a release clears all three and reports which way the note-off goes. A reset
 * clears only passedOn, which release tests before it looks at toAllPorts.
 */
#include "engine/InputKeys.h"

InputKeys::Input& InputKeys::find(uint64_t input)
{
    const uint64_t key = input + 1;
    for (auto& place : inputs)
    {
        uint64_t current = place.key.load(std::memory_order_acquire);
        // If another thread claims the place first, the failed exchange loads that thread's key
        // into current, so the next test still recognises a place just taken for this same input.
        if (current == 0 && place.key.compare_exchange_strong(current, key, std::memory_order_acq_rel))
            return place;
        if (current == key)
            return place;
    }
    // More inputs than places: the last is shared, as if they were one input.
    return inputs.back();
}

bool InputKeys::holds(uint64_t input, int channel, int note)
{
    // Channel 2, note 70 is word (2 - 1) * 2 + 1 = 3, bit 6.
    return (word(find(input).held, channel, note).load(std::memory_order_relaxed) & bit(note)) != 0;
}

void InputKeys::press(uint64_t input, int channel, int note)
{
    word(find(input).held, channel, note).fetch_or(bit(note), std::memory_order_relaxed);
}

void InputKeys::markPassedOn(uint64_t input, int channel, int note, Passed way)
{
    auto& keys = find(input);
    if (way == Passed::toAllPorts)
        word(keys.toAllPorts, channel, note).fetch_or(bit(note), std::memory_order_relaxed);
    else
        word(keys.toAllPorts, channel, note).fetch_and(~bit(note), std::memory_order_relaxed);
    if (way != Passed::no)
        word(keys.passedOn, channel, note).fetch_or(bit(note), std::memory_order_relaxed);
}

InputKeys::Passed InputKeys::release(uint64_t input, int channel, int note)
{
    auto& keys = find(input);
    word(keys.held, channel, note).fetch_and(~bit(note), std::memory_order_relaxed);
    const auto wasPassed =
        word(keys.passedOn, channel, note).fetch_and(~bit(note), std::memory_order_relaxed);
    const auto wasToAllPorts =
        word(keys.toAllPorts, channel, note).fetch_and(~bit(note), std::memory_order_relaxed);
    if ((wasPassed & bit(note)) == 0)
        return Passed::no;
    return (wasToAllPorts & bit(note)) != 0 ? Passed::toAllPorts : Passed::toAllocator;
}

void InputKeys::forgetPassedOn()
{
    for (auto& place : inputs)
        for (auto& w : place.passedOn)
            w.store(0, std::memory_order_relaxed);
}
