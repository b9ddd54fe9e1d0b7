#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** An overlay that blocks the controls below it and turns a click anywhere on it into one
    notification; what it shows is up to the overlay. */
class ClickOverlay : public juce::Component
{
public:
    ClickOverlay();

    std::function<void()> onClick;

    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void mouseMagnify(const juce::MouseEvent& event, float scaleFactor) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ClickOverlay)
};
