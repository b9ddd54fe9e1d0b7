#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The square switch that enables a Trigger row: an empty outlined square while off, a filled one
    with a tick while on. */
class RowEnableButtonLAF : public juce::LookAndFeel_V4
{
public:
    void drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool highlighted,
                          bool down) override;
};
