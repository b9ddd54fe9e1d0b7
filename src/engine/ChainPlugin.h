#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

class DelayedMidiMessageTimer;
class PluginChains;

/** What the engine runs of a plug-in in a row's slot: one call per message routed to the row, and
    the messages it timed on the delay queue when they are due. */
class ChainPlugin
{
public:
    virtual ~ChainPlugin() = default;

    /** May change the message; false swallows it. Runs on the engine's threads. */
    virtual bool processMessage(juce::MidiMessage& message) = 0;

    /** A message this plug-in queued with schedule() is due. The delay queue's thread, with its
        lock held; only while the plug-in is in its chain. */
    virtual void timedMessageDue(const juce::MidiMessage&) {}

    /** The queue the plug-in times its messages on; null when it times none. */
    virtual DelayedMidiMessageTimer* getTimingQueue() noexcept { return nullptr; }

protected:
    /** Queues a message for timedMessageDue, delay in ticks. A note-off queued so still reaches
        the row's port when the plug-in has left the chain by then (its note must end); anything
        else of a plug-in gone is dropped. Nothing happens outside a chain. */
    void schedule(const juce::MidiMessage& message, int delay);

private:
    friend class PluginChains;
    // Set by the chain before the plug-in is published to the engine's threads.
    PluginChains* chain = nullptr;
    int chainRow = -1;
    juce::uint32 chainId = 0;
};
