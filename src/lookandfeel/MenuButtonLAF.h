#pragma once

#include "lookandfeel/Icon.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The menu bar's switches: a rounded box with an icon and the button's caption, outlined
    while off and filled with the switch's own colour while on. */
class MenuButtonLAF : public juce::LookAndFeel_V4
{
public:
    MenuButtonLAF(const char* svgData, int svgSize, juce::Colour onFill, juce::Colour onInk);

    void drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool highlighted,
                          bool down) override;

protected:
    /** Icon left of the caption, the pair centred in the area; without a caption, the icon alone. */
    void drawIconAndCaption(juce::Graphics& g, const juce::Button& button, juce::Rectangle<float> area,
                            juce::Colour ink, bool withCaption) const;

    const Icon icon;
    const juce::Colour onFill;
    const juce::Colour onInk;
};
