/*
 * Builds a column of 32 buttons with a connection overlay on top and lays both out from the row
 * height. Routing state is not kept here: the active rows come from the matrix's arrangement, and
 * wheel movement is handed to the matrix, which does the scrolling.
 */
#include "matrix/SplitColumn.h"

#include "matrix/SplitraMatrix.h"

SplitColumn::SplitColumn(int column, juce::ToggleButton& button, SplitraMatrix& m)
    : columnIndex(column)
    , splitButton(button)
    , matrix(m)
    , overlay(*this)
{
    const int voiceIndex = column == 0 ? SplitraMatrix::lowVoiceIndex : SplitraMatrix::melVoiceIndex;
    for (int r = 0; r < numRows; ++r)
    {
        auto* b = buttons.add(new SplitraButton(voiceIndex, r));
        b->onClicked = [this](SplitraButton& clickedButton)
        {
            if (onButtonClicked)
                onButtonClicked(clickedButton);
        };
        b->onDragged = [this](int distance)
        {
            if (onButtonDragged)
                onButtonDragged(distance);
        };
        b->onDragReleased = [this]
        {
            if (onButtonDragReleased)
                onButtonDragReleased();
        };
        b->onClickReleased = [this]
        {
            if (onButtonClickReleased)
                onButtonClickReleased();
        };
        addAndMakeVisible(b);
    }

    // The overlay is added last and covers the buttons, so it must let the mouse through or no
    // button would get a click.
    overlay.setInterceptsMouseClicks(false, false);
    addAndMakeVisible(overlay);
}

RowList SplitColumn::getActiveRows() const
{
    return matrix.getArrangement().getActiveRows(columnIndex);
}

void SplitColumn::mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // The event arrives with a position relative to this column, hence the conversion.
    matrix.mouseWheelMove(event.getEventRelativeTo(&matrix), wheel);
}

void SplitColumn::resized()
{
    for (int r = 0; r < numRows; ++r)
        buttons[r]->setBounds(0, r * rowHeight, getWidth(), rowHeight);
    overlay.setBounds(getLocalBounds());
}
