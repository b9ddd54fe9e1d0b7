/*
 * Draws a cross from two lines, with a round mark behind it while the mouse is over the button or
 * pressing it. The sizes come from the shorter side, so the drawing stays square and centred in a
 * button of any proportions.
 */
#include "plugins/CloseButton.h"

#include "lookandfeel/OstrelColour.h"

CloseButton::CloseButton()
{
    setName("CloseButton");
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

void CloseButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    auto& palette = *OstrelColour::getInstance();
    const auto box = getLocalBounds().toFloat();
    const auto side = juce::jmin(box.getWidth(), box.getHeight());
    // The cross takes the middle 40 % of the button so it reads as an icon, not a letter.
    const auto cross = box.withSizeKeepingCentre(side, side).reduced(0.3f * side);

    if (highlighted || down)
    {
        g.setColour(palette.hoverMark());
        g.fillEllipse(box.withSizeKeepingCentre(side, side).reduced(0.08f * side));
    }

    g.setColour(highlighted ? palette.text() : palette.textDim());
    // The minimum of 1.5 pixels takes over below a side of about 17 and keeps the lines visible.
    const auto thickness = juce::jmax(1.5f, 0.09f * side);
    g.drawLine({cross.getTopLeft(), cross.getBottomRight()}, thickness);
    g.drawLine({cross.getBottomLeft(), cross.getTopRight()}, thickness);
}
