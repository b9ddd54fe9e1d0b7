/*
 * Turns handle drags into changes of the arrangement's poly range and draws the handles from that
 * range. No copy is kept here, so a change made elsewhere shows only after a repaint. Key
 * positions must be set before a handle can be grabbed, since handles sit on key centres and snap
 * to them. A press picks the handle, each drag step writes the range, and the release lets go.
 */
#include "matrix/PolyRangeSlider.h"

#include "lookandfeel/OstrelColour.h"

namespace
{
// A slider 10 pixels high gets handles 22 pixels wide.
constexpr float handleWidthPerHeight = 2.2f;
}

PolyRangeSlider::PolyRangeSlider(Arrangement& a)
    : arrangement(a)
{
}

void PolyRangeSlider::setKeyPositions(const juce::Array<juce::Point<int>>& positions)
{
    keyPositions = positions;
    resized();
    repaint();
}

juce::Rectangle<int> PolyRangeSlider::handleBoundsForNote(int note) const
{
    const int key = note - firstKeyNote;
    // A note without a reported key gives an empty rectangle, which no press can hit and paint
    // skips. With 88 keys, note 20 gives key -1 and note 109 gives key 88, both out of range.
    if (key < 0 || key >= keyPositions.size())
        return {};

    const float height = (float)getHeight();
    return juce::Rectangle<float>(handleWidthPerHeight * height, height)
        .withCentre({(float)keyPositions[key].x, 0.5f * height})
        .toNearestInt();
}

juce::Rectangle<int> PolyRangeSlider::getLowerHandleBounds() const
{
    return handleBoundsForNote(getStart());
}

juce::Rectangle<int> PolyRangeSlider::getUpperHandleBounds() const
{
    return handleBoundsForNote(getEnd());
}

int PolyRangeSlider::nearestNote(int x) const
{
    // The keyboard reports the key it never lays out (the last one) at the origin; a key
    // without a place cannot be the nearest one.
    int best = -1;
    int bestDistance = std::numeric_limits<int>::max();
    for (int k = 0; k < keyPositions.size(); ++k)
    {
        if (keyPositions[k].isOrigin())
            continue;
        // Only the horizontal distance counts, so a drag that leaves the slider still finds a key.
        const int distance = std::abs(keyPositions[k].x - x);
        // On a tie the earlier key wins: with centres at 10 and 20, x = 15 picks the one at 10.
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = k;
        }
    }
    return best < 0 ? -1 : firstKeyNote + best;
}

void PolyRangeSlider::mouseDown(const juce::MouseEvent& event)
{
    const auto p = event.getPosition();
    // Where the handles overlap, as when start equals end, the lower one is grabbed.
    if (getLowerHandleBounds().contains(p))
        grabbed = Handle::lower;
    else if (getUpperHandleBounds().contains(p))
        grabbed = Handle::upper;
    else
        grabbed = Handle::none;
}

void PolyRangeSlider::mouseDrag(const juce::MouseEvent& event)
{
    if (grabbed == Handle::none)
        return;

    const int note = nearestNote(event.getPosition().x);
    if (note < 0)
        return;

    auto [start, end] = arrangement.getPolyRange();
    if (grabbed == Handle::lower)
    {
        // The dragged handle pushes the other one, so start never passes end. From 48 to 72,
        // dragging the lower handle to 76 gives 76 to 76; going back to 60 gives 60 to 76, as the
        // pushed end stays.
        start = note;
        end = juce::jmax(end, note);
    }
    else
    {
        end = note;
        start = juce::jmin(start, note);
    }
    // Written before the callbacks run, so they find the new range in the arrangement.
    arrangement.setPolyRange(start, end);
    repaint();

    if (onRangeDragged)
        onRangeDragged(start, end);
    if (onChange)
        onChange();
}

void PolyRangeSlider::mouseUp(const juce::MouseEvent&)
{
    grabbed = Handle::none;
    if (onDragReleased)
        onDragReleased();
    if (onChange)
        onChange();
}

void PolyRangeSlider::resized() {}

void PolyRangeSlider::paint(juce::Graphics& g)
{
    auto& palette = *OstrelColour::getInstance();
    const auto bounds = getLocalBounds().toFloat();
    const float trackHeight = 0.4f * bounds.getHeight();
    const auto track = bounds.withSizeKeepingCentre(bounds.getWidth(), trackHeight);
    const float radius = 0.5f * trackHeight;

    g.setColour(palette.scrollTrack());
    g.fillRoundedRectangle(track, radius);

    const auto lower = getLowerHandleBounds().toFloat();
    const auto upper = getUpperHandleBounds().toFloat();

    const bool lowDisplayed = isLowDisplayed();
    const bool melDisplayed = isMelDisplayed();
    if (lowDisplayed && !lower.isEmpty())
    {
        g.setColour(palette.low());
        g.fillRoundedRectangle(track.withRight(lower.getCentreX()), radius);
    }
    if (melDisplayed && !upper.isEmpty())
    {
        g.setColour(palette.mel());
        g.fillRoundedRectangle(track.withLeft(upper.getCentreX()), radius);
    }

    auto drawHandle = [&](juce::Rectangle<float> handle, juce::Colour colour)
    {
        // The half-pixel inset keeps the one-pixel outline inside the handle's bounds.
        const auto body = handle.reduced(0.5f);
        g.setColour(colour);
        g.fillRoundedRectangle(body, 0.5f * body.getHeight());
        g.setColour(palette.text());
        g.drawRoundedRectangle(body, 0.5f * body.getHeight(), 1.0f);
    };
    if (lowDisplayed && !lower.isEmpty())
        drawHandle(lower, palette.low());
    if (melDisplayed && !upper.isEmpty())
        drawHandle(upper, palette.mel());
}
