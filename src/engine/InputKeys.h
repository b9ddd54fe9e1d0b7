#pragma once

#include <array>
#include <atomic>
#include <cstdint>

/** The keys and sustain pedals each input holds, per channel, and which of them were passed on
    to the engine since its last reset.

    An input that sends a note-on for a key it holds already has lost that key's note-off on the
    way (a glitch, a cable pulled): the key was released and struck again. Counting the note-on
    twice would leave a note waiting for a note-off that never comes, while two inputs holding one
    key (two keyboards, or one and the loopback) rightly count twice. A note-off for a key the
    input does not hold (held since before the program started) changes nothing: the counts never
    go below zero.

    A note-off goes the way its note-on went: to all ports if it passed in bypass, to the
    allocator otherwise, whatever the switches say now. A note-off whose note-on was not passed on
    (struck while power was off, or ended by a reset since) ends nothing of this input's; passed
    on, it would end the same key struck on another input.

    An input is known by a number of its choice (0 for callers that name none) and has a place of
    its own among maxInputs; the input manager opens fewer inputs than that, so inputs are never
    merged. An input that closes is released through the engine and its place is free again.

    Lock-free: each input's thread writes its own place; the thread releasing a closed input
    works on a place whose input delivers no more; a reset forgets what was passed on. */
class InputKeys
{
public:
    // Room for the inputs the input manager opens at most, the program's own two loopbacks,
    // callers naming none, and inputs closed whose release is still on its way.
    static constexpr int maxInputs = 256;

    enum class Passed
    {
        no,
        toAllocator,
        toAllPorts
    };

    struct Released
    {
        bool wasHeld = false;
        Passed passed = Passed::no;
    };

    class Input;

    /** The input's place, taken on first use; null when every place is taken. */
    Input* find(uint64_t input);

    static bool holds(Input& in, int channel, int note);
    /** False when the key was held already. */
    bool press(Input& in, int channel, int note);
    /** After the key's note-on was handed on. */
    static void markPassedOn(Input& in, int channel, int note, Passed way);
    Released release(Input& in, int channel, int note);

    /** True when the pedal's state changed. */
    bool setPedal(Input& in, int channel, bool down);
    static void markPedalPassedOn(Input& in, int channel);
    /** Whether another input or channel has a pedal down that was passed on: on that channel
        only (merged) or on any (false). */
    bool isOtherPedalPassedDown(const Input& in, int channel, bool sameChannelOnly) const;

    /** Keys and pedals held over all inputs and channels. */
    int getHeldKeyCount() const { return heldKeys.load(std::memory_order_acquire); }
    int getHeldPedalCount() const { return heldPedals.load(std::memory_order_acquire); }

    /** The engine was reset: what the keys and pedals held sounded has been ended. */
    void forgetPassedOn();
    /** The allocators were reset (a new allocator taken): what the keys held sounded through
        them has been ended; what they sent to all ports in bypass still sounds. */
    void forgetPassedToAllocator();

    /** The input closed and delivers no more: its keys and pedals are to be released. False when
        it holds no place. */
    bool askRelease(uint64_t input);
    bool isReleaseAsked() const { return anyReleaseAsked.load(std::memory_order_acquire); }
    /** For every input asked to be released: key(input, channel, note) for each key it holds,
        then pedal(input, channel) for each pedal down (both may change the place); then the
        place is cleared and free. */
    template<typename Key, typename Pedal>
    void releaseAsked(Key&& key, Pedal&& pedal);

private:
    using Bits = std::array<std::atomic<uint64_t>, 16 * 2>; // per channel, 128 bits of keys

public:
    class Input
    {
        friend class InputKeys;
        std::atomic<uint64_t> key{0}; // the input's number + 1; 0 for a free place
        std::atomic<bool> releasing{false};
        Bits held{};
        Bits passedOn{};
        Bits toAllPorts{};
        std::atomic<uint16_t> pedals{0};
        std::atomic<uint16_t> pedalsPassedOn{0};
    };

private:
    static std::atomic<uint64_t>& word(Bits& bits, int channel, int note)
    {
        return bits[(size_t)((channel - 1) * 2 + note / 64)];
    }
    static uint64_t bit(int note) { return (uint64_t)1 << (note % 64); }
    static uint16_t channelBit(int channel) { return (uint16_t)(1u << (channel - 1)); }
    static size_t home(uint64_t input);
    void free(Input& in);

    std::array<Input, maxInputs> inputs;
    std::atomic<int> heldKeys{0};
    std::atomic<int> heldPedals{0};
    std::atomic<bool> anyReleaseAsked{false};
};

template<typename Key, typename Pedal>
void InputKeys::releaseAsked(Key&& key, Pedal&& pedal)
{
    if (!anyReleaseAsked.exchange(false, std::memory_order_acq_rel))
        return;

    for (auto& in : inputs)
    {
        if (!in.releasing.load(std::memory_order_acquire))
            continue;
        const uint64_t number = in.key.load(std::memory_order_acquire) - 1;
        // A copy: releasing a key changes the words being walked.
        std::array<uint64_t, 16 * 2> held{};
        for (size_t w = 0; w < held.size(); ++w)
            held[w] = in.held[w].load(std::memory_order_relaxed);
        for (int channel = 1; channel <= 16; ++channel)
            for (int note = 0; note < 128; ++note)
                if ((held[(size_t)((channel - 1) * 2 + note / 64)] & bit(note)) != 0)
                    key(number, channel, note);
        const auto pedals = in.pedals.load(std::memory_order_relaxed);
        for (int channel = 1; channel <= 16; ++channel)
            if ((pedals & channelBit(channel)) != 0)
                pedal(number, channel);
        free(in);
    }
}
