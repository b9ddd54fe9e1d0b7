/*
 * Draws a toggle button as a filled box with its caption, taking the fill for the on state from
 * the caption text. Pressing or hovering then shifts that fill, whether the button is on or off.
 */
#include "lookandfeel/TextButtonLAF.h"

#include "lookandfeel/DimmedWhenDisabled.h"
#include "lookandfeel/OstrelColour.h"

namespace
{
// Proportions of the button's height.
constexpr float cornerRatio = 0.25f;
constexpr float captionRatio = 0.5f;
} // namespace

juce::Colour TextButtonLAF::getOnColour(const juce::Button& button)
{
    auto& palette = *OstrelColour::getInstance();
    // The captions are the switches' fixed names, so they tell which split a button is.
    const auto caption = button.getButtonText();
    // The comparison is exact and case-sensitive, so a renamed or translated caption falls through
    // to the highlight colour.
    if (caption == "Low")
        return palette.low();
    if (caption == "Mel")
        return palette.mel();
    return palette.highlight();
}

void TextButtonLAF::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool highlighted,
                                     bool down)
{
    // Named so that it lasts for the whole paint.
    const DimmedWhenDisabled dimmed(g, button, highlighted, down);
    auto& palette = *OstrelColour::getInstance();
    const auto box = button.getLocalBounds().toFloat().reduced(1.0f);
    const bool on = button.getToggleState();

    auto fill = on ? getOnColour(button) : palette.splitOff();
    if (down)
        fill = fill.darker(0.2f);
    else if (highlighted)
        fill = fill.brighter(0.12f);
    g.setColour(fill);
    // A button 34 pixels high has a box of 32, with corners of 8 and a caption size of 16.
    g.fillRoundedRectangle(box, cornerRatio * box.getHeight());

    g.setColour(on ? palette.text() : palette.textDim());
    g.setFont(palette.getFont(captionRatio * box.getHeight(), on));
    g.drawText(button.getButtonText(), box, juce::Justification::centred, false);
}
