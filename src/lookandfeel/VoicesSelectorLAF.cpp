/*
 * Draws a toggle button as a numbered box, lit or dark by its own toggle state. How many buttons
 * are lit together is decided by whoever sets those states.
 */
#include "lookandfeel/VoicesSelectorLAF.h"

#include "lookandfeel/DimmedWhenDisabled.h"
#include "lookandfeel/OstrelColour.h"

namespace
{
// Proportions of the button's height.
constexpr float cornerRatio = 0.22f;
constexpr float numberRatio = 0.55f;
} // namespace

void VoicesSelectorLAF::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool highlighted,
                                         bool down)
{
    // Named so that it lives until the last drawing call.
    const DimmedWhenDisabled dimmed(g, button, highlighted, down);
    auto& palette = *OstrelColour::getInstance();
    const auto box = button.getLocalBounds().toFloat().reduced(1.0f);
    const float corner = cornerRatio * box.getHeight();
    const bool lit = button.getToggleState();

    auto fill = lit ? palette.activeVoice() : palette.slot();
    // Pressing is tested first, so it wins when the mouse is also over the button.
    if (down)
        fill = fill.darker(0.2f);
    else if (highlighted)
        fill = fill.brighter(0.15f);
    g.setColour(fill);
    g.fillRoundedRectangle(box, corner);

    if (!lit)
    {
        g.setColour(palette.gridLine().brighter(0.2f));
        // The half-pixel inset keeps the one-pixel stroke inside the fill.
        g.drawRoundedRectangle(box.reduced(0.5f), corner, 1.0f);
    }

    g.setColour(lit ? palette.text() : palette.textDim());
    // A button 42 pixels high has a box of 40 and a number of size 22.
    g.setFont(palette.getFont(numberRatio * box.getHeight(), lit));
    g.drawText(button.getButtonText(), box, juce::Justification::centred, false);
}
