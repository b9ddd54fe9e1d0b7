#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>

/** Which keys the inputs hold down, as a snapshot that the input threads write without waiting
    and views read whenever they like (on a timer): nothing on an input thread ever calls a view.
    Each note also counts its strikes, so that a reader that looks now and then still sees a key
    that went down and up between two looks. */
class LiveKeys
{
public:
    /** Input threads: a note-on with velocity above 0 puts its key down, a note-off lifts it. */
    void noteReceived(const juce::MidiMessage& message)
    {
        if (!message.isNoteOnOrOff())
            return;
        auto& key = keys[(size_t)(message.getNoteNumber() & 0x7f)];
        if (message.isNoteOn())
            key.strikes.fetch_add(1, std::memory_order_relaxed);
        key.down.store(message.isNoteOn(), std::memory_order_relaxed);
        changes.fetch_add(1, std::memory_order_release);
    }

    bool isDown(int note) const { return keys[(size_t)(note & 0x7f)].down.load(std::memory_order_relaxed); }
    /** How often the key went down so far (wraps around). */
    std::uint32_t getStrikes(int note) const
    {
        return keys[(size_t)(note & 0x7f)].strikes.load(std::memory_order_relaxed);
    }
    /** Grows with every note message: a reader that saw the same value last time may skip the keys. */
    std::uint32_t getChanges() const { return changes.load(std::memory_order_acquire); }

private:
    struct Key
    {
        std::atomic<bool> down{false};
        std::atomic<std::uint32_t> strikes{0};
    };

    std::array<Key, 128> keys;
    std::atomic<std::uint32_t> changes{0};
};
