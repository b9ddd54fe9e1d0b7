#include "app/ClickOverlay.h"

ClickOverlay::ClickOverlay()
{
    setInterceptsMouseClicks(true, false);
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

void ClickOverlay::mouseEnter(const juce::MouseEvent&)
{
    repaint();
}

void ClickOverlay::mouseExit(const juce::MouseEvent&)
{
    repaint();
}

void ClickOverlay::mouseUp(const juce::MouseEvent& event)
{
    // A press that wanders off the overlay before release is no click.
    if (getLocalBounds().contains(event.getPosition()) && onClick)
        onClick();
}

// The framework hands wheel and pinch events on to the parent unless they are taken here.
void ClickOverlay::mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) {}

void ClickOverlay::mouseMagnify(const juce::MouseEvent&, float) {}
