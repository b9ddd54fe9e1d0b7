/*
 * Treats one 64-bit word as a small queue of runs for a row and note: noteOn works at the high
 * end, takeNoteOff at the lowest run of its channel. Both compute a whole new word and swap it in;
 * if another thread changed the word meanwhile, the loop starts over from the fresh value, so no
 * update is lost.
 */
#include "engine/RowPortMemory.h"

namespace
{
uint64_t countOf(uint64_t run)
{
    return run & 0x0f;
}

uint64_t placeOf(uint64_t run)
{
    return run >> 4; // port and channel
}
} // namespace

std::atomic<uint64_t>* RowPortMemory::word(int row, int note)
{
    if (row < 0 || row >= numRows || note < 0 || note > 127)
        return nullptr;
    return &words[(size_t)row * 128 + (size_t)note];
}

void RowPortMemory::noteOn(int row, int channel, int note, int port)
{
    auto* w = word(row, note);
    if (w == nullptr)
        return;

    // Channel 2 and port 5 give 1 << 5 | 5 = 37. The port must fit in 5 bits, or it would run into
    // the channel.
    const uint64_t place = (uint64_t)(channel - 1) << 5 | (uint64_t)port;
    uint64_t old = w->load(std::memory_order_relaxed);
    uint64_t updated;
    do
    {
        // With two runs the last one starts at bit 3 + 13 = 16. With none the shift would be
        // negative, so it is not used then.
        const int runs = (int)(old & runsMask);
        const int lastShift = runsBits + runBits * (runs - 1);
        const uint64_t last = runs > 0 ? old >> lastShift & runMask : 0;

        // Only the newest run may grow, which keeps the runs in order of age. A run at 15 is left
        // alone, since one more would carry into its port bits; a new run with the same place
        // follows it.
        if (runs > 0 && placeOf(last) == place && countOf(last) < maxCount)
            updated = old + ((uint64_t)1 << lastShift);
        else if (runs < maxRuns)
            updated = (old + 1) | (place << 4 | 1) << (runsBits + runBits * runs);
        else
            return; // five ports for one key of one row at once: more than any playing brings
    } while (!w->compare_exchange_weak(old, updated, std::memory_order_relaxed));
}

int RowPortMemory::takeNoteOff(int row, int channel, int note)
{
    auto* w = word(row, note);
    if (w == nullptr)
        return -1;

    uint64_t old = w->load(std::memory_order_relaxed);
    uint64_t updated;
    int port;
    do
    {
        const int runs = (int)(old & runsMask);
        const uint64_t all = old >> runsBits;
        int found = -1;
        for (int i = 0; i < runs && found < 0; ++i)
            if ((int)(placeOf(all >> (runBits * i) & runMask) >> 5) == channel - 1)
                found = i;
        if (found < 0)
            return -1;

        const int shift = runBits * found;
        const uint64_t run = all >> shift & runMask;
        port = (int)(placeOf(run) & 0x1f);

        uint64_t remaining;
        if (countOf(run) > 1)
        {
            remaining = all - ((uint64_t)1 << shift);
            updated = (uint64_t)runs | remaining << runsBits;
        }
        else
        {
            // Closes the gap: taking B out of A, B, C keeps A as below and moves C down to B's
            // place, so the oldest stays lowest.
            const uint64_t below = all & (((uint64_t)1 << shift) - 1);
            const uint64_t above = all >> (shift + runBits);
            remaining = below | above << shift;
            updated = (uint64_t)(runs - 1) | remaining << runsBits;
        }
    } while (!w->compare_exchange_weak(old, updated, std::memory_order_relaxed));

    return port;
}

void RowPortMemory::clear()
{
    for (auto& w : words)
        w.store(0, std::memory_order_relaxed);
}
