#pragma once

#include "engine/RoutingModel.h"

#include <array>
#include <cstdint>
#include <utility>

/** Which split column each sounding split note went to. A note-off follows its note-on there
    even when the splits, the poly range or the allocator changed in between, and a reset
    releases what still sounds, so a held bass or melody note is never stranded. Guarded by its
    splitter's lock. */
class SplitNoteMemory
{
public:
    SplitNoteMemory() { columns.fill(none); }

    void noteOn(int note, int column) { columns[(size_t)(note & 0x7f)] = (int8_t)column; }

    /** The column the note sounds in, forgotten from now on; -1 when it sounds in none. */
    int takeNoteOff(int note) { return std::exchange(columns[(size_t)(note & 0x7f)], none); }

    /** Calls release(note, column) for every sounding split note and forgets them. */
    template<typename Release>
    void releaseAll(Release&& release)
    {
        for (int note = 0; note < (int)columns.size(); ++note)
            if (columns[(size_t)note] != none)
                release(note, (int)std::exchange(columns[(size_t)note], none));
    }

private:
    static constexpr int8_t none = -1;
    std::array<int8_t, 128> columns;
};
