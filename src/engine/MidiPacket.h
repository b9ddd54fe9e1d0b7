#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Reads the bytes of one input packet as whole MIDI messages. A packet from a bus port may
    carry several messages, use running status, or end in the middle of a message; the engine
    must only ever see complete messages, each on its own. */
namespace MidiPacket
{
/** Data bytes that follow a status byte; -1 for a status that starts a system exclusive. */
inline int dataBytesAfter(juce::uint8 status)
{
    switch (status & 0xf0)
    {
        case 0xc0:
        case 0xd0:
            return 1;
        case 0xf0:
            break;
        default:
            return 2;
    }

    switch (status)
    {
        case 0xf0:
            return -1;
        case 0xf1:
        case 0xf3:
            return 1;
        case 0xf2:
            return 2;
        default:
            return 0;
    }
}

/** Calls handle(message) for every complete message in the packet, in order. Running status
    carries over within the packet; real-time bytes (clock, start, stop …) may fall anywhere,
    even inside another message, and leave on their own; a message cut short by the end of the
    packet or by another status byte, and data bytes without a status, are dropped. */
template<typename Handler>
void forEachMessage(const juce::uint8* bytes, int size, Handler&& handle)
{
    constexpr int maxShortMessage = 3;
    juce::uint8 message[maxShortMessage] = {};
    int have = 0;
    int need = 0;
    int sysexStart = -1;
    bool sysexInterrupted = false;
    juce::uint8 runningStatus = 0;

    for (int i = 0; i < size; ++i)
    {
        const juce::uint8 byte = bytes[i];

        if (byte >= 0xf8)
        {
            handle(juce::MidiMessage(byte, 0.0));
            if (sysexStart >= 0)
                sysexInterrupted = true;
            continue;
        }

        if (sysexStart >= 0)
        {
            if (byte == 0xf7)
            {
                // A system exclusive is passed on only as the bytes it was sent as.
                if (!sysexInterrupted)
                    handle(juce::MidiMessage(bytes + sysexStart, i + 1 - sysexStart, 0.0));
                sysexStart = -1;
                continue;
            }
            if (byte < 0x80)
                continue;
            sysexStart = -1; // cut short by another status: dropped
        }

        if (byte >= 0x80)
        {
            have = 0;
            need = dataBytesAfter(byte);
            runningStatus = byte < 0xf0 ? byte : 0;
            if (need < 0)
            {
                sysexStart = i;
                sysexInterrupted = false;
                continue;
            }
            if (byte == 0xf4 || byte == 0xf5 || byte == 0xf7)
                continue; // undefined, or the end of a system exclusive that never began
            message[have++] = byte;
        }
        else if (have == 0)
        {
            if (runningStatus == 0)
                continue;
            message[have++] = runningStatus;
            need = dataBytesAfter(runningStatus);
            message[have++] = byte;
        }
        else
        {
            message[have++] = byte;
        }

        if (have == need + 1)
        {
            handle(juce::MidiMessage(message, have, 0.0));
            have = 0;
        }
    }
}
} // namespace MidiPacket
