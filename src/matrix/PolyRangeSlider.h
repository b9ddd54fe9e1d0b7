#pragma once

#include "model/Arrangement.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The arrangement's poly range as two handles over the on-screen keyboard: the lower handle sits
    on the start note, the upper one on the end note. A handle is drawn only while its split is
    on, but can be grabbed either way; dragging moves it from key to key. */
class PolyRangeSlider : public juce::Component
{
public:
    /** Key k of the reported positions is this note plus k. */
    static constexpr int firstKeyNote = 21;

    explicit PolyRangeSlider(Arrangement& arrangement);

    int getStart() const { return arrangement.getPolyRange().first; }
    int getEnd() const { return arrangement.getPolyRange().second; }

    /** The centre of every key, in note order from note 21, as the keyboard lays them out. */
    void setKeyPositions(const juce::Array<juce::Point<int>>& positions);
    const juce::Array<juce::Point<int>>& getKeyPositions() const { return keyPositions; }

    /** The Low and Mel splits, as the arrangement has them. */
    bool isLowDisplayed() const { return arrangement.isLowerSplitActive(); }
    bool isMelDisplayed() const { return arrangement.isUpperSplitActive(); }

    juce::Rectangle<int> getLowerHandleBounds() const;
    juce::Rectangle<int> getUpperHandleBounds() const;

    /** Called with the new start and end on every drag step (the keyboard marks the keys). */
    std::function<void(int start, int end)> onRangeDragged;
    /** Called when a handle is let go. */
    std::function<void()> onDragReleased;
    /** The user changed the range: while dragging and on release. */
    std::function<void()> onChange;

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    enum class Handle
    {
        none,
        lower,
        upper
    };

    juce::Rectangle<int> handleBoundsForNote(int note) const;
    int nearestNote(int x) const;

    Arrangement& arrangement;
    juce::Array<juce::Point<int>> keyPositions;
    Handle grabbed = Handle::none;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PolyRangeSlider)
};
