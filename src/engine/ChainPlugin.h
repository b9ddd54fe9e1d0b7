#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** What the engine runs of a plug-in in a row's slot: one call per message routed to the row. */
class ChainPlugin
{
public:
    virtual ~ChainPlugin() = default;

    /** May change the message; false swallows it. Runs on the engine's threads. */
    virtual bool processMessage(juce::MidiMessage& message) = 0;
};
