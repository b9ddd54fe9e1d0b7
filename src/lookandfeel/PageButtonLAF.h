#pragma once

#include "lookandfeel/MenuButtonLAF.h"

/** A page button, one half of the pill the menu bar draws behind the pair: the page shown is a
    filled segment, the other page only its dimmed icon and caption. */
class PageButtonLAF : public MenuButtonLAF
{
public:
    PageButtonLAF(const char* svgData, int svgSize);

    void drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool highlighted,
                          bool down) override;
};
