#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Hides the neighbouring pages of quick-load slots while they slide in: it paints the page's
    background around the visible page area and takes the mouse only there. */
class PerformMask : public juce::Component
{
public:
    PerformMask();

    void setPageArea(juce::Rectangle<int> area);
    bool hitTest(int x, int y) override;
    void paint(juce::Graphics& g) override;

private:
    juce::Rectangle<int> pageArea;
};
