/*
 * Draws a toggle button as a round light followed by a caption, both scaled from the button's
 * height.
 */
#include "lookandfeel/ToggleButtonLAF.h"

#include "lookandfeel/DimmedWhenDisabled.h"
#include "lookandfeel/OstrelColour.h"

namespace
{
// Proportions of the button's height.
constexpr float lightRatio = 0.5f;
constexpr float captionRatio = 0.52f;
} // namespace

void ToggleButtonLAF::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool highlighted,
                                       bool down)
{
    const DimmedWhenDisabled dimmed(g, button, highlighted, down);
    auto& palette = *OstrelColour::getInstance();
    auto area = button.getLocalBounds().toFloat();
    const auto h = area.getHeight();
    const bool on = button.getToggleState();

    // Cuts a square off the left and shrinks the area to the rest, which the caption uses later. A
    // 120 by 24 button gets a 12 pixel light centred in the first 24 pixels and 96 pixels for the
    // caption.
    const auto lightArea = area.removeFromLeft(h);
    const auto light = lightArea.withSizeKeepingCentre(lightRatio * h, lightRatio * h);
    g.setColour(on ? palette.highlight() : palette.rowBackground());
    g.fillEllipse(light);
    // Hovering changes the rim only while the light is off.
    g.setColour(on ? palette.highlight().brighter(0.4f)
                   : (highlighted ? palette.hoverMark() : palette.dimmed()));
    g.drawEllipse(light, 1.2f);

    g.setColour(on ? palette.text() : palette.textDim());
    g.setFont(palette.getFont(captionRatio * h, on));
    g.drawFittedText(button.getButtonText(), area.toNearestInt(), juce::Justification::centredLeft, 1, 0.8f);
}
