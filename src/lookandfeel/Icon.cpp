/*
 * Parses an SVG once and draws it in any colour by replacing the one it carries now.
 */
#include "lookandfeel/Icon.h"

Icon::Icon(const char* svgData, int svgSize)
    : drawable(juce::Drawable::createFromImageData(svgData, (size_t)svgSize))
{
    jassert(drawable != nullptr);
}

void Icon::draw(juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour) const
{
    // Data that could not be parsed draws nothing in a release build, where the constructor's
    // assertion is gone.
    if (drawable == nullptr)
        return;

    // The replacement looks for the exact old colour, so currentColour must follow each change or
    // the next one would find nothing to replace.
    if (colour != currentColour)
    {
        drawable->replaceColour(currentColour, colour);
        currentColour = colour;
    }
    drawable->drawWithin(g, area, juce::RectanglePlacement::centred, 1.0f);
}
