#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Every look draws a disabled control the same way: what it paints while this lives is dimmed,
    and a disabled button shows no hover or press, so it cannot pass for one that works. */
class DimmedWhenDisabled
{
public:
    static constexpr float opacity = 0.35f;

    DimmedWhenDisabled(juce::Graphics& g, const juce::Component& component)
        : graphics(g)
        , dimmed(!component.isEnabled())
    {
        if (dimmed)
            graphics.beginTransparencyLayer(opacity);
    }

    DimmedWhenDisabled(juce::Graphics& g, const juce::Component& component, bool& highlighted, bool& down)
        : DimmedWhenDisabled(g, component)
    {
        if (dimmed)
            highlighted = down = false;
    }

    ~DimmedWhenDisabled()
    {
        if (dimmed)
            graphics.endTransparencyLayer();
    }

private:
    juce::Graphics& graphics;
    const bool dimmed;

    JUCE_DECLARE_NON_COPYABLE(DimmedWhenDisabled)
};
