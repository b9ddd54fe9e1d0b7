#pragma once

#include "engine/PluginProcessor.h"

#include <atomic>

/** Shifts the note number of every note-on and note-off in its slot by a whole number of semitones,
    wrapping into 0 to 127. The chain answers a held key's note-off with the note its note-on
    became, so changing the transposition while notes are held strands none of them. */
class TransposerProcessor : public PluginProcessor
{
public:
    explicit TransposerProcessor(int rowIndex);

    /** The transposition as the user left it ("12", "-24", or an empty text or a lone "-"): it is
        saved as it is and counts as its leading number, 0 when there is none. */
    const juce::String& getTranspositionText() const noexcept { return text; }
    void setTranspositionText(const juce::String& newText);
    /** The shift the engine applies; any thread. */
    int getTransposition() const noexcept { return transposition.load(std::memory_order_relaxed); }

    ParamList getParams() const override;
    /** The first pair's number, as a number: an empty or unreadable text loads as "0". */
    void setParams(ParamList params) override;
    bool processMessage(juce::MidiMessage& message) override;

private:
    juce::String text{"0"};
    std::atomic<int> transposition{0};
};
