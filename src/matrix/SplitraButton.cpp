/*
 * Turns mouse gestures on a routing point into callbacks and paints its share of the grid.
 * mouseDown records the press position, mouseDrag reports the vertical distance from it, and
 * mouseUp decides between a click and an abandoned drag. The toggle state is not changed here;
 * paint only reads it to choose the hover mark.
 */
#include "matrix/SplitraButton.h"

#include "engine/RoutingModel.h"
#include "lookandfeel/OstrelColour.h"

SplitraButton::SplitraButton(int voice, int row)
    : voiceIndex(voice)
    , rowIndex(row)
{
    setClickingTogglesState(false);
    setWantsKeyboardFocus(false);
}

void SplitraButton::resized()
{
    const float diameter = 2.0f * getCircleRadius();
    // Without clearing, each resize would add another circle to the path.
    circle.clear();
    circle.addEllipse(juce::Rectangle<float>(diameter, diameter).withCentre(getCircleCentre()));
}

void SplitraButton::mouseDown(const juce::MouseEvent& event)
{
    pressPosition = event.position;
    dragged = false;
    juce::ToggleButton::mouseDown(event);
}

void SplitraButton::mouseDrag(const juce::MouseEvent& event)
{
    dragged = true;
    if (onDragged)
        onDragged(juce::roundToInt(event.position.y - pressPosition.y));
    juce::ToggleButton::mouseDrag(event);
}

void SplitraButton::mouseUp(const juce::MouseEvent& event)
{
    // Only the vertical distance counts. At height 20 the radius is 6: a release 5 away is still a
    // click, one 7 away is not.
    const bool keepsState = dragged && std::abs(event.position.y - pressPosition.y) >= getCircleRadius();
    dragged = false;

    if (keepsState)
    {
        if (onDragReleased)
            onDragReleased();
    }
    else
    {
        if (onClicked)
            onClicked(*this);
        if (onClickReleased)
            onClickReleased();
    }

    // The base class's mouseUp is not called, so the button has to leave its pressed state here.
    setState(isMouseOver() ? buttonOver : buttonNormal);
}

void SplitraButton::buttonStateChanged()
{
    repaint();
}

void SplitraButton::paint(juce::Graphics& g)
{
    auto& palette = *OstrelColour::getInstance();
    const auto bounds = getLocalBounds().toFloat();
    const auto centre = getCircleCentre();
    const bool lowColumn = voiceIndex == RoutingModel::lowVoiceIndex;
    const bool melColumn = voiceIndex == RoutingModel::melVoiceIndex;

    // The buttons together draw the matrix's lattice.
    g.setColour(palette.gridLine());
    g.drawLine(centre.x, centre.y, centre.x, bounds.getBottom(), 1.0f);
    if (rowIndex > 0)
        g.drawLine(centre.x, bounds.getY(), centre.x, centre.y, 1.0f);
    g.drawLine(centre.x, centre.y, melColumn ? 0.98f * bounds.getWidth() : bounds.getRight(), centre.y, 1.0f);
    if (!lowColumn)
        g.drawLine(bounds.getX(), centre.y, centre.x, centre.y, 1.0f);

    const bool pressed = isDown();
    const bool over = isOver();
    // A lit point under the pointer gets the same mark as a press.
    if (pressed || (over && getToggleState()))
    {
        g.setColour(palette.pressedMark());
        g.fillPath(circle);
    }
    else if (over)
    {
        g.setColour(palette.hoverMark());
        g.fillPath(circle);
    }
}
