/*
 * Draws a small step button whose caption, corner radius and font all scale with its height.
 */
#include "plugins/PlusMinusButton.h"

#include "lookandfeel/OstrelColour.h"

namespace
{
const char* const texts[] = {"+", "-", "+12", "-12"};
} // namespace

// An index outside 0 to 3 is clamped to the nearest caption, so 7 gives "-12".
PlusMinusButton::PlusMinusButton(int index)
    : juce::ToggleButton(texts[juce::jlimit(0, 3, index)])
{
}

void PlusMinusButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    const auto box = getLocalBounds().toFloat().reduced(2.0f);
    const auto inner = box.getHeight();

    auto fill = juce::Colour(0xff616367);
    // Pressed wins over highlighted, since the mouse is normally over the button in both cases.
    if (down)
        fill = fill.darker(0.25f);
    else if (highlighted)
        fill = fill.brighter(0.15f);
    g.setColour(fill);
    g.fillRoundedRectangle(box, 0.2f * inner);

    // A lone "+" or "-" is small in the font, so it is drawn larger and raised to the optical middle.
    const auto caption = getButtonText();
    const bool single = caption.length() == 1;
    g.setColour(OstrelColour::getInstance()->text());
    // In a button 24 high, inner is 20: "+" gets a font of 23 and rises by 1.6, while "+12" gets
    // 17 and stays centred.
    g.setFont(OstrelColour::getInstance()->getFont((single ? 1.15f : 0.85f) * inner));
    g.drawText(caption, box.translated(0.0f, single ? -0.08f * inner : 0.0f), juce::Justification::centred,
               false);
}
