#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The text editor that opens over a plug-in's number field: the same dark box, outlined in the
    highlight colour while it has the focus. */
class PluginLabelEditorLAF : public juce::LookAndFeel_V4
{
public:
    PluginLabelEditorLAF();

    void fillTextEditorBackground(juce::Graphics& g, int width, int height,
                                  juce::TextEditor& editor) override;
    void drawTextEditorOutline(juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
};
