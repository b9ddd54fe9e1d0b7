#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The "Low" and "Mel" split switches: a rounded box with its caption, in the split's own colour
    while on and in the common off colour while off. One look serves both buttons. */
class TextButtonLAF : public juce::LookAndFeel_V4
{
public:
    /** The colour a switch shows while on: the Low or the Mel colour by its caption. */
    static juce::Colour getOnColour(const juce::Button& button);

    void drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool highlighted,
                          bool down) override;
};
