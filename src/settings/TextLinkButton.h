#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A link along the bottom of the settings page: its text as high as the button, underlined,
    bright under the mouse and dimmed otherwise. */
class TextLinkButton : public juce::Button
{
public:
    explicit TextLinkButton(const juce::String& caption);

    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;
};
