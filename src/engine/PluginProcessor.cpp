/*
 * Builds the concrete plug-in for a stored type name and gives plug-ins their two ways out:
 * messages through onSend, parameter changes through the listeners.
 */
#include "engine/PluginProcessor.h"

#include "engine/OnLoadProcessor.h"
#include "engine/RepeaterProcessor.h"
#include "engine/TransposerProcessor.h"

PluginProcessor::PluginProcessor(juce::String type, int row)
    : typeName(std::move(type))
    , rowIndex(row)
{
}

std::unique_ptr<PluginProcessor> PluginProcessor::create(const juce::String& type, int row, int tempo,
                                                         DelayedMidiMessageTimer& queue)
{
    if (type == transposerType)
        return std::make_unique<TransposerProcessor>(row);
    if (type == repeaterType)
        return std::make_unique<RepeaterProcessor>(row, tempo, queue);
    if (type == triggerType)
        return std::make_unique<OnLoadProcessor>(row, queue);
    return nullptr;
}

// Takes the message by value because onSend receives a mutable reference: whatever the receiver
// alters stays in this copy.
void PluginProcessor::send(juce::MidiMessage message) const
{
    if (onSend)
        onSend(message, rowIndex);
}

void PluginProcessor::announceParametersChanged()
{
    listeners.call([this](Listener& l) { l.parametersChanged(*this); });
}
