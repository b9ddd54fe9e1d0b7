/*
 * Draws a combo box as a rounded box with a downward arrow, and its list as centred cells with a
 * rounded mark. The box's text is not painted by drawComboBox: the box's own label shows it, in
 * the colour set by the constructor and in the place positionComboBoxText gives it. Those two
 * methods share arrowRatio, which keeps the text clear of the arrow.
 */
#include "lookandfeel/GeneralComboboxLAF.h"

#include "lookandfeel/OstrelColour.h"

namespace
{
// Proportions of the box's height.
constexpr float fontRatio = 0.56f;
// Both the arrow and the space the label leaves for it are multiples of this, so a change here
// moves them together.
constexpr float arrowRatio = 0.22f;
// A list longer than this opens in columns, so the 127 numbers fit on a small screen.
constexpr int itemsPerColumn = 16;
} // namespace

GeneralComboboxLAF::GeneralComboboxLAF()
{
    auto& palette = *OstrelColour::getInstance();
    setColour(juce::ComboBox::textColourId, palette.text());
    setColour(juce::PopupMenu::backgroundColourId, palette.bandBackground());
    setColour(juce::PopupMenu::textColourId, palette.text());
}

void GeneralComboboxLAF::drawComboBox(juce::Graphics& g, int width, int height, bool isButtonDown, int, int,
                                      int, int, juce::ComboBox& box)
{
    auto& palette = *OstrelColour::getInstance();
    const auto bounds = juce::Rectangle<float>((float)width, (float)height).reduced(1.0f);
    const bool enabled = box.isEnabled();

    auto fill = palette.neutral();
    // Only an enabled box reacts to a press; a disabled one is faded through the alpha of its fill
    // and arrow instead.
    if (enabled && isButtonDown)
        fill = fill.brighter(0.15f);
    g.setColour(enabled ? fill : fill.withMultipliedAlpha(0.45f));
    g.fillRoundedRectangle(bounds, 0.22f * bounds.getHeight());

    // The arrow reaches from 0.8 to 2.0 times this length from the right edge of the bounds,
    // inside the 2.4 that positionComboBoxText keeps free. In a box 50 high the unit is 11, so the
    // label ends 26 pixels before the edge and the arrow begins about 23 before it.
    const auto a = arrowRatio * (float)height;
    const auto centre = juce::Point<float>(bounds.getRight() - 1.4f * a, bounds.getCentreY());
    juce::Path arrow;
    arrow.addTriangle(centre.x - 0.6f * a, centre.y - 0.3f * a, centre.x + 0.6f * a, centre.y - 0.3f * a,
                      centre.x, centre.y + 0.4f * a);
    g.setColour(enabled ? palette.textDim() : palette.textDim().withMultipliedAlpha(0.4f));
    g.fillPath(arrow);
}

juce::Font GeneralComboboxLAF::getComboBoxFont(juce::ComboBox& box)
{
    return OstrelColour::getInstance()->getFont(fontRatio * (float)box.getHeight(), true);
}

void GeneralComboboxLAF::positionComboBoxText(juce::ComboBox& box, juce::Label& label)
{
    const auto arrowSpace = juce::roundToInt(2.4f * arrowRatio * (float)box.getHeight());
    label.setBounds(box.getLocalBounds().withTrimmedRight(arrowSpace));
    label.setBorderSize({0, 2, 0, 0});
    label.setFont(getComboBoxFont(box));
    label.setJustificationType(juce::Justification::centred);
    // Long text is squeezed to 70 % of its width before it gets shortened.
    label.setMinimumHorizontalScale(0.7f);
}

juce::PopupMenu::Options GeneralComboboxLAF::getOptionsForComboBoxPopupMenu(juce::ComboBox& box, juce::Label&)
{
    // Rounds up: 16 items give one column, 17 give two and 127 give eight. An empty box would give
    // none, so the count is raised to one. Setting the minimum and maximum alike below pins the
    // list to this number.
    const int columns = juce::jmax(1, (box.getNumItems() + itemsPerColumn - 1) / itemsPerColumn);
    return juce::PopupMenu::Options()
        .withTargetComponent(&box)
        .withItemThatMustBeVisible(box.getSelectedId())
        .withMinimumNumColumns(columns)
        .withMaximumNumColumns(columns)
        .withStandardItemHeight(juce::jmax(16, box.getHeight()));
}

void GeneralComboboxLAF::drawPopupMenuBackground(juce::Graphics& g, int, int)
{
    g.fillAll(OstrelColour::getInstance()->bandBackground());
}

void GeneralComboboxLAF::drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool, bool,
                                           bool isHighlighted, bool isTicked, bool, const juce::String& text,
                                           const juce::String&, const juce::Drawable*, const juce::Colour*)
{
    auto& palette = *OstrelColour::getInstance();
    const auto cell = area.toFloat().reduced(1.5f);
    // The tick is tested first for the colour, so the chosen item keeps its full mark while the
    // mouse is over it.
    if (isTicked || isHighlighted)
    {
        g.setColour(isTicked ? palette.highlight() : palette.highlight().withAlpha(0.45f));
        g.fillRoundedRectangle(cell, 0.2f * cell.getHeight());
    }
    g.setColour(palette.text());
    g.setFont(getPopupMenuFont());
    g.drawText(text, cell, juce::Justification::centred, false);
}

juce::Font GeneralComboboxLAF::getPopupMenuFont()
{
    return OstrelColour::getInstance()->getFont(15.0f);
}
