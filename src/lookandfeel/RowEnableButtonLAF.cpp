/*
 * Draws a toggle button as a centred square: outlined when off, filled with a tick when on. The
 * off state returns early, so the code after it deals only with the on state.
 */
#include "lookandfeel/RowEnableButtonLAF.h"

#include "lookandfeel/DimmedWhenDisabled.h"
#include "lookandfeel/OstrelColour.h"

void RowEnableButtonLAF::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool highlighted,
                                          bool down)
{
    const DimmedWhenDisabled dimmed(g, button, highlighted, down);
    auto& palette = *OstrelColour::getInstance();
    const auto bounds = button.getLocalBounds().toFloat();
    // The smaller dimension less two pixels keeps the shape square and clear of the edges: a 40 by
    // 26 button gives a side of 24.
    const auto side = juce::jmin(bounds.getWidth(), bounds.getHeight()) - 2.0f;
    const auto square = bounds.withSizeKeepingCentre(side, side);
    const auto radius = 0.18f * side;

    if (!button.getToggleState())
    {
        g.setColour(palette.rowBackground());
        g.fillRoundedRectangle(square, radius);
        g.setColour(highlighted ? palette.pressedMark() : palette.hoverMark());
        g.drawRoundedRectangle(square.reduced(0.5f), radius, 1.2f);
        return;
    }

    g.setColour(palette.highlight());
    g.fillRoundedRectangle(square, radius);

    juce::Path tick;
    const auto t = square.reduced(0.24f * side);
    tick.startNewSubPath(t.getX(), t.getCentreY());
    // The tick runs from the left middle to a low point 38 percent across, then up to the right
    // edge. With a side of 50 its area is 26 wide and the stroke 5 thick.
    tick.lineTo(t.getX() + 0.38f * t.getWidth(), t.getBottom() - 0.1f * t.getHeight());
    tick.lineTo(t.getRight(), t.getY() + 0.1f * t.getHeight());
    g.setColour(palette.text());
    g.strokePath(tick, juce::PathStrokeType(juce::jmax(1.5f, 0.1f * side), juce::PathStrokeType::curved,
                                            juce::PathStrokeType::rounded));
}
