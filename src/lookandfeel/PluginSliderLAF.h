#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A plug-in's horizontal slider (the Repeater's note length): a thin track filled up to a round
    thumb in the highlight colour. */
class PluginSliderLAF : public juce::LookAndFeel_V4
{
public:
    void drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                          float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                          juce::Slider& slider) override;
    int getSliderThumbRadius(juce::Slider& slider) override;
};
