#pragma once

#include "lookandfeel/MenuButtonLAF.h"

/** The power switch: the power symbol in a ring, glowing while the program is on. */
class PowerButtonLAF : public MenuButtonLAF
{
public:
    PowerButtonLAF();

    void drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool highlighted,
                          bool down) override;
};
