/*
 * Paints a vertical fade that is darkest at the chosen edge, and lets mouse clicks through to
 * whatever lies beneath.
 */
#include "matrix/ShadowComponent.h"

#include "lookandfeel/OstrelColour.h"

ShadowComponent::ShadowComponent(Edge e)
    : edge(e)
{
    setInterceptsMouseClicks(false, false);
}

void ShadowComponent::paint(juce::Graphics& g)
{
    const auto shadow = OstrelColour::getInstance()->shadow();
    const auto bounds = getLocalBounds().toFloat();
    const float dark = edge == Edge::top ? bounds.getY() : bounds.getBottom();
    const float clear = edge == Edge::top ? bounds.getBottom() : bounds.getY();
    // Both ends use the same colour and differ only in alpha, so the fade does not shift in hue.
    g.setGradientFill(juce::ColourGradient(shadow, 0.0f, dark, shadow.withAlpha(0.0f), 0.0f, clear, false));
    g.fillRect(bounds);
}
