#pragma once

#include "engine/ChainPlugin.h"
#include "engine/Listeners.h"
#include "engine/ParamList.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

class DelayedMidiMessageTimer;

/** The musical side of a plug-in in one of a row's slots: its parameters and what it does to the
    messages routed to the row. It lives without a window; an editor in the user interface shows
    and changes its parameters through the same operations a preset or a test uses.

    Parameters change on the message thread, and every change is announced to the listeners (the
    open editor). The engine's threads run processMessage and the plug-in's timed messages; they
    read the parameters from lock-free copies, never from the message thread's values. */
class PluginProcessor : public ChainPlugin
{
public:
    static constexpr const char* transposerType = "Transpose";
    static constexpr const char* repeaterType = "Repeater";
    static constexpr const char* triggerType = "OnLoad";

    PluginProcessor(juce::String typeName, int rowIndex);

    /** "Transpose", "Repeater" or "OnLoad": the type stored in presets. */
    const juce::String typeName;
    /** The row whose slot holds the plug-in; given with every message the plug-in sends. */
    const int rowIndex;

    /** Where the plug-in's own messages go: straight to its row's port, past the row's slots.
        Called on the engine's threads and the message thread; set once, before the plug-in
        is installed in a chain. */
    std::function<void(juce::MidiMessage&, int row)> onSend;

    /** The parameters as (name, text) pairs in the type's fixed order. Message thread. */
    virtual ParamList getParams() const = 0;
    /** Takes over a list made by getParams, by position; names are ignored. Message thread. */
    virtual void setParams(ParamList params) = 0;

    /** Told after every change of a parameter, whoever made it. Message thread. */
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void parametersChanged(PluginProcessor& processor) = 0;
    };
    void addListener(Listener* listener) { listeners.add(listener); }
    void removeListener(Listener* listener) { listeners.remove(listener); }

    /** A new plug-in of a type, or null for a type this program does not know. A Repeater
        starts at the tempo given; Repeaters and Triggers time their messages on the queue. */
    static std::unique_ptr<PluginProcessor> create(const juce::String& typeName, int rowIndex, int tempo,
                                                   DelayedMidiMessageTimer& queue);

protected:
    /** Calls onSend when it is set. */
    void send(juce::MidiMessage message) const;
    void announceParametersChanged();

private:
    Listeners<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE(PluginProcessor)
};
