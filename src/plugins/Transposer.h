#pragma once

#include "lookandfeel/PluginLabelEditorLAF.h"
#include "lookandfeel/PluginLabelLAF.h"
#include "plugins/NumberLabel.h"
#include "plugins/Plugin.h"
#include "plugins/PlusMinusButton.h"

#include <array>

/** Shifts the note number of every note-on and note-off in its slot by a whole number of semitones,
    wrapping into 0 to 127. A note-off gets the shift its note-on got, so changing the transposition
    while notes are held strands none of them. */
class Transposer : public Plugin
{
public:
    explicit Transposer(int rowIndex);

    ParamList getParams() override;
    void setParams(ParamList params) override;
    void paintContent(juce::Graphics& g) override;
    void layoutContent() override;
    bool processMessage(juce::MidiMessage& message) override;

private:
    void addToTransposition(int delta);
    juce::Rectangle<int> getGroupBounds() const;

    PluginLabelLAF labelLook;
    PluginLabelEditorLAF editorLook;
    NumberLabel valueField;
    PlusMinusButton plusButton{0};
    PlusMinusButton minusButton{1};
    PlusMinusButton plusTwelveButton{2};
    PlusMinusButton minusTwelveButton{3};

    // Engine side, per channel and note: the shift the sounding note-on got. The row's chain lock
    // keeps one engine thread at a time in here.
    static constexpr int numChannelNotes = 16 * 128;
    std::array<int, numChannelNotes> heldShift{};
    std::array<bool, numChannelNotes> isHeld{};
};
