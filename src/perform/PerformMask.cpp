/*
 * Painting and hit testing work from the same stored rectangle, so the covered region and the
 * region that catches the mouse match; while it is empty, both are the whole component.
 */
#include "perform/PerformMask.h"

#include "lookandfeel/OstrelColour.h"

PerformMask::PerformMask()
{
    setName("PerformMask");
}

void PerformMask::setPageArea(juce::Rectangle<int> area)
{
    pageArea = area;
    repaint();
}

bool PerformMask::hitTest(int x, int y)
{
    return !pageArea.contains(x, y);
}

void PerformMask::paint(juce::Graphics& g)
{
    juce::RectangleList<int> around(getLocalBounds());
    around.subtract(pageArea);
    g.setColour(OstrelColour::getInstance()->page());
    g.fillRectList(around);
}
