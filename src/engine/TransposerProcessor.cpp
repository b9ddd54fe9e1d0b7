#include "engine/TransposerProcessor.h"

TransposerProcessor::TransposerProcessor(int row)
    : PluginProcessor(transposerType, row)
{
}

void TransposerProcessor::setTranspositionText(const juce::String& newText)
{
    if (newText == text)
        return;
    text = newText;
    transposition.store(text.getIntValue(), std::memory_order_relaxed);
    announceParametersChanged();
}

ParamList TransposerProcessor::getParams() const
{
    return {{"CurrentTransposition", text}};
}

void TransposerProcessor::setParams(ParamList params)
{
    setTranspositionText(juce::String(params.take().value.getIntValue()));
}

bool TransposerProcessor::processMessage(juce::MidiMessage& message)
{
    if (!message.isNoteOnOrOff())
        return true;

    const int shift = getTransposition();
    // Unsigned, so any shift wraps without overflow; 128 divides 2^32, so the low 7 bits are the
    // note modulo 128 also for negative shifts.
    if (shift != 0)
        message.setNoteNumber((int)(((unsigned)message.getNoteNumber() + (unsigned)shift) & 0x7fu));
    return true;
}
