#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A soft shadow along the top or bottom edge of the rows area, where rows scroll out of view. */
class ShadowComponent : public juce::Component
{
public:
    enum class Edge
    {
        top,
        bottom
    };

    explicit ShadowComponent(Edge edge);

    void paint(juce::Graphics& g) override;

private:
    const Edge edge;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ShadowComponent)
};
