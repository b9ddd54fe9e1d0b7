#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Sizes shared by everything that draws connection lines and lit points, so the lines of the
    overlays meet seamlessly. */
namespace ConnectionStyle
{
inline float lineThickness(int rowHeight)
{
    return juce::jmax(1.5f, 0.1f * (float)rowHeight);
}

inline float pointDiameter(int rowHeight)
{
    return 0.6f * (float)rowHeight;
}

inline void drawLine(juce::Graphics& g, float x1, float x2, float y, int rowHeight)
{
    g.drawLine(x1, y, x2, y, lineThickness(rowHeight));
}

inline void fillPoint(juce::Graphics& g, juce::Point<float> centre, int rowHeight)
{
    const float d = pointDiameter(rowHeight);
    g.fillEllipse(juce::Rectangle<float>(d, d).withCentre(centre));
}
} // namespace ConnectionStyle
