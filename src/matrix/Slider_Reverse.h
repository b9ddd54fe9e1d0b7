#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A vertical slider whose value 0 is at the top, as a scroll bar's is. */
class Slider_Reverse : public juce::Slider
{
public:
    Slider_Reverse()
        : juce::Slider(juce::Slider::LinearVertical, juce::Slider::NoTextBox)
    {
    }

    double proportionOfLengthToValue(double proportion) override
    {
        return juce::Slider::proportionOfLengthToValue(1.0 - proportion);
    }

    double valueToProportionOfLength(double value) override
    {
        return 1.0 - juce::Slider::valueToProportionOfLength(value);
    }
};
