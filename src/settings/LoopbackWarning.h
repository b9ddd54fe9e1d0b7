#pragma once

#include "settings/OkDialog.h"

/** The content of the "Loopback Warning" window, shown when the player switches the loopback
    input on: what a feedback loop through the program can do. */
class LoopbackWarning : public OkDialog
{
public:
    LoopbackWarning();

    static constexpr juce::uint32 background = 0xff2e3846;

    /** Opens the warning centred around the loopback switch. */
    static void launch(juce::Component& centreAround);

    void paint(juce::Graphics& g) override;
    void resized() override;
};
