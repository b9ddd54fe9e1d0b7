#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** One of the embedded single-colour SVG icons, drawn in whatever colour the caller's state
    asks for. The drawings use black only, which is what gets recoloured. */
class Icon
{
public:
    Icon(const char* svgData, int svgSize);

    /** Fits the icon's view box into the area, keeping its proportions. */
    void draw(juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour) const;

private:
    std::unique_ptr<juce::Drawable> drawable;
    // The drawable is recoloured in place, so it remembers what colour it carries now.
    mutable juce::Colour currentColour{juce::Colours::black};

    JUCE_DECLARE_NON_COPYABLE(Icon)
};
