#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The user's own description of a Trigger row: free text, edited with a single click. */
class CustomNameLabel : public juce::Label
{
public:
    CustomNameLabel();

    void paint(juce::Graphics& g) override;

protected:
    juce::TextEditor* createEditorComponent() override;
};
