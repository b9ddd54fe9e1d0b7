/*
 * Draws a rounded track and a thumb on it, working out the thumb from the slider's value and
 * properties instead of the positions JUCE passes in. The owner of the slider sets those
 * properties; it must repaint the slider when they change, since only painting reads them.
 */
#include "lookandfeel/MatrixSliderLAF.h"

#include "lookandfeel/DimmedWhenDisabled.h"
#include "lookandfeel/OstrelColour.h"

void MatrixSliderLAF::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float, float,
                                       float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    const DimmedWhenDisabled dimmed(g, slider);
    auto& palette = *OstrelColour::getInstance();
    const auto track = juce::Rectangle<float>((float)x, (float)y, (float)width, (float)height);
    const float radius = 0.5f * track.getWidth();
    g.setColour(palette.scrollTrack());
    g.fillRoundedRectangle(track, radius);

    // Without the properties the thumb fills the track at full strength.
    const double fraction = slider.getProperties().getWithDefault(thumbFractionProperty, 1.0);
    const bool faint = slider.getProperties().getWithDefault(faintProperty, false);
    // The thumb is never shorter than the track is wide, so its round ends keep their shape. On a
    // track 10 wide and 200 high, a fraction of 0.25 gives 50, while 0.02 would give 4 and is
    // raised to 10.
    const float thumbLength = juce::jmax(track.getWidth(), (float)fraction * track.getHeight());
    // Value 0 shows the top of the rows, 1 the bottom.
    const float travel = track.getHeight() - thumbLength;
    const float proportion = (float)slider.valueToProportionOfLength(slider.getValue());
    const float thumbTop = track.getY() + (1.0f - proportion) * travel;

    g.setColour(palette.scrollThumb().withMultipliedAlpha(faint ? 0.3f : 1.0f));
    g.fillRoundedRectangle(track.withY(thumbTop).withHeight(thumbLength), radius);
}
