/*
 * Draws a horizontal slider as a track, a filled part and a white thumb, in that order so the
 * thumb covers the end of the fill. The thumb radius method serves both this drawing and JUCE's
 * layout, so the two agree on the thumb's size.
 */
#include "lookandfeel/SettingsSliderLAF.h"

#include "lookandfeel/DimmedWhenDisabled.h"
#include "lookandfeel/OstrelColour.h"

namespace
{
// Proportions of the slider's height: the thumb fills it, the track is a third of it.
constexpr float thumbRatio = 0.5f;
constexpr float trackRatio = 0.3f;
constexpr juce::uint32 trackColour = 0xff3e4248;
} // namespace

int SettingsSliderLAF::getSliderThumbRadius(juce::Slider& slider)
{
    // Half the height, so a slider 20 pixels high gets a thumb 20 across; the minimum of 2 keeps a
    // very low one visible.
    return juce::jmax(2, juce::roundToInt(thumbRatio * (float)slider.getHeight()));
}

void SettingsSliderLAF::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height,
                                         float sliderPos, float, float, juce::Slider::SliderStyle,
                                         juce::Slider& slider)
{
    // Kept as a named local so that it lives until the paint ends.
    const DimmedWhenDisabled dimmed(g, slider);
    auto& palette = *OstrelColour::getInstance();
    const auto area = juce::Rectangle<int>(x, y, width, height).toFloat();
    // Height 20 gives a 6 pixel track, and it never gets thinner than 2.
    const auto trackHeight = juce::jmax(2.0f, trackRatio * (float)slider.getHeight());
    const auto track = area.withSizeKeepingCentre(area.getWidth(), trackHeight);

    g.setColour(juce::Colour(trackColour));
    g.fillRoundedRectangle(track, 0.5f * trackHeight);
    g.setColour(palette.highlight());
    g.fillRoundedRectangle(track.withRight(sliderPos), 0.5f * trackHeight);

    const auto radius = (float)getSliderThumbRadius(slider);
    g.setColour(juce::Colours::white);
    g.fillEllipse(
        juce::Rectangle<float>(2.0f * radius, 2.0f * radius).withCentre({sliderPos, area.getCentreY()}));
}
