#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** One of a group of switches of which exactly one is on ("Note" and "CC", the Repeater's note
    values and rhythm modifiers): a rounded box, filled in the highlight colour while on. */
class SwitchButtonLAF : public juce::LookAndFeel_V4
{
public:
    void drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool highlighted,
                          bool down) override;
};
