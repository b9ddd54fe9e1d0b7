/*
 * Paints a port box whose background and text brightness follow its feed, and a list of up to four
 * columns to choose from. On each paint drawComboBox asks the box for its feed through
 * PortFeedSource and looks up the colour in the palette, so a changed feed shows only after a
 * repaint. The text is painted here as well, which is why the box's own label is made invisible.
 */
#include "lookandfeel/MatrixComboBoxLAF.h"

#include "lookandfeel/DimmedWhenDisabled.h"
#include "lookandfeel/OstrelColour.h"
#include "lookandfeel/PortFeed.h"

namespace
{
PortFeed feedOf(const juce::ComboBox& box)
{
    // A box that does not implement PortFeedSource counts as not fed, so this look also works on a
    // plain combo box.
    if (auto* source = dynamic_cast<const PortFeedSource*>(&box))
        return source->getPortFeed();
    return PortFeed::none;
}

juce::Colour backgroundFor(PortFeed feed)
{
    auto& palette = *OstrelColour::getInstance();
    switch (feed)
    {
        case PortFeed::activeVoice:
            return palette.activeVoice();
        case PortFeed::low:
            return palette.low();
        case PortFeed::mel:
            return palette.mel();
        // Listing each value without a default lets a compiler that checks enum switches point out
        // a newly added feed. This one leaves the switch for the neutral colour below.
        case PortFeed::none:
            break;
    }
    return palette.neutral();
}
} // namespace

void MatrixComboBoxLAF::drawComboBox(juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                     juce::ComboBox& box)
{
    // Must stay the first statement and a named object: it dims what is painted between its
    // construction and the end of the method.
    const DimmedWhenDisabled dimmed(g, box);
    const auto feed = feedOf(box);
    const auto bounds = juce::Rectangle<float>((float)width, (float)height).reduced(0.5f);
    g.setColour(backgroundFor(feed));
    g.fillRoundedRectangle(bounds, 0.2f * (float)height);

    auto& palette = *OstrelColour::getInstance();
    g.setColour(feed == PortFeed::none ? palette.portTextDim() : palette.portTextBright());
    g.setFont(getComboBoxFont(box));
    g.drawText(box.getText(), bounds, juce::Justification::centred, false);
}

juce::Font MatrixComboBoxLAF::getComboBoxFont(juce::ComboBox& box)
{
    return OstrelColour::getInstance()->getFont(0.62f * (float)box.getHeight(), true);
}

void MatrixComboBoxLAF::positionComboBoxText(juce::ComboBox& box, juce::Label& label)
{
    label.setBounds(box.getLocalBounds());
    label.setFont(getComboBoxFont(box));
    label.setJustificationType(juce::Justification::centred);
    label.setBorderSize({});
    // The number is drawn with the box, in the colour of what feeds the row.
    label.setColour(juce::Label::textColourId, juce::Colours::transparentBlack);
    // The invisible label covers the whole box, so it has to let clicks through to the box beneath
    // it.
    label.setInterceptsMouseClicks(false, false);
}

juce::PopupMenu::Options MatrixComboBoxLAF::getOptionsForComboBoxPopupMenu(juce::ComboBox& box, juce::Label&)
{
    return juce::PopupMenu::Options().withTargetComponent(&box).withMaximumNumColumns(4);
}

void MatrixComboBoxLAF::drawPopupMenuBackground(juce::Graphics& g, int, int)
{
    g.fillAll(OstrelColour::getInstance()->bandBackground());
}

void MatrixComboBoxLAF::drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool, bool,
                                          bool isHighlighted, bool isTicked, bool, const juce::String& text,
                                          const juce::String&, const juce::Drawable*, const juce::Colour*)
{
    auto& palette = *OstrelColour::getInstance();
    const auto cell = area.toFloat().reduced(2.0f);
    if (isTicked || isHighlighted)
    {
        // The tick wins over the mouse, so the current port keeps the active voice colour while it
        // is hovered over.
        g.setColour(isTicked ? palette.activeVoice() : palette.highlight().withAlpha(0.6f));
        g.fillRoundedRectangle(cell, 0.2f * cell.getHeight());
    }
    g.setColour(palette.text());
    g.setFont(getPopupMenuFont());
    g.drawText(text, cell, juce::Justification::centred, false);
}

juce::Font MatrixComboBoxLAF::getPopupMenuFont()
{
    return OstrelColour::getInstance()->getFont(15.0f);
}
