/*
 * Draws a vertical slider as a bar without a thumb, measured from the bottom or from the middle
 * line depending on the controller style flag. The same flag picks the formula for the number
 * shown during a press, so bar and number change meaning together.
 */
#include "lookandfeel/StepSliderLAF.h"

#include "lookandfeel/OstrelColour.h"

#include <cmath>

namespace
{
// The slider leaves this many pixels free around its bar, so neighbouring steps stay apart.
constexpr int padding = 1;
} // namespace

int StepSliderLAF::displayedValue(double value, bool useControllerStyle)
{
    // Maps 0 to 1, 0.5 to 64 and 1 to 127, so this style never shows 0.
    if (useControllerStyle)
        return (int)std::floor(value * 126.0) + 1;
    // Maps 0 to -64, 0.25 to -32 and 1 to 64. The cast drops the fraction towards zero, so offsets
    // between -1 and 1 all show as 0.
    return (int)(value * 128.0 - 64.0);
}

juce::Slider::SliderLayout StepSliderLAF::getSliderLayout(juce::Slider& slider)
{
    juce::Slider::SliderLayout layout;
    // Leaves no room for a thumb or a text box, so the bar can use the full height inside the
    // padding.
    layout.sliderBounds = slider.getLocalBounds().reduced(padding);
    return layout;
}

void StepSliderLAF::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                     float, float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    auto& palette = *OstrelColour::getInstance();
    const auto track = juce::Rectangle<int>(x, y, width, height).toFloat();
    const auto radius = juce::jmin(3.0f, 0.2f * track.getWidth());
    const bool enabled = slider.isEnabled();

    g.setColour(palette.rowBackground());
    g.fillRoundedRectangle(track, radius);

    const auto bottom = track.getBottom();
    const auto middle = track.getCentreY();
    const auto from = controllerStyle ? bottom : middle;
    // Y grows downwards, so the smaller value is the top edge whichever side of the start the
    // position lies. On a track from 0 to 100, position 75 gives a bar from 50 to 75, below the
    // middle.
    auto bar = juce::Rectangle<float>::leftTopRightBottom(track.getX(), juce::jmin(from, sliderPos),
                                                          track.getRight(), juce::jmax(from, sliderPos));
    auto barColour = palette.highlight();
    if (!enabled)
        barColour = barColour.withMultipliedBrightness(0.45f).withMultipliedSaturation(0.5f);
    g.setColour(barColour);
    // Limits the corners to half the bar's height, as a bar near its start can be very low.
    g.fillRoundedRectangle(bar, juce::jmin(radius, 0.5f * bar.getHeight()));

    // Drawn after the bar, so a step with no offset, whose bar has no height, still shows its
    // line.
    if (!controllerStyle)
    {
        g.setColour(palette.textDim().withAlpha(enabled ? 0.8f : 0.4f));
        g.fillRect(track.getX(), middle - 0.5f, track.getWidth(), 1.0f);
    }

    if (slider.isMouseButtonDown())
    {
        const auto text = juce::String(displayedValue(slider.getValue(), controllerStyle));
        const auto fontHeight = juce::jlimit(7.0f, 14.0f, 0.9f * track.getWidth());
        g.setColour(palette.text());
        g.setFont(palette.getFont(fontHeight, true));
        g.drawText(text, track.withHeight(fontHeight + 4.0f), juce::Justification::centred, false);
    }
}
