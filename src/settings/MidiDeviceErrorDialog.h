#pragma once

#include "settings/OkDialog.h"

/** The content of the "Unable to activate Input" window, shown when an input the player switched
    on cannot be opened. */
class MidiDeviceErrorDialog : public OkDialog
{
public:
    MidiDeviceErrorDialog();

    static constexpr juce::uint32 background = 0xff13161a;

    /** Opens the dialog centred around the main component. */
    static void launch(juce::Component& centreAround);

    void paint(juce::Graphics& g) override;
    void resized() override;
};
