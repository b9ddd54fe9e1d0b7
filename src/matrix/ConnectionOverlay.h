#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class SplitraMatrix;

/** Over the voice block: the lit voice points with their lines to the block's right edge, and
    the lines of the rows lit in the Low column across the block. Takes no mouse input. */
class ConnectionOverlay : public juce::Component
{
public:
    explicit ConnectionOverlay(SplitraMatrix& matrix);

    void paint(juce::Graphics& g) override;
    void resized() override {}

private:
    SplitraMatrix& matrix;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ConnectionOverlay)
};
