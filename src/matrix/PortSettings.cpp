/*
 * Builds the rows, passes their slots' edit requests up to onEdit and stacks them by index times
 * row height. The rows have no height until setRowHeight is called.
 */
#include "matrix/PortSettings.h"

PortSettings::PortSettings(SplitraMatrix& matrix, Arrangement& arrangement)
{
    for (int r = 0; r < numRows; ++r)
    {
        auto* row = rows.add(new PortSettingsRow(matrix, arrangement, r));
        row->onEdit = [this](PluginField& field)
        {
            if (onEdit)
                onEdit(field);
        };
        // Tab in a name moves on to the next row's name, from the last row to the first.
        row->nameLabel.onTab = [this, r]
        {
            // Row 31 gives 32 % 32 = 0.
            const int next = (r + 1) % numRows;
            // The row is brought into view first, so its editor opens where the user can see it.
            if (onShowRow)
                onShowRow(next);
            rows[next]->nameLabel.showEditor();
        };
        addAndMakeVisible(row);
    }
}

void PortSettings::setRowHeight(int height)
{
    rowHeight = height;
    resized();
}

void PortSettings::mouseUp(const juce::MouseEvent& event)
{
    if (auto* parent = getParentComponent())
        parent->mouseUp(event.getEventRelativeTo(parent));
}

void PortSettings::resized()
{
    for (int r = 0; r < numRows; ++r)
        rows[r]->setBounds(0, r * rowHeight, getWidth(), rowHeight);
}
