/*
 * Paints a list of address texts inside a double frame and scrolls it with the wheel. Painting and
 * scrolling both fetch the addresses anew and place rows through the same area calculation, whose
 * sizes follow the component's height.
 */
#include "remote/IPAddressesDisplay.h"

#include "lookandfeel/OstrelColour.h"

namespace
{
constexpr float margin = 8.0f;
// The gap between two rows, as a share of the row height.
constexpr float gapShare = 0.54f;
constexpr juce::uint32 innerFrame = 0xB3FFFFFF;
constexpr juce::uint32 outerFrame = 0xFF2F3339;
} // namespace

IPAddressesDisplay::IPAddressesDisplay()
{
    setName("IPAddressesDisplay");
    addressSource = []
    {
        juce::Array<juce::IPAddress> addresses;
        juce::IPAddress::findAllAddresses(addresses, false);
        return addresses;
    };
}

juce::StringArray IPAddressesDisplay::addressTexts() const
{
    juce::StringArray texts;
    for (auto& address : addressSource())
        if (address != juce::IPAddress::local())
            texts.add(address.toString());
    return texts;
}

juce::Rectangle<float> IPAddressesDisplay::getRowArea(int row) const
{
    const auto rowHeight = getRowHeight();
    // In a box 100 px high a row is 18 px and the gap 9.72 px, so rows lie 27.72 px apart and row
    // 1 starts at 35.72 px when unscrolled.
    return {margin, margin + scrollOffset + (float)row * rowHeight * (1.0f + gapShare),
            (float)getWidth() - 2.0f * margin, rowHeight};
}

void IPAddressesDisplay::paint(juce::Graphics& g)
{
    const auto texts = addressTexts();
    g.setColour(juce::Colours::white);
    g.setFont(OstrelColour::getInstance()->getFont(getRowHeight()));
    {
        juce::Graphics::ScopedSaveState clipped(g);
        g.reduceClipRegion(getLocalBounds().reduced(2));
        for (int row = 0; row < texts.size(); ++row)
            g.drawText(texts[row], getRowArea(row), juce::Justification::centredLeft, true);
    }
    // The broad frame straddles the edge, so the thin one 2 px inside stays clear of it.
    const auto bounds = getLocalBounds().toFloat();
    g.setColour(juce::Colour(outerFrame));
    g.drawRoundedRectangle(bounds, 0.05f * bounds.getHeight(), 3.0f);
    g.setColour(juce::Colour(innerFrame));
    g.drawRoundedRectangle(bounds.reduced(2.0f), 0.05f * bounds.getHeight(), 0.5f);
}

void IPAddressesDisplay::mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    const auto rows = addressTexts().size();
    // The row area includes the current offset, so it is taken out again to get the unscrolled
    // height. Four rows in a 100 px box end at 109.16 px, 117.16 px with the margin, so the offset
    // may run from -17.16 to 0.
    const auto listHeight = rows > 0 ? getRowArea(rows - 1).getBottom() - scrollOffset + margin : 0.0f;
    const auto overflow = std::max(0.0f, listHeight - (float)getHeight());
    scrollOffset = juce::jlimit(-overflow, 0.0f, scrollOffset + wheel.deltaY * (float)getHeight());
    repaint();
}
