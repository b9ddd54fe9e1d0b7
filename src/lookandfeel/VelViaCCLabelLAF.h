#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The Repeater's controller number fields: an outlined box with the number, faded while the
    switch it belongs to is off. */
class VelViaCCLabelLAF : public juce::LookAndFeel_V4
{
public:
    void drawLabel(juce::Graphics& g, juce::Label& label) override;
    juce::Font getLabelFont(juce::Label& label) override;
    juce::BorderSize<int> getLabelBorderSize(juce::Label& label) override;
};
