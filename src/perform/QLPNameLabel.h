#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The quick-load slot's name: edited on a double click, and otherwise as much a part of the slot
    as the rest of it, so presses, drags and releases on it reach the slot's menu box. Leaving the
    editor without Return keeps the old name. */
class QLPNameLabel : public juce::Label
{
public:
    explicit QLPNameLabel(juce::Component& slotSurface)
        : juce::Label("QLPNameLabel")
        , surface(slotSurface)
    {
        setEditable(false, true, true);
        setJustificationType(juce::Justification::centredLeft);
        setColour(juce::Label::textColourId, juce::Colours::white);
    }

    void mouseDown(const juce::MouseEvent& event) override
    {
        surface.mouseDown(event.getEventRelativeTo(&surface));
    }
    void mouseDrag(const juce::MouseEvent& event) override
    {
        surface.mouseDrag(event.getEventRelativeTo(&surface));
    }
    void mouseUp(const juce::MouseEvent& event) override
    {
        surface.mouseUp(event.getEventRelativeTo(&surface));
    }

private:
    juce::Component& surface;
};
