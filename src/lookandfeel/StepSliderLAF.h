#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A Repeater's step velocity slider. In controller style a bar grows from the bottom and a drag
    shows the value as 1 to 127; in key-velocity style the bar grows up or down from the middle
    line and a drag shows the offset -64 to 64. A disabled slider (its step is off) is darker. */
class StepSliderLAF : public juce::LookAndFeel_V4
{
public:
    void setControllerStyle(bool shouldUseControllerStyle) noexcept
    {
        controllerStyle = shouldUseControllerStyle;
    }
    bool isControllerStyle() const noexcept { return controllerStyle; }

    /** The number a drag shows for a slider value between 0 and 1. */
    static int displayedValue(double value, bool controllerStyle);

    void drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                          float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                          juce::Slider& slider) override;
    juce::Slider::SliderLayout getSliderLayout(juce::Slider& slider) override;

private:
    bool controllerStyle = false;
};
