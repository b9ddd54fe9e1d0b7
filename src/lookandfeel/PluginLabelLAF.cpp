/*
 * Draws a label as a rounded box with its text on top, the font's height coming from the label and
 * its face from the palette.
 */
#include "lookandfeel/PluginLabelLAF.h"

#include "lookandfeel/OstrelColour.h"

void PluginLabelLAF::drawLabel(juce::Graphics& g, juce::Label& label)
{
    auto& palette = *OstrelColour::getInstance();
    const auto box = label.getLocalBounds().toFloat().reduced(1.0f);
    g.setColour(palette.rowBackground());
    g.fillRoundedRectangle(box, 0.2f * box.getHeight());

    // The open editor shows the text itself, so drawing it here too would double it.
    if (label.isBeingEdited())
        return;

    g.setColour(label.isEnabled() ? palette.text() : palette.textDim());
    g.setFont(getLabelFont(label));
    g.drawText(label.getText(), box, label.getJustificationType(), false);
}

juce::Font PluginLabelLAF::getLabelFont(juce::Label& label)
{
    return OstrelColour::getInstance()->getFont(label.getFont().getHeight(), true);
}

juce::BorderSize<int> PluginLabelLAF::getLabelBorderSize(juce::Label&)
{
    // No border, whatever border size the label itself was given.
    return {};
}
