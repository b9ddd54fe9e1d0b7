#pragma once

#include <array>
#include <atomic>
#include <cstdint>

/** The port each note-on of a row went to, so that its note-off goes there too, even when the
    row's port was changed in between. Per row and note, the note-ons still sounding, oldest
    first, as runs of one channel and port with a count: a note struck again on a row before its
    note-off (two inputs merged, a note-off lost) adds to its run.

    Lock-free: a row is fed by the input threads, the voice timer and the delay queue at once. */
class RowPortMemory
{
public:
    static constexpr int numRows = 32;

    void noteOn(int row, int channel, int note, int port);

    /** The port of the oldest note-on on that channel still sounding, forgotten from now on;
        -1 when there is none: the note was never sent from this row, or a silencing has ended it
        already, and its note-off goes nowhere. */
    int takeNoteOff(int row, int channel, int note);

    /** Forgets everything: every port is being silenced. */
    void clear();

private:
    // One word per row and note: the number of runs in the low bits, then the runs, each a count
    // (4 bits), a port (5 bits) and a channel 0 to 15 (4 bits).
    static constexpr int runsBits = 3;
    static constexpr int runBits = 13;
    static constexpr int maxRuns = 4;
    static constexpr uint64_t runsMask = (1u << runsBits) - 1;
    static constexpr uint64_t runMask = (1u << runBits) - 1;
    static constexpr uint64_t maxCount = 15;

    std::atomic<uint64_t>* word(int row, int note);

    std::array<std::atomic<uint64_t>, numRows * 128> words{};
};
