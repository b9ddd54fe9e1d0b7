#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The look of the matrix's scroll bar: a thumb as long as the visible share of the rows, drawn
    faint when every row is visible. The slider carries both figures as component properties. */
class MatrixSliderLAF : public juce::LookAndFeel_V4
{
public:
    static inline const juce::Identifier thumbFractionProperty{"thumbFraction"};
    static inline const juce::Identifier faintProperty{"faint"};

    void drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                          float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                          juce::Slider& slider) override;
};
