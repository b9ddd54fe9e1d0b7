#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A Repeater step's switch: its number on blue while the step plays, on grey while it is silent. */
class CustomTextButton : public juce::TextButton
{
public:
    explicit CustomTextButton(const juce::String& caption);

    static juce::Colour onColour() { return juce::Colour(0xff4383e8); }
    static juce::Colour offColour() { return juce::Colour(0xff515458); }

    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;
};
