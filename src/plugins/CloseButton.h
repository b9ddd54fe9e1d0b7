#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The cross at the top right of a plug-in's editor panel; its owner closes the editor on click. */
class CloseButton : public juce::ToggleButton
{
public:
    CloseButton();

    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;
};
