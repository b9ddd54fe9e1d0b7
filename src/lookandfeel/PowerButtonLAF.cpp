/*
 * Draws a toggle button as a ring around an icon, with separate colours for on and off. Each paint
 * works out the ring, lays a translucent disc in it where the state asks for one, strokes the ring
 * over that and hands the chosen ink to the inherited icon drawing.
 */
#include "lookandfeel/PowerButtonLAF.h"

#include "BinaryData.h"
#include "lookandfeel/DimmedWhenDisabled.h"
#include "lookandfeel/OstrelColour.h"

PowerButtonLAF::PowerButtonLAF()
    : MenuButtonLAF(BinaryData::Power_svg, BinaryData::Power_svgSize, OstrelColour::getInstance()->powerOn(),
                    OstrelColour::getInstance()->powerOn())
{
}

void PowerButtonLAF::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool highlighted,
                                      bool down)
{
    // Must stay a named local: a temporary would be destroyed before the drawing starts.
    const DimmedWhenDisabled dimmed(g, button, highlighted, down);
    auto& palette = *OstrelColour::getInstance();
    const auto bounds = button.getLocalBounds().toFloat();
    const float side = juce::jmin(bounds.getWidth(), bounds.getHeight());
    const auto ring = bounds.withSizeKeepingCentre(side, side).reduced(1.5f);
    // A side of 50 gives a 3 pixel ring; below 25 the 1.5 pixel minimum applies.
    const float ringThickness = juce::jmax(1.5f, 0.06f * side);

    juce::Colour ink;
    if (button.getToggleState())
    {
        g.setColour(onFill.withAlpha(down ? 0.35f : highlighted ? 0.28f : 0.18f));
        g.fillEllipse(ring);
        ink = onInk;
    }
    else
    {
        if (highlighted || down)
        {
            g.setColour(palette.pagePill().withAlpha(down ? 0.9f : 0.55f));
            g.fillEllipse(ring);
        }
        ink = highlighted ? palette.text() : palette.textDim();
    }
    g.setColour(button.getToggleState() ? onFill : palette.pagePill());
    // Inset by half the thickness, so the stroke's outer edge meets the disc's edge.
    g.drawEllipse(ring.reduced(0.5f * ringThickness), ringThickness);

    drawIconAndCaption(g, button, ring, ink, false);
}
