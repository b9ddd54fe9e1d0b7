#pragma once

#include "engine/ChainPlugin.h"

#include <juce_core/juce_core.h>

#include <array>
#include <functional>

/** The plug-in slots of the 32 rows as the engine runs them. The arrangement (message thread)
    owns the plug-ins and installs them here; the engine runs a row's chain on its own threads.

    Each row has one short lock. Running the chain holds it, and so does replace(), so once
    replace() returns no engine thread is inside the replaced plug-in, and the caller can
    destroy it (outside the lock: a plug-in's destructor may take the delay queue's lock, which
    is always taken before a row's lock). */
class PluginChains
{
public:
    static constexpr int numRows = 32;
    static constexpr int numSlots = 3;

    /** Runs the row's plug-ins in slot order; false when one swallowed the message.
        Controller 123 passes every plug-in untouched. */
    bool process(int row, juce::MidiMessage& message);

    /** Installs a plug-in (or none) in a slot and returns the one it replaced. */
    ChainPlugin* replace(int row, int slot, ChainPlugin* plugin);

    ChainPlugin* get(int row, int slot) const;

    /** A plug-in's own messages, sent straight to its row's port; set by the processor. */
    std::function<void(const juce::MidiMessage&, int row)> onPluginSend;

    /** Hands a plug-in's own message to onPluginSend, when it is set. */
    void sendFromPlugin(const juce::MidiMessage& message, int row) const
    {
        if (onPluginSend)
            onPluginSend(message, row);
    }

private:
    struct Row
    {
        juce::CriticalSection lock;
        std::array<ChainPlugin*, numSlots> slots{};
    };

    std::array<Row, numRows> rows;
};
