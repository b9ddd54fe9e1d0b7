/*
 * Draws a horizontal slider in three layers: the full track, the filled part up to the current
 * position, then the thumb on top. Sizes follow the slider's height.
 */
#include "lookandfeel/PluginSliderLAF.h"

#include "lookandfeel/OstrelColour.h"

namespace
{
// Proportions of the slider's height.
constexpr float thumbRatio = 0.32f;
constexpr float trackRatio = 0.16f;
} // namespace

int PluginSliderLAF::getSliderThumbRadius(juce::Slider& slider)
{
    // A slider 25 pixels high gets a radius of 8. JUCE's layout insets the slider's travel by this
    // radius too, so the thumb isn't cut off at either end.
    return juce::roundToInt(thumbRatio * (float)slider.getHeight());
}

void PluginSliderLAF::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height,
                                       float sliderPos, float, float, juce::Slider::SliderStyle,
                                       juce::Slider& slider)
{
    auto& palette = *OstrelColour::getInstance();
    const auto area = juce::Rectangle<int>(x, y, width, height).toFloat();
    const auto trackHeight = juce::jmax(2.0f, trackRatio * (float)slider.getHeight());
    const auto track = area.withSizeKeepingCentre(area.getWidth(), trackHeight);

    g.setColour(palette.rowBackground());
    g.fillRoundedRectangle(track, 0.5f * trackHeight);

    const auto on = slider.isEnabled() ? palette.highlight() : palette.dimmed();
    g.setColour(on);
    // Only the right edge moves, so the fill keeps the track's left end and height.
    g.fillRoundedRectangle(track.withRight(sliderPos), 0.5f * trackHeight);

    const auto thumb = (float)getSliderThumbRadius(slider);
    g.setColour(palette.text());
    g.fillEllipse(
        juce::Rectangle<float>(2.0f * thumb, 2.0f * thumb).withCentre({sliderPos, area.getCentreY()}));
}
