#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The background of the band under the rows, with the caption "VOICES". Over the rows area it
    is transparent to the mouse; elsewhere it takes the mouse. */
class MatrixMask : public juce::Component
{
public:
    MatrixMask();

    /** The rows area in the mask's coordinates, and where "VOICES" is written. */
    void setAreas(juce::Rectangle<int> rowsArea, juce::Rectangle<int> captionArea);

    std::function<void(const juce::MouseEvent&)> onMouseMove;
    std::function<void(const juce::MouseEvent&)> onMouseEnter;
    std::function<void(const juce::MouseEvent&)> onMouseExit;

    void mouseMove(const juce::MouseEvent& event) override;
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    bool hitTest(int x, int y) override;
    void paint(juce::Graphics& g) override;
    void resized() override {}

private:
    juce::Rectangle<int> rowsArea;
    juce::Rectangle<int> captionArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MatrixMask)
};
