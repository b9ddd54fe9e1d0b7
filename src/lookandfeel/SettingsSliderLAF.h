#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The settings page's sliders: a thin track filled in the accent colour up to a round white
    thumb, on the page's panel colour. */
class SettingsSliderLAF : public juce::LookAndFeel_V4
{
public:
    void drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                          float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                          juce::Slider& slider) override;
    int getSliderThumbRadius(juce::Slider& slider) override;
};
