/*
 * Paints a toggle button as a rounded block with its caption. The toggle state picks the fill and
 * the strength of the text, while the mouse only shades the fill.
 */
#include "plugins/CustomTextButton.h"

#include "lookandfeel/OstrelColour.h"

CustomTextButton::CustomTextButton(const juce::String& caption)
    : juce::TextButton(caption)
{
    setName(caption);
    setClickingTogglesState(true);
}

void CustomTextButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    const auto box = getLocalBounds().toFloat().reduced(1.0f);
    const bool on = getToggleState();

    auto fill = on ? onColour() : offColour();
    // Pressing is tested first, so it wins over the highlight.
    if (down)
        fill = fill.darker(0.2f);
    else if (highlighted)
        fill = fill.brighter(0.12f);
    g.setColour(fill);
    // The radius is 4 pixels, but shrinks with the button below a width of 20.
    g.fillRoundedRectangle(box, juce::jmin(4.0f, 0.2f * box.getWidth()));

    // Two digits must fit the narrow columns of 32 steps.
    const auto fontHeight = juce::jmin(0.6f * box.getHeight(), 0.75f * box.getWidth());
    g.setColour(juce::Colours::white.withAlpha(on ? 1.0f : 0.7f));
    g.setFont(OstrelColour::getInstance()->getFont(fontHeight, true));
    g.drawText(getButtonText(), box, juce::Justification::centred, false);
}
