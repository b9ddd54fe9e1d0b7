#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** One of the step buttons around a number: "+", "-", "+12" or "-12" by index 0 to 3. */
class PlusMinusButton : public juce::ToggleButton
{
public:
    explicit PlusMinusButton(int index);

    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;
};
