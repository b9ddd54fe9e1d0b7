/*
 * Draws a label as an outlined box with centred text, faded when the label is disabled, so the
 * owner must keep its enabled state in step with the switch.
 */
#include "lookandfeel/VelViaCCLabelLAF.h"

#include "lookandfeel/OstrelColour.h"

void VelViaCCLabelLAF::drawLabel(juce::Graphics& g, juce::Label& label)
{
    auto& palette = *OstrelColour::getInstance();
    const auto box = label.getLocalBounds().toFloat().reduced(1.0f);
    const bool enabled = label.isEnabled();
    const auto radius = 0.2f * box.getHeight();

    g.setColour(palette.rowBackground().withAlpha(enabled ? 1.0f : 0.5f));
    g.fillRoundedRectangle(box, radius);
    g.setColour(enabled ? palette.hoverMark() : palette.gridLine());
    g.drawRoundedRectangle(box, radius, 1.0f);

    // The open editor shows the number, so only the box is drawn.
    if (label.isBeingEdited())
        return;

    g.setColour(enabled ? palette.text() : palette.textDim().withAlpha(0.5f));
    g.setFont(getLabelFont(label));
    g.drawText(label.getText(), box, juce::Justification::centred, false);
}

juce::Font VelViaCCLabelLAF::getLabelFont(juce::Label& label)
{
    // Sized from the label's height, not from its own font: a height of 30 gives 18.6.
    return OstrelColour::getInstance()->getFont(0.62f * (float)label.getHeight(), true);
}

juce::BorderSize<int> VelViaCCLabelLAF::getLabelBorderSize(juce::Label&)
{
    return {};
}
