/*
 * Fills the whole component with the palette's overlay colour.
 */
#include "matrix/PluginBackgroundOverlay.h"

#include "lookandfeel/OstrelColour.h"

void PluginBackgroundOverlay::paint(juce::Graphics& g)
{
    g.fillAll(OstrelColour::getInstance()->overlay());
}
