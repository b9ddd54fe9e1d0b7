/*
 * Draws and switches one check-box row. A click in the clickable area goes through setSelected,
 * which may open the warning, stores the new state and then tells the owner. showSelected only
 * mirrors a state held elsewhere, so an owner can feed its own setting back without starting
 * another round of callbacks.
 */
#include "settings/SelectableItem.h"

#include "BinaryData.h"
#include "lookandfeel/OstrelColour.h"
#include "settings/LoopbackWarning.h"

namespace
{
constexpr float iconRatio = 0.55f;
constexpr float iconCentreRatio = 0.07f;
constexpr float textLeftRatio = 0.06f;
constexpr float textRatio = 0.66f;
constexpr juce::uint32 restingText = 0xb3ffffff;
} // namespace

SelectableItem::SelectableItem(const juce::String& itemText, bool warn)
    : text(itemText)
    , warnOnSelect(warn)
    , uncheckedIcon(
          juce::Drawable::createFromImageData(BinaryData::Checkbox_svg, BinaryData::Checkbox_svgSize))
    , checkedIcon(juce::Drawable::createFromImageData(BinaryData::CheckboxSelected_svg,
                                                      BinaryData::CheckboxSelected_svgSize))
{
    setName("SelectableItem");
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
    showWarning = [](SelectableItem& item) { LoopbackWarning::launch(item); };
}

void SelectableItem::setSelected(bool on)
{
    // The warning cannot veto the switch: showWarning returns nothing, and the new state is stored
    // and reported below all the same.
    if (warnOnSelect && on && getWidth() > 0 && showWarning)
        showWarning(*this);
    selected = on;
    // The handler may rebuild whatever list holds this item.
    juce::Component::SafePointer<SelectableItem> self(this);
    if (onSelectionChanged)
        onSelectionChanged(*this);
    if (self != nullptr)
        repaint();
}

void SelectableItem::showSelected(bool on)
{
    if (selected == on)
        return;
    selected = on;
    repaint();
}

juce::Rectangle<int> SelectableItem::getClickableArea() const
{
    if (!warnOnSelect)
        return getLocalBounds();
    return getLocalBounds().withWidth(juce::roundToInt(loopbackClickableRatio * (float)getWidth()));
}

void SelectableItem::mouseUp(const juce::MouseEvent& event)
{
    const auto point = event.getPosition();
    // The release point decides, so a press that is dragged off the area before release changes
    // nothing. A loopback row 600 wide takes clicks on its left 210 pixels.
    if (point.x >= 0 && point.y >= 0 && getClickableArea().contains(point))
        setSelected(!selected);
}

void SelectableItem::mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // A device row scrolls the list it sits in; the loopback switch has nothing to scroll.
    if (!warnOnSelect)
        juce::Component::mouseWheelMove(event, wheel);
}

void SelectableItem::paint(juce::Graphics& g)
{
    const auto w = (float)getWidth();
    const auto h = (float)getHeight();
    const float side = iconRatio * h;
    // The icon is centred at half of 7 % of the width: in a row 600 wide and 40 high it is a 22 px
    // square around x = 21, and the text starts at 36.
    const auto iconBox =
        juce::Rectangle<float>(side, side).withCentre({0.5f * juce::jmin(w, iconCentreRatio * w), 0.5f * h});
    // An icon whose image data could not be parsed is null; the row then shows its text alone.
    if (auto* icon = selected ? checkedIcon.get() : uncheckedIcon.get())
        icon->drawWithin(g, iconBox, juce::RectanglePlacement::centred, 1.0f);

    g.setColour(selected ? juce::Colours::white : juce::Colour(restingText));
    g.setFont(OstrelColour::getInstance()->getFont(textRatio * h));
    const float left = juce::jmin(w, textLeftRatio * w);
    g.drawText(text, juce::Rectangle<float>(left, 0.0f, w - left, h), juce::Justification::centredLeft, true);
}
