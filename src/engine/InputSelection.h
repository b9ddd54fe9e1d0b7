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
    /** Inputs switched on that are away (unplugged, their program not running): the player's
        choice stands, and they are on again when they come back. */
    juce::StringArray awayButOn;

    /** One row per name, in the given order; a device that stays keeps its state, one that comes
        back is as the player left it, a new one starts off. */
    void refresh(const juce::StringArray& names)
    {
        std::vector<Row> next;
        for (auto& name : names)
        {
            bool on = awayButOn.contains(name);
            for (auto& row : rows)
                if (row.name == name)
                    on = row.on;
            next.push_back({name, on});
        }
        for (auto& row : rows)
            if (row.on && !names.contains(row.name))
                awayButOn.addIfNotAlreadyThere(row.name);
        for (auto& name : names)
            awayButOn.removeString(name);
        rows = std::move(next);
    }

    /** The processor switched a row off because its device could not be opened; the selector
        updates its widgets and runs the row's change handling. */
    std::function<void(int row)> onRowSwitchedOff;
};
