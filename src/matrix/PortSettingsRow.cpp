/*
 * Lays out one row in proportion to its height and writes the user's port and name edits to the
 * arrangement. Data flows back only through showPort and showName: choosing a port changes the
 * arrangement, and the box displays it once showPort runs.
 */
#include "matrix/PortSettingsRow.h"

#include "lookandfeel/MatrixComboBoxLAF.h"
#include "lookandfeel/OstrelColour.h"
#include "matrix/SplitraMatrix.h"

namespace
{
constexpr float portBoxHeight = 0.89f;   // of the row height
constexpr float portBoxAspect = 1.27f;   // width per height
constexpr float slotStep = 1.13f;        // port-box widths from one slot to the next
constexpr float nameGap = 1.1f;          // slot widths from the last slot to the name
constexpr float nameRightMargin = 0.07f; // of the row's width
constexpr float nameHeight = 0.7f;       // of the slot height
constexpr float nameTextHeight = 0.73f;  // of the name's height
} // namespace

PortSettingsRow::PortSettingsRow(SplitraMatrix& matrix, Arrangement& a, int row)
    : rowIndex(row)
    , portBox(matrix, row)
    , arrangement(a)
    , portLook(std::make_unique<MatrixComboBoxLAF>())
{
    for (int slot = 0; slot < numSlots; ++slot)
    {
        auto* field = pluginSlots.add(new PluginField(arrangement, row, slot));
        field->onEdit = [this](PluginField& f)
        {
            if (onEdit)
                onEdit(f);
        };
        addAndMakeVisible(field);
    }

    portBox.onPortChosen = [this](int port) { arrangement.setPort(rowIndex, port); };
    nameLabel.onTextChange = [this] { arrangement.setName(rowIndex, nameLabel.getText()); };
    showPort();
    showName();

    portBox.setLookAndFeel(portLook.get());
    addAndMakeVisible(portBox);

    auto& palette = *OstrelColour::getInstance();
    nameLabel.setColour(juce::Label::textColourId, palette.text());
    nameLabel.setColour(juce::Label::textWhenEditingColourId, palette.text());
    // The editor colours are set on the label because NameLabel copies its explicit colours to
    // each editor it creates.
    nameLabel.setColour(juce::TextEditor::highlightColourId, palette.highlight().withAlpha(0.5f));
    nameLabel.setColour(juce::TextEditor::textColourId, palette.text());
    nameLabel.setColour(juce::TextEditor::backgroundColourId, palette.rowBackground());
    addAndMakeVisible(nameLabel);
}

PortSettingsRow::~PortSettingsRow()
{
    // portLook is declared after portBox and so is destroyed first; the box must let go of it
    // before that.
    portBox.setLookAndFeel(nullptr);
}

void PortSettingsRow::showPort()
{
    portBox.setSelectedId(arrangement.getPort(rowIndex), juce::dontSendNotification);
    // Repainted even when the port is unchanged, because the box's colour depends on what feeds
    // the row.
    portBox.repaint();
}

void PortSettingsRow::showName()
{
    // A notification here would fire onTextChange and write the name straight back to the
    // arrangement.
    nameLabel.setText(arrangement.getName(rowIndex), juce::dontSendNotification);
}

juce::Rectangle<int> PortSettingsRow::getSlotBounds(int slot) const
{
    const auto port = portBox.getBounds().toFloat();
    // Slot 0 starts 1.13 box widths right of the port box: for a box 40 wide at x = 2, that is 2 +
    // 45.2, rounded to 47.
    return port.translated(slotStep * port.getWidth() * (float)(slot + 1), 0.0f).toNearestInt();
}

void PortSettingsRow::mouseUp(const juce::MouseEvent& event)
{
    if (auto* parent = getParentComponent())
        parent->mouseUp(event.getEventRelativeTo(parent));
}

void PortSettingsRow::resized()
{
    const float rowHeight = (float)getHeight();
    // At a row height of 20 the box is 17.8 high and about 22.6 wide, with a margin of 1.1 at the
    // top and left.
    const float boxHeight = portBoxHeight * rowHeight;
    const float boxWidth = portBoxAspect * boxHeight;
    const float top = 0.5f * (rowHeight - boxHeight);
    const float left = 0.5f * (rowHeight - boxHeight);
    portBox.setBounds(juce::Rectangle<float>(left, top, boxWidth, boxHeight).toNearestInt());

    // The slots are placed from the port box's bounds, so the box has to be set first.
    for (int slot = 0; slot < numSlots; ++slot)
        pluginSlots[slot]->setBounds(getSlotBounds(slot));

    // Slot 2 is shifted by three steps, hence numSlots here. At a row height of 20 it starts at
    // about 77.7 and the name at about 102.6.
    const float lastSlotLeft = left + slotStep * boxWidth * (float)numSlots;
    const float nameLeft = lastSlotLeft + nameGap * boxWidth;
    const float nameRight = (1.0f - nameRightMargin) * (float)getWidth();
    const float labelHeight = nameHeight * boxHeight;
    // In a row too narrow for the name, the width stops at zero instead of turning negative.
    nameLabel.setBounds(juce::Rectangle<float>(nameLeft, 0.5f * (rowHeight - labelHeight),
                                               juce::jmax(0.0f, nameRight - nameLeft), labelHeight)
                            .toNearestInt());
    nameLabel.setFont(OstrelColour::getInstance()->getFont(nameTextHeight * labelHeight));
}
