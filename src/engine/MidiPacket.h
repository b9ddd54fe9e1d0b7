#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstring>

/** Reads the bytes of an input as whole MIDI messages. A packet from a bus port or JACK may
    carry several messages, use running status, or end in the middle of a message that the next
    packet finishes, as a hardware byte stream is cut wherever the transport likes; the engine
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

/** The state one input's byte stream carries from packet to packet: its running status, the
    message begun and not yet finished, and a system exclusive still open. One reader per input,
    used by that input's thread only; it never allocates, so it may run on real-time threads.

    Running status carries over, also across packets; real-time bytes (clock, start, stop …) may
    fall anywhere, even inside another message or a system exclusive, leave on their own and
    leave running status as it was; a system common message ends running status. A message cut
    short by another status byte, data bytes without a status, and a system exclusive cut short
    by a status byte or longer than maxSysexBytes (when it spans packets or real-time bytes fell
    inside it) are dropped. */
class Reader
{
public:
    /** Bytes a system exclusive may hold while it waits for the rest of its bytes. */
    static constexpr int maxSysexBytes = 1024;

    /** Forgets everything begun: the next packet starts a fresh stream. */
    void reset()
    {
        have = 0;
        need = 0;
        runningStatus = 0;
        inSysex = false;
        endSysex();
    }

    /** Calls handle(message) for every message this packet completes, in order. */
    template<typename Handler>
    void read(const juce::uint8* bytes, int size, Handler&& handle)
    {
        // Where this packet's part of an open system exclusive begins, while it can still be
        // passed on straight from the packet's bytes.
        int sysexStart = -1;

        for (int i = 0; i < size; ++i)
        {
            const juce::uint8 byte = bytes[i];

            if (byte >= 0xf8)
            {
                if (sysexStart >= 0)
                    holdSysex(bytes + sysexStart, i - sysexStart);
                sysexStart = -1;
                handle(juce::MidiMessage(byte, 0.0));
                continue;
            }

            if (inSysex)
            {
                if (byte < 0x80)
                {
                    if (sysexStart < 0)
                        holdSysex(&byte, 1);
                    continue;
                }
                inSysex = false;
                if (byte == 0xf7)
                {
                    if (sysexStart >= 0)
                    {
                        handle(juce::MidiMessage(bytes + sysexStart, i + 1 - sysexStart, 0.0));
                    }
                    else
                    {
                        holdSysex(&byte, 1);
                        if (!sysexTooLong)
                            handle(juce::MidiMessage(sysex.data(), heldSysexBytes, 0.0));
                    }
                    sysexStart = -1;
                    endSysex();
                    continue;
                }
                sysexStart = -1; // cut short by another status: dropped
                endSysex();
            }

            if (byte >= 0x80)
            {
                have = 0;
                need = dataBytesAfter(byte);
                runningStatus = byte < 0xf0 ? byte : 0;
                if (need < 0)
                {
                    inSysex = true;
                    sysexStart = i;
                    continue;
                }
                if (byte == 0xf4 || byte == 0xf5 || byte == 0xf7)
                    continue; // undefined, or the end of a system exclusive that never began
                message[(size_t)have++] = byte;
            }
            else if (have == 0)
            {
                if (runningStatus == 0)
                    continue;
                message[(size_t)have++] = runningStatus;
                need = dataBytesAfter(runningStatus);
                message[(size_t)have++] = byte;
            }
            else
            {
                message[(size_t)have++] = byte;
            }

            if (have == need + 1)
            {
                handle(juce::MidiMessage(message.data(), have, 0.0));
                have = 0;
            }
        }

        if (sysexStart >= 0)
            holdSysex(bytes + sysexStart, size - sysexStart);
    }

private:
    void holdSysex(const juce::uint8* from, int count)
    {
        if (sysexTooLong || heldSysexBytes + count > maxSysexBytes)
        {
            sysexTooLong = true;
            return;
        }
        std::memcpy(sysex.data() + heldSysexBytes, from, (size_t)count);
        heldSysexBytes += count;
    }

    void endSysex()
    {
        heldSysexBytes = 0;
        sysexTooLong = false;
    }

    static constexpr int maxShortMessage = 3;
    std::array<juce::uint8, maxShortMessage> message{};
    int have = 0;
    int need = 0;
    juce::uint8 runningStatus = 0;
    bool inSysex = false;
    std::array<juce::uint8, maxSysexBytes> sysex{};
    int heldSysexBytes = 0;
    bool sysexTooLong = false;
};

/** Reads one packet that stands on its own: a device's message, which the framework has
    already made whole, or a test's. */
template<typename Handler>
void forEachMessage(const juce::uint8* bytes, int size, Handler&& handle)
{
    Reader().read(bytes, size, handle);
}
} // namespace MidiPacket
