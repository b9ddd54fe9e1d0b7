#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A Repeater switch ("Dyn. via Key Vel", "Dyn. via CC#", "Stepper out to CC#"): a small round
    light, lit in the highlight colour while on, followed by the caption. */
class ToggleButtonLAF : public juce::LookAndFeel_V4
{
public:
    void drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool highlighted,
                          bool down) override;
};
