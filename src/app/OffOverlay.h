#pragma once

#include "app/ClickOverlay.h"
#include "lookandfeel/Icon.h"

/** Veils the whole window while power is off, showing the power symbol; a click on it switches
    power back on. */
class OffOverlay : public ClickOverlay
{
public:
    OffOverlay();

    void paint(juce::Graphics& g) override;

private:
    Icon icon;
};
