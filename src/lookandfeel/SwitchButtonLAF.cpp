/*
 * Draws a toggle button as a filled box with a centred caption. It paints only the button's own
 * state; keeping a single switch of a group on is left to the buttons' owner.
 */
#include "lookandfeel/SwitchButtonLAF.h"

#include "lookandfeel/OstrelColour.h"

void SwitchButtonLAF::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool highlighted,
                                       bool down)
{
    auto& palette = *OstrelColour::getInstance();
    const auto box = button.getLocalBounds().toFloat().reduced(1.0f);
    const bool on = button.getToggleState();
    const bool enabled = button.isEnabled();

    auto fill = on ? palette.highlight() : palette.neutral();
    // A press wins over hovering, and a switch that is already on does not react to hovering.
    if (enabled && down)
        fill = fill.darker(0.2f);
    else if (enabled && highlighted && !on)
        fill = fill.brighter(0.15f);
    // Comes last, so it fades whichever fill was chosen.
    if (!enabled)
        fill = fill.withMultipliedAlpha(0.4f);
    g.setColour(fill);
    g.fillRoundedRectangle(box, 0.25f * box.getHeight());

    auto text = on ? palette.text() : palette.textDim();
    g.setColour(enabled ? text : text.withMultipliedAlpha(0.5f));
    g.setFont(palette.getFont(0.55f * box.getHeight(), on));
    g.drawFittedText(button.getButtonText(), box.toNearestInt(), juce::Justification::centred, 1, 0.8f);
}
