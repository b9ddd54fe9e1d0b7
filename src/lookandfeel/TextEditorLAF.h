#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The editor that opens in a settings value box: no fill or outline of its own, so the box's
    accent colour shows through, with white text and caret. */
class TextEditorLAF : public juce::LookAndFeel_V4
{
public:
    TextEditorLAF();

    void fillTextEditorBackground(juce::Graphics& g, int width, int height,
                                  juce::TextEditor& editor) override;
    void drawTextEditorOutline(juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
};
