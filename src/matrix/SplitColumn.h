/*
 * Declares a split column that owns its buttons but only refers to its toggle button and matrix,
 * which must outlive it. The matrix pushes in the active flag and the row height, and the overlay
 * reads both when it paints.
 */
#pragma once

#include "matrix/SplitConnectionOverlay.h"
#include "matrix/SplitraButton.h"

#include "engine/VoiceOutputs.h"

class SplitraMatrix;

/** The Low (column 0) or Mel (column 1) split column: one button per row, active while its
    "Low" or "Mel" toggle button is on. */
class SplitColumn : public juce::Component
{
public:
    static constexpr int numRows = 32;

    SplitColumn(int columnIndex, juce::ToggleButton& splitButton, SplitraMatrix& matrix);

    const int columnIndex;

    /* The row must lie in 0 to 31, as the pointer is dereferenced directly. */
    SplitraButton& getButton(int row) { return *buttons[row]; }
    const SplitraButton& getButton(int row) const { return *buttons[row]; }

    /** Rows whose button is on, ascending. */
    RowList getActiveRows() const;

    bool isActive() const { return active; }
    /* Only stores the flag; the caller repaints. */
    void setActive(bool isOn) { active = isOn; }
    juce::ToggleButton& getSplitButton() { return splitButton; }

    /* Takes effect at the next resized(), so set it before the bounds. With rows of 20 the column
       needs a height of 640. */
    void setRowHeight(int height) { rowHeight = height; }
    int getRowHeight() const { return rowHeight; }

    SplitConnectionOverlay& getConnectionOverlay() { return overlay; }
    SplitraMatrix& getMatrix() { return matrix; }

    std::function<void(SplitraButton&)> onButtonClicked;
    std::function<void(int)> onButtonDragged;
    std::function<void()> onButtonDragReleased;
    std::function<void()> onButtonClickReleased;

    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void paint(juce::Graphics&) override {}
    void resized() override;

private:
    juce::ToggleButton& splitButton;
    SplitraMatrix& matrix;
    juce::OwnedArray<SplitraButton> buttons;
    bool active = false;
    int rowHeight = 0;
    SplitConnectionOverlay overlay;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SplitColumn)
};
