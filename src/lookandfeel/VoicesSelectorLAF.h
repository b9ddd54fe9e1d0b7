#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The voice count buttons "1" to "8": lit buttons are filled in the active-voice colour,
    the others are dark boxes with a dim number. */
class VoicesSelectorLAF : public juce::LookAndFeel_V4
{
public:
    void drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool highlighted,
                          bool down) override;
};
