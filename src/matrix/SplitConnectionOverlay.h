#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class SplitColumn;

/** The lit points of a split column and their lines towards the ports; the Mel column's
    overlay also carries the lines of the voice block and the Low column through it. */
class SplitConnectionOverlay : public juce::Component
{
public:
    explicit SplitConnectionOverlay(SplitColumn& column);

    void paint(juce::Graphics& g) override;

private:
    SplitColumn& column;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SplitConnectionOverlay)
};
