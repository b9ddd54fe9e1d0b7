#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The preset boxes (the preset bar, the plug-ins' preset selectors): the current preset's name
    at the left, "Untitled" when there is none, its info ("L | 3 | M") at the right, a small arrow,
    and a dark menu. The box's own text is not shown: the name and info are what the user reads. */
class PresetComboboxLAF : public juce::LookAndFeel_V4
{
public:
    PresetComboboxLAF();

    juce::String displayName;
    juce::String displayInfo;

    /** What the box shows at its left. */
    juce::String getShownName() const { return displayName.isEmpty() ? "Untitled" : displayName; }

    void drawComboBox(juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                      int buttonW, int buttonH, juce::ComboBox& box) override;
    void positionComboBoxText(juce::ComboBox& box, juce::Label& label) override;
    juce::Font getPopupMenuFont() override;
};
