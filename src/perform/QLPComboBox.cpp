/*
 * Sorts raw mouse events into the callbacks for click, drag, release and choice, with each handler
 * first telling the menu button from the others. A left press does nothing by itself: the release
 * decides, by its distance from the press, which callback runs.
 */
#include "perform/QLPComboBox.h"

QLPComboBox::QLPComboBox()
    : KeshComboBox("QLPComboBox")
{
    addItem("Assign existing preset", assignItem);
    addItem("Create new preset", createItem);
    addSeparator();
    addItem("Clear Slot", clearItem);
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
}

void QLPComboBox::mouseDown(const juce::MouseEvent& event)
{
    if (!event.mods.isPopupMenu())
        return;
    if (isPopupActive())
        hidePopup();
    else
        showPopup();
}

void QLPComboBox::mouseDrag(const juce::MouseEvent& event)
{
    if (!event.mods.isPopupMenu() && onDrag)
        onDrag(event);
}

void QLPComboBox::mouseUp(const juce::MouseEvent& event)
{
    if (event.mods.isPopupMenu())
        return;
    const auto offset = event.getOffsetFromDragStart();
    // Both axes must keep within the tolerance: an offset of (5, -5) is still a click, (6, 0) ends
    // a swipe.
    if (std::abs(offset.x) <= clickTolerance && std::abs(offset.y) <= clickTolerance)
    {
        if (onClick)
            onClick();
    }
    else if (onRelease)
    {
        onRelease();
    }
}

void QLPComboBox::mouseDoubleClick(const juce::MouseEvent& event)
{
    if (!event.mods.isPopupMenu() && onChoice)
        onChoice(assignItem);
}
