#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A plug-in's editable number (transposition, tempo): its text on a dark inset box, in the
    palette's font at the height the owner gave the label. */
class PluginLabelLAF : public juce::LookAndFeel_V4
{
public:
    void drawLabel(juce::Graphics& g, juce::Label& label) override;
    juce::Font getLabelFont(juce::Label& label) override;
    juce::BorderSize<int> getLabelBorderSize(juce::Label& label) override;
};
