#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

/** The input devices the user has switched on or off, in the order the input selector shows
    them. The selector writes it; the processor opens and closes devices from it. Message
    thread only. */
struct InputSelection
{
    struct Row
    {
        juce::String name;
        bool on = false;
    };

    std::vector<Row> rows;

    /** The processor switched a row off because its device could not be opened; the selector
        updates its widgets and runs the row's change handling. */
    std::function<void(int row)> onRowSwitchedOff;
};
