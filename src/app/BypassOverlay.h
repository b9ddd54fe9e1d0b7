#pragma once

#include "app/ClickOverlay.h"
#include "lookandfeel/Icon.h"

/** Veils the matrix while bypass is on, showing "BYPASS"; a click on it ends the bypass. */
class BypassOverlay : public ClickOverlay
{
public:
    BypassOverlay();

    void paint(juce::Graphics& g) override;

private:
    Icon icon;
};
