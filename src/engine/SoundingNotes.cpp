/*
 * Sets the pedal bits and answers queries from the same atomic tables that the header's templates
 * update as they write. Each load is separate and relaxed, so a query made during writes can mix
 * older and newer state.
 */
#include "engine/SoundingNotes.h"

// Indexes by port unchecked: write() has already turned away ports outside 0 to 31.
void SoundingNotes::setPedal(int port, int channel, bool down)
{
    if (down)
        pedals[(size_t)port].fetch_or(channelBit(channel), std::memory_order_relaxed);
    else
        pedals[(size_t)port].fetch_and((uint16_t)~channelBit(channel), std::memory_order_relaxed);
}

juce::Array<int> SoundingNotes::notes(int port) const
{
    juce::Array<int> result;
    if (port < 0 || port >= numPorts)
        return result;

    for (int note = 0; note < 128; ++note)
    {
        for (int channel = 1; channel <= 16; ++channel)
        {
            if (counts[index(port, channel, note)].load(std::memory_order_relaxed) > 0)
            {
                result.add(note);
                // One channel is enough: a note held on several is listed once.
                break;
            }
        }
    }
    return result;
}

bool SoundingNotes::isPedalDown(int port, int channel) const
{
    if (port < 0 || port >= numPorts || channel < 1 || channel > 16)
        return false;
    return (pedals[(size_t)port].load(std::memory_order_relaxed) & channelBit(channel)) != 0;
}

int SoundingNotes::countReleases(int port) const
{
    if (port < 0 || port >= numPorts)
        return 0;
    int n = 0;
    for (int channel = 1; channel <= 16; ++channel)
        for (int note = 0; note < 128; ++note)
            n += counts[index(port, channel, note)].load(std::memory_order_relaxed) > 0 ? 1 : 0;
    // A key struck three times still counts once, since releaseAll sends it one note-off; with the
    // pedal down on two channels the result is 3.
    return n + __builtin_popcount(pedals[(size_t)port].load(std::memory_order_relaxed));
}
