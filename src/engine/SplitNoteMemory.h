#pragma once

#include "engine/VoiceOutputs.h"

#include <array>
#include <cstdint>

/** Which rows each sounding split note was sent to, counted per note-on: a note held from two
    inputs sounds twice and ends with its second note-off. A note-off goes to the rows its note-on
    went to, even when the splits, their rows, the poly range or the allocator changed in between,
    and a reset releases what still sounds, so a held bass or melody note is never stranded.
    Guarded by its splitter's lock. */
class SplitNoteMemory
{
public:
    void noteOn(int note, const RowList& rows)
    {
        auto& n = notes[(size_t)(note & 0x7f)];
        if (n.count == UINT8_MAX)
            return;
        ++n.count;
        for (int row : rows)
            ++n.rows[(size_t)row];
    }

    /** False when the note sounds in no split. Otherwise one of its note-ons is ended: rows gets
        the rows it still sounds on, each counted down once. */
    bool takeNoteOff(int note, RowList& rows)
    {
        auto& n = notes[(size_t)(note & 0x7f)];
        if (n.count == 0)
            return false;

        --n.count;
        rows = {};
        for (int row = 0; row < (int)n.rows.size(); ++row)
        {
            if (n.rows[(size_t)row] > 0)
            {
                --n.rows[(size_t)row];
                rows.add(row);
            }
        }
        return true;
    }

    /** Calls release(note, rows) once for every note-on still sounding, and forgets them all. */
    template<typename Release>
    void releaseAll(Release&& release)
    {
        RowList rows;
        for (int note = 0; note < (int)notes.size(); ++note)
            while (takeNoteOff(note, rows))
                release(note, rows);
    }

private:
    struct Note
    {
        uint8_t count = 0;
        std::array<uint8_t, 32> rows{};
    };
    std::array<Note, 128> notes{};
};
