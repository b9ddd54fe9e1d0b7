#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** One routing point of the matrix: voice (or split column) to row. Its toggle state shows the
    routing bit; a click asks for it to change (onClicked), and the owner sets the state the
    arrangement then holds. A press that is dragged far up or down and released leaves the state
    as it was, so that sweeping over the matrix with a pressed mouse changes nothing. */
class SplitraButton : public juce::ToggleButton
{
public:
    SplitraButton(int voiceIndex, int rowIndex);

    const int voiceIndex;
    const int rowIndex;

    std::function<void(SplitraButton&)> onClicked;
    std::function<void(int distance)> onDragged;
    std::function<void()> onDragReleased;
    std::function<void()> onClickReleased;

    /** The circle's radius: a release this far above or below the press keeps the state. */
    float getCircleRadius() const { return 0.3f * (float)getHeight(); }
    juce::Point<float> getCircleCentre() const { return getLocalBounds().toFloat().getCentre(); }

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

protected:
    void buttonStateChanged() override;

private:
    juce::Path circle;
    juce::Point<float> pressPosition;
    bool dragged = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SplitraButton)
};
