/*
 * Builds one matrix row from a fixed set of child buttons and passes their four events on to the
 * row's own callbacks, so the owner sets its handlers once per row. The handlers are looked up
 * when an event comes, so they may be set after construction, and an event without one is dropped.
 */
#include "matrix/SplitraRow.h"

SplitraRow::SplitraRow(int row)
    : rowIndex(row)
{
    for (int v = 0; v < numVoiceButtons; ++v)
    {
        auto* button = buttons.add(new SplitraButton(v, row));
        button->onClicked = [this](SplitraButton& b)
        {
            if (onButtonClicked)
                onButtonClicked(b);
        };
        button->onDragged = [this](int distance)
        {
            if (onButtonDragged)
                onButtonDragged(distance);
        };
        button->onDragReleased = [this]
        {
            if (onButtonDragReleased)
                onButtonDragReleased();
        };
        button->onClickReleased = [this]
        {
            if (onButtonClickReleased)
                onButtonClickReleased();
        };
        addAndMakeVisible(button);
    }
}

void SplitraRow::resized()
{
    const float width = (float)getWidth() / (float)numVoiceButtons;
    for (int v = 0; v < numVoiceButtons; ++v)
    {
        // Voice 1 is the rightmost column.
        const int slot = numVoiceButtons - 1 - v;
        // Both edges are rounded from multiples of the same width, so neighbours meet without gap
        // or overlap: at 83 pixels, slot 0 spans 0 to 10 and slot 1 spans 10 to 21.
        const int left = juce::roundToInt((float)slot * width);
        const int right = juce::roundToInt((float)(slot + 1) * width);
        buttons[v]->setBounds(left, 0, right - left, getHeight());
    }
}
