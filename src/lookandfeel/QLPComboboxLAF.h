#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The quick-load slots' menu boxes: the box itself is invisible (the slot draws what it shows
    beneath it), its menu is the program's dark menu. */
class QLPComboboxLAF : public juce::LookAndFeel_V4
{
public:
    QLPComboboxLAF();

    void drawComboBox(juce::Graphics&, int, int, bool, int, int, int, int, juce::ComboBox&) override {}
    void positionComboBoxText(juce::ComboBox&, juce::Label& label) override { label.setBounds({}); }
    juce::Font getPopupMenuFont() override;
};
