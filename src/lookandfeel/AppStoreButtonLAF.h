#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The store badge of the remote setup overlay: a black rounded badge with a thin white edge and
    two lines of white text, brighter under the mouse. */
class AppStoreButtonLAF : public juce::LookAndFeel_V4
{
public:
    /** Width over height of the badge. */
    static constexpr float aspectRatio = 3.375f;

    void drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& background,
                              bool highlighted, bool down) override;
    void drawButtonText(juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down) override;
};
