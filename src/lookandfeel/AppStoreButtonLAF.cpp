/*
 * Paints the store badge in two passes, the background and then the text over it. Every length
 * except the edge's width and its half-pixel inset is a share of the button's height, so the badge
 * keeps its look at any size.
 */
#include "lookandfeel/AppStoreButtonLAF.h"

#include "lookandfeel/OstrelColour.h"

void AppStoreButtonLAF::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                             bool highlighted, bool down)
{
    // The one-pixel edge is stroked centred on its path, so without this half-pixel inset its
    // outer half would be clipped.
    const auto bounds = button.getLocalBounds().toFloat().reduced(0.5f);
    const auto corner = 0.18f * bounds.getHeight();
    g.setColour(down          ? juce::Colour(0xff2a2a2a)
                : highlighted ? juce::Colour(0xff161616)
                              : juce::Colours::black);
    g.fillRoundedRectangle(bounds, corner);
    g.setColour(juce::Colour(0xffa6a6a6));
    g.drawRoundedRectangle(bounds, corner, 1.0f);
}

void AppStoreButtonLAF::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // A button 100 high leaves 76 after the inset: the upper 30.4 hold the small line and the
    // other 45.6 the button's own text.
    const auto bounds = button.getLocalBounds().toFloat().reduced(0.12f * (float)button.getHeight());
    auto* palette = OstrelColour::getInstance();
    g.setColour(juce::Colours::white);
    g.setFont(palette->getFont(0.3f * bounds.getHeight()));
    g.drawText("Get it for your tablet", bounds.withHeight(0.4f * bounds.getHeight()),
               juce::Justification::centred);
    g.setFont(palette->getFont(0.55f * bounds.getHeight(), true));
    g.drawText(button.getButtonText(), bounds.withTrimmedTop(0.4f * bounds.getHeight()),
               juce::Justification::centred);
}
