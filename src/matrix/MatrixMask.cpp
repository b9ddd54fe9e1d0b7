/*
 * Paints the band around a rows area and leaves that area unpainted. setAreas supplies both
 * rectangles; until then they are empty, so the whole component is filled and takes the mouse.
 * Moves, enters and exits are handed on to whichever callbacks are set.
 */
#include "matrix/MatrixMask.h"

#include "lookandfeel/OstrelColour.h"

MatrixMask::MatrixMask()
{
    setInterceptsMouseClicks(true, false);
}

void MatrixMask::setAreas(juce::Rectangle<int> rows, juce::Rectangle<int> caption)
{
    rowsArea = rows;
    captionArea = caption;
    repaint();
}

void MatrixMask::mouseMove(const juce::MouseEvent& event)
{
    if (onMouseMove)
        onMouseMove(event);
}

void MatrixMask::mouseEnter(const juce::MouseEvent& event)
{
    if (onMouseEnter)
        onMouseEnter(event);
}

void MatrixMask::mouseExit(const juce::MouseEvent& event)
{
    if (onMouseExit)
        onMouseExit(event);
}

// A point inside the rows area counts as a miss, so the mouse reaches the components beneath.
bool MatrixMask::hitTest(int x, int y)
{
    return !rowsArea.contains(x, y);
}

void MatrixMask::paint(juce::Graphics& g)
{
    auto& palette = *OstrelColour::getInstance();
    // Everything but the rows area, so rows scrolled out of it stay hidden.
    juce::RectangleList<int> outside(getLocalBounds());
    outside.subtract(rowsArea);
    g.setColour(palette.bandBackground());
    g.fillRectList(outside);

    g.setColour(palette.caption());
    g.setFont(palette.getFont(0.5f * (float)captionArea.getHeight(), true));
    g.drawText("VOICES", captionArea, juce::Justification::centredRight, false);
}
