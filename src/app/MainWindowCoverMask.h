#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A dimming veil over the whole main window while a dialog asks a question: it swallows every
    mouse event, so nothing below can be used until the dialog is answered. */
class MainWindowCoverMask : public juce::Component
{
public:
    MainWindowCoverMask();

    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void mouseMagnify(const juce::MouseEvent& event, float scaleFactor) override;
    void paint(juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MainWindowCoverMask)
};
