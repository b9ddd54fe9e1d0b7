#pragma once

#include "presets/KeshComboBox.h"

#include <functional>

/** The quick-load slot's menu box, covering the whole slot: it decides what the mouse means. A
    press and a release within 5 pixels is a click, a longer way is a swipe of the Perform page,
    the right button opens or closes the menu, a double click assigns an existing preset. */
class QLPComboBox : public KeshComboBox
{
public:
    enum MenuItem
    {
        assignItem = 1,
        createItem,
        clearItem
    };

    static constexpr int clickTolerance = 5;

    QLPComboBox();

    std::function<void()> onClick;
    std::function<void(const juce::MouseEvent&)> onDrag;
    std::function<void()> onRelease;

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
};
