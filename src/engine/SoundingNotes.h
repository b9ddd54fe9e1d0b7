#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>

/** What the engine has told each port and not yet taken back, kept as each message is written:
    per port, channel and note how many note-ons still wait for their note-off, and per port the
    channels whose sustain pedal is down.

    A port hears one note per key at a time. Several rows can bring it the same note (doubled rows
    on one port, a key struck again while a humanized or delayed note-off is still on its way, two
    keyboards holding one key in bypass), and a receiver ends a key at its first note-off: so a
    note-on for a key already sounding strikes it again (note-off, then note-on), and only the
    last of its note-offs is written. A note-off that ends nothing is not written at all.

    Written on the delay queue's thread only; other threads may read. */
class SoundingNotes
{
public:
    static constexpr int numPorts = 32;
    static constexpr int allChannels = 0;

    /** Passes write(message) what the port must hear of a message written to it: nothing, the
        message, or for a key struck again a note-off and then the message. */
    template<typename Write>
    void write(int port, const juce::MidiMessage& message, Write&& write)
    {
        if (port < 0 || port >= numPorts)
            return;

        if (message.isNoteOnOrOff())
        {
            const int channel = message.getChannel();
            const int note = message.getNoteNumber();
            auto& count = counts[index(port, channel, note)];
            const auto n = count.load(std::memory_order_relaxed);
            if (message.isNoteOn(false))
            {
                if (n > 0)
                    write(juce::MidiMessage::noteOff(channel, note, restrikeVelocity));
                if (n < UINT8_MAX)
                    count.store((uint8_t)(n + 1), std::memory_order_relaxed);
                write(message);
                return;
            }
            if (n > 0)
                count.store((uint8_t)(n - 1), std::memory_order_relaxed);
            if (n == 1)
                write(message);
            return;
        }

        if (message.isController() && message.getControllerNumber() == sustainController)
            setPedal(port, message.getChannel(), message.getControllerValue() > 0);
        write(message);
    }

    /** Ends everything on a port: a note-off for each key sounding there, on its channel, then
        the pedal comes up on every channel it is down on. */
    template<typename Write>
    void releaseAll(int port, Write&& write)
    {
        for (int channel = 1; channel <= 16; ++channel)
            for (int note = 0; note < 128; ++note)
                if (counts[index(port, channel, note)].exchange(0, std::memory_order_relaxed) > 0)
                    write(juce::MidiMessage::noteOff(channel, note, releaseVelocity));
        releasePedal(port, allChannels, write);
    }

    /** The messages releaseAll would write to the port. */
    int countReleases(int port) const;

    /** Ends everything on a port in at most two messages per channel: Sustain Off, then All
        Notes Off, on each channel where a key sounds or the pedal is down. */
    template<typename Write>
    void releaseAllByChannel(int port, Write&& write)
    {
        for (int channel = 1; channel <= 16; ++channel)
        {
            bool sounded = false;
            for (int note = 0; note < 128; ++note)
                sounded =
                    counts[index(port, channel, note)].exchange(0, std::memory_order_relaxed) > 0 || sounded;
            const auto bit = channelBit(channel);
            const bool pedal =
                (pedals[(size_t)port].fetch_and((uint16_t)~bit, std::memory_order_relaxed) & bit) != 0;
            if (!sounded && !pedal)
                continue;
            write(juce::MidiMessage::controllerEvent(channel, sustainController, 0));
            write(juce::MidiMessage::controllerEvent(channel, allNotesOffController, 0));
        }
    }

    /** The pedal comes up on that channel (allChannels: on each) of a port, where it is down. */
    template<typename Write>
    void releasePedal(int port, int channel, Write&& write)
    {
        const auto which = channel == allChannels ? (uint16_t)0xffff : channelBit(channel);
        const auto down =
            (uint16_t)(pedals[(size_t)port].fetch_and((uint16_t)~which, std::memory_order_relaxed) & which);
        for (int c = 1; c <= 16; ++c)
            if ((down & channelBit(c)) != 0)
                write(juce::MidiMessage::controllerEvent(c, sustainController, 0));
    }

    /** The keys sounding on a port on any channel, ascending. */
    juce::Array<int> notes(int port) const;
    bool isPedalDown(int port, int channel) const;

private:
    static constexpr int sustainController = 64;
    static constexpr int allNotesOffController = 123;
    static constexpr juce::uint8 releaseVelocity = 127;
    static constexpr juce::uint8 restrikeVelocity = 64;

    static size_t index(int port, int channel, int note)
    {
        return ((size_t)port * 16 + (size_t)(channel - 1)) * 128 + (size_t)note;
    }
    static uint16_t channelBit(int channel) { return (uint16_t)(1u << (channel - 1)); }
    void setPedal(int port, int channel, bool down);

    std::array<std::atomic<uint8_t>, numPorts * 16 * 128> counts{};
    std::array<std::atomic<uint16_t>, numPorts> pedals{};
};
