/*
 * Draws a combo box from two strings held by the look itself, not from the box's selected item,
 * and supplies its menu's colours and font. Boxes that share one instance therefore show the same
 * name and info, and changing either string repaints nothing by itself.
 */
#include "lookandfeel/PresetComboboxLAF.h"

#include "lookandfeel/OstrelColour.h"

namespace
{
// Proportions of the box's height.
constexpr float fontRatio = 0.5f;
constexpr float arrowRatio = 0.2f;
constexpr float marginRatio = 0.45f;
constexpr float cornerRatio = 0.22f;
constexpr float popupFontSize = 16.0f;
} // namespace

PresetComboboxLAF::PresetComboboxLAF()
{
    auto& palette = *OstrelColour::getInstance();
    setColour(juce::PopupMenu::backgroundColourId, palette.bandBackground());
    setColour(juce::PopupMenu::textColourId, palette.text());
    setColour(juce::PopupMenu::highlightedBackgroundColourId, palette.highlight());
}

void PresetComboboxLAF::drawComboBox(juce::Graphics& g, int width, int height, bool isButtonDown, int, int,
                                     int, int, juce::ComboBox&)
{
    auto& palette = *OstrelColour::getInstance();
    auto bounds = juce::Rectangle<float>((float)width, (float)height).reduced(1.0f);
    g.setColour(isButtonDown ? palette.neutral().brighter(0.15f) : palette.neutral());
    g.fillRoundedRectangle(bounds, cornerRatio * bounds.getHeight());

    const float h = (float)height;
    const float a = arrowRatio * h;
    // Places the arrow's right tip exactly one margin from the box's edge. At height 40 the margin
    // is 18 and a is 8, so the centre lies 22.8 left of that edge.
    const juce::Point<float> centre(bounds.getRight() - marginRatio * h - 0.6f * a, bounds.getCentreY());
    juce::Path arrow;
    arrow.addTriangle(centre.x - 0.6f * a, centre.y - 0.3f * a, centre.x + 0.6f * a, centre.y - 0.3f * a,
                      centre.x, centre.y + 0.4f * a);
    g.setColour(palette.textDim());
    g.fillPath(arrow);

    // Trims 2a for an arrow 1.2a wide, which leaves a gap of 0.8a before the text.
    auto text = bounds.reduced(marginRatio * h, 0.0f).withTrimmedRight(2.0f * a);
    g.setFont(palette.getFont(fontRatio * h, true));
    g.setColour(palette.textDim());
    const float infoWidth = g.getCurrentFont().getStringWidthFloat(displayInfo);
    // Cuts the info's width off the text area, so it must come before the name is drawn in what
    // remains.
    g.drawText(displayInfo, text.removeFromRight(infoWidth), juce::Justification::centredRight, false);
    g.setColour(palette.text());
    // Keeps half the height free before the info. A long name is squeezed to 80 percent of its
    // width before it is shortened.
    g.drawFittedText(getShownName(), text.withTrimmedRight(0.5f * h).toNearestInt(),
                     juce::Justification::centredLeft, 1, 0.8f);
}

void PresetComboboxLAF::positionComboBoxText(juce::ComboBox&, juce::Label& label)
{
    // Empty bounds hide the box's own label, which would otherwise draw over the name.
    label.setBounds({});
}

juce::Font PresetComboboxLAF::getPopupMenuFont()
{
    return OstrelColour::getInstance()->getFont(popupFontSize);
}
