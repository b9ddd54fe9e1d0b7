#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The program's default look: the dark palette for every standard widget and window, and the
    embedded typefaces for every font that asks for the default sans-serif face. */
class MarvolantoLookAndFeel : public juce::LookAndFeel_V4
{
public:
    MarvolantoLookAndFeel();

    juce::Typeface::Ptr getTypefaceForFont(const juce::Font& font) override;
};
