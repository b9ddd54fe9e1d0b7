#pragma once

#include <array>
#include <atomic>
#include <cstdint>

/** The keys each input holds, and which of them were passed on to the engine since its last
    reset.

    An input that sends a note-on for a key it holds already has lost that key's note-off on the
    way (a glitch, a cable pulled): the key was released and struck again. Counting the note-on
    twice would leave a note waiting for a note-off that never comes, while two inputs holding one
    key (two keyboards, or one and the loopback) rightly count twice.

    A note-off goes the way its note-on went: to all ports if it passed in bypass, to the
    allocator otherwise, whatever the switches say now. A note-off whose note-on was not passed on
    (struck while power was off, or ended by a reset since) ends nothing of this input's; passed
    on, it would end the same key struck on another input.

    An input is known by a number of its choice (0 for callers that name none). Lock-free: each
    input's thread writes its own keys; a reset forgets what was passed on. */
class InputKeys
{
public:
    static constexpr int maxInputs = 16;

    enum class Passed
    {
        no,
        toAllocator,
        toAllPorts
    };

    bool holds(uint64_t input, int channel, int note);
    void press(uint64_t input, int channel, int note);
    /** After the key's note-on was handed on. */
    void markPassedOn(uint64_t input, int channel, int note, Passed way);
    /** Where the key's note-on was passed since the last reset, if it was. */
    Passed release(uint64_t input, int channel, int note);
    /** The engine was reset: what the keys held sounded has been ended. */
    void forgetPassedOn();

private:
    using Bits = std::array<std::atomic<uint64_t>, 16 * 2>; // per channel, 128 bits of keys

    struct Input
    {
        std::atomic<uint64_t> key{0}; // the input's number + 1; 0 for a free place
        Bits held{};
        Bits passedOn{};
        Bits toAllPorts{};
    };

    Input& find(uint64_t input);
    static std::atomic<uint64_t>& word(Bits& bits, int channel, int note)
    {
        return bits[(size_t)((channel - 1) * 2 + note / 64)];
    }
    static uint64_t bit(int note) { return (uint64_t)1 << (note % 64); }

    std::array<Input, maxInputs> inputs;
};
